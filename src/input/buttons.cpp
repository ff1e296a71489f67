/*
 * Turns the raw input codes of a tick into 32-bit masks, one bit per virtual button, and publishes
 * the result in InputState and VmInput. INPtick drives it: it saves the last masks, reads the new
 * ones, derives the repeats, copies the unfiltered set, removes conflicting buttons, runs the skip
 * and auto keys, moves the pointer and finally drops the triggers if the pointer is outside the
 * game area. That order matters, because each step works on what the one before left in the shared
 * state. INPclearTriggers, INPconsumeTriggers and PAGEunlatchKeys take buttons out of the same
 * masks between ticks or later in one.
 */
#include "input/buttons.h"
#include "base/appstate.h"
#include "base/trace.h"
#include "script/modeflags.h"
#include "script/expr.h"
#include "script/vars.h"
#include "input/msgkeys.h"

InputStateRec InputState;
InputMasks InputSpent;
uint32_t INPtickCount;
MouseStateRec MouseState;
int32_t INPcurrentClears;

namespace {

// Key codes the table names.
enum : uint16_t {
    K_ESC = 0x01, K_BACK = 0x0E, K_TAB = 0x0F, K_Q = 0x10, K_W = 0x11, K_E = 0x12, K_RETURN = 0x1C,
    K_LCTRL = 0x1D, K_A = 0x1E, K_S = 0x1F, K_D = 0x20, K_LSHIFT = 0x2A, K_Z = 0x2C, K_X = 0x2D, K_C = 0x2E,
    K_RSHIFT = 0x36, K_NMUL = 0x37, K_SPACE = 0x39, K_N8 = 0x48, K_NMINUS = 0x4A, K_N4 = 0x4B, K_N6 = 0x4D,
    K_NPLUS = 0x4E, K_N2 = 0x50, K_N0 = 0x52, K_NENTER = 0x9C, K_RCTRL = 0x9D, K_NDIV = 0xB5, K_HOME = 0xC7,
    K_UP = 0xC8, K_PGUP = 0xC9, K_LEFT = 0xCB, K_RIGHT = 0xCD, K_END = 0xCF, K_DOWN = 0xD0, K_PGDN = 0xD1,
    K_INS = 0xD2, K_DEL = 0xD3,
    M_LEFT = 0x110, M_RIGHT = 0x111, M_MIDDLE = 0x112, M_X1 = 0x113, M_X2 = 0x114, M_115 = 0x115,
    J_LEFT = 0x120, J_RIGHT = 0x121, J_UP = 0x122, J_DOWN = 0x123, J_RNEG = 0x124, J_RPOS = 0x125,
    J_ZNEG = 0x126, J_ZPOS = 0x127,
};
// n counts from 1: jb(1) is 0x130 and jb(10) is 0x139.
constexpr uint16_t jb(int n) { return (uint16_t)(0x130 + n - 1); }  // joystick 1 button n

// The position of a row is its button's bit number, so adding or moving a row changes every mask
// constant in use. Unlisted places are zero, and a zero ends the row's list. The two tables differ
// in rows 30 and 31 alone.
#define BUTTON_ROWS(ROW30, ROW31)                                                     \
    {                                                                                 \
        {K_LEFT, K_N4, J_LEFT}, {K_RIGHT, K_N6, J_RIGHT}, {K_UP, K_N8, J_UP},         \
        {K_DOWN, K_N2, J_DOWN},                                                       \
        {K_RETURN, K_NENTER, K_SPACE, jb(1), M_LEFT, K_Z},                            \
        {K_ESC, K_N0, jb(2), M_RIGHT, K_X}, {jb(9)}, {K_ESC, jb(10)},                 \
        {K_RETURN, K_NENTER, K_SPACE, jb(1), M_LEFT, K_Z},                            \
        {K_ESC, K_N0, jb(2), M_RIGHT, K_X}, {jb(3), K_C}, {jb(4), K_A},               \
        {M_X1, K_NDIV, K_INS, jb(5), K_S}, {M_115, K_NMINUS, K_DEL, jb(6), K_D},      \
        {M_X2, K_NMUL, K_HOME, jb(7), K_W}, {M_MIDDLE, K_NPLUS, K_END, jb(8), K_E},   \
        {M_LEFT}, {M_RIGHT}, {}, {}, {}, {}, {K_W, K_LCTRL, K_RCTRL},                  \
        {K_Q, K_LSHIFT, K_RSHIFT}, {K_DEL}, {K_BACK}, {M_MIDDLE, K_TAB, jb(8)},       \
        {K_RETURN, K_NENTER}, {K_ESC}, {}, ROW30, ROW31,                              \
    }
#define ROW30_0 {IC_WHEEL_UP, K_PGUP, jb(3), J_ZNEG, J_RNEG}
#define ROW31_0 {IC_WHEEL_DOWN, K_PGDN, jb(4), J_ZPOS, J_RPOS}
// Table 1 leaves the joystick axis codes out of rows 30 and 31.
#define ROW30_1 {IC_WHEEL_UP, K_PGUP, jb(3)}
#define ROW31_1 {IC_WHEEL_DOWN, K_PGDN, jb(4)}

}  // namespace

const ButtonMapRec ButtonMap[2] = {BUTTON_ROWS(ROW30_0, ROW31_0), BUTTON_ROWS(ROW30_1, ROW31_1)};

namespace {
// Kind 0 marks codes with a virtual key to ask for. 0x115 falls just past the five mouse buttons
// and so gets kind 1.
constexpr uint32_t codeKind(int c) {
    if (c >= M_LEFT && c <= M_X2) return 0;
    if (c >= 0x100 && c < 0x120) return 1;
    return 2;
}
struct CodeTable {
    uint32_t v[kInputCodes];
};
CodeTable makeCodeTable() {
    CodeTable t{};
    for (int c = 0; c < 256; c++) t.v[c] = PLTkeyToVirtual((uint8_t)c);
    for (int c = 0x100; c < kInputCodes; c++) t.v[c] = codeKind(c) << 24;
    // This must follow the loop above, which writes 0 for the five mouse codes because their kind
    // is 0.
    for (int b = 0; b < 5; b++) t.v[M_LEFT + b] = kMouseButtonVk[b];
    return t;
}
// Built on first use: the platform's key tables are filled by its own initialiser.
const CodeTable& codeTable() {
    static const CodeTable t = makeCodeTable();
    return t;
}

// One active code is enough to set a button's bit: code 0x48 sets bit 2, the up button. Any table
// number but 0 selects the second map.
uint32_t rowsOn(uint16_t table, const uint8_t* codes) {
    const ButtonMapRec& map = ButtonMap[table == 0 ? 0 : 1];
    uint32_t mask = 0;
    for (int n = 0; n < kButtonCount; n++) {
        for (int k = 0; k < kButtonCodes && map[n][k] != 0; k++) {
            if (map[n][k] < kInputCodes && codes[map[n][k]]) {
                mask |= 1u << n;
                break;
            }
        }
    }
    return mask;
}

// Bits 0 to 4 stand for codes 0x110 to 0x114, so the right button alone gives 2. This numbering is
// separate from the virtual buttons.
uint32_t mouseMask(const uint8_t* codes) {
    uint32_t m = 0;
    for (int b = 0; b < 5; b++)
        if (codes[M_LEFT + b]) m |= 1u << b;
    return m;
}

// One auto-repeat: the mask fires at a change, then after the delay once per interval.
uint32_t repeat(uint32_t held, int32_t& delay, int32_t& interval, uint32_t& seen, int32_t delayStart,
                int32_t intervalStart) {
    // With delay 44 and interval 6, a change fires at once, and if it is then held the next firing
    // comes 44 to 49 ticks later, then one every 6 ticks. The spread arises because a change
    // restarts the delay but not the interval, which carries on from where it stood. A release is
    // a change too and yields 0.
    uint32_t out = 0;
    delay--;
    if (held != seen) {
        out = held;
        delay = delayStart;
    } else if (delay <= 0) {
        if (--interval <= 0) {
            out = held;
            interval = intervalStart;
        }
        // Undoes the decrement above, so the delay hovers between 0 and 1 instead of running ever
        // further down.
        delay++;
    }
    seen = held;
    return out;
}

void removeAll(InputMasks& m, uint32_t bits) {
    m.held &= ~bits;
    m.pressed &= ~bits;
    m.released &= ~bits;
    m.fastRepeat &= ~bits;
    m.slowRepeat &= ~bits;
}
uint32_t anyOf(const InputMasks& m) { return m.held | m.pressed | m.released | m.fastRepeat | m.slowRepeat; }

bool keysUsable() { return HiddenState == 0 && ((CursorHide >> 16) & 0xFF) == 0; }

// Makes at most one of four changes per tick, tested in order: stop skip, start skip, stop auto,
// start auto. Starting waits for a key's release, while stopping reacts to the asynchronous state.
// The tests use the flags as they were on entry, so a change made here does not influence a later
// test.
void skipAndAutoKeys() {
    const uint32_t f = VmModeFlags;
    const InputMasks& c = InputState.cur;
    const uint32_t async = INPbuttonsAsync(0, 0xFFFFFFFFu, 0x8001);
    const uint32_t en = MsgKeyEnable;
    const uint32_t skipKey = MsgKeyMasks[2], skipStop = MsgKeyMasks[3];
    const uint32_t autoKey = MsgKeyMasks[4], autoStop = MsgKeyMasks[5];
    const bool usable = keysUsable();
    const bool skipKeyOk = (f & MF_SKIPKEYOK) && !(f & MF_SKIPKEYOFF) && (en & 0x04) && usable;
    const bool autoKeyOk = (f & MF_AUTOKEYOK) && !(f & MF_AUTOKEYOFF) && (en & 0x40) && usable;
    const bool latch = (f & MF_RUNNING) != 0;
    const bool quiet = VARget(150) == 0;
    bool done = false;
    if ((f & MF_SKIPREQ) && !(f & MF_SKIPSTOP) && (en & 0x08) && quiet && !latch && (async & skipStop)) {
        // The stop request is held back when an enabled skip key, or the auto key during an auto
        // request, is itself held or released, so a key shared by both groups does not count as a
        // plain stop.
        const bool toggle = (skipKeyOk && ((c.held | c.released) & skipKey)) ||
                            (autoKeyOk && (f & MF_AUTOREQ) && ((c.held | c.released) & autoKey));
        if (!toggle) {
            PAGEsetModeFlags(MF_SKIPSTOP, 1);
            done = true;
        }
    }
    if (!done && skipKeyOk && !(f & MF_SKIPREQ) && (c.released & skipKey)) {
        if (f & MF_AUTO) PAGEsetModeFlags(MF_AUTOREQ | MF_AUTO, 2);
        PAGEsetModeFlags(MF_SKIPREQ, 1);
        done = true;
    }
    if (!done && (f & MF_AUTOREQ) && !(f & MF_AUTOSTOP) && (en & 0x80) && quiet && !latch && (async & autoStop)) {
        PAGEsetModeFlags(MF_AUTOSTOP, 1);
        done = true;
    }
    if (!done && autoKeyOk && !(f & MF_AUTOREQ) && (c.released & autoKey)) {
        if (f & MF_SKIP) PAGEsetModeFlags(MF_SKIPREQ | MF_SKIP, 2);
        else PAGEsetModeFlags(MF_AUTOREQ, 1);
    }
    // The latch lets go once any enabled group is no longer held.
    if (VmModeFlags & MF_RUNNING) {
        // The flags are read afresh for this test, as the calls above may have changed them. An
        // enabled group with an empty mask counts as not held and releases the latch at once.
        const struct {
            uint32_t bit, mask;
        } groups[4] = {{0x04, skipKey}, {0x40, autoKey}, {0x08, skipStop}, {0x80, autoStop}};
        for (const auto& g : groups) {
            if ((en & g.bit) && !(async & g.mask)) {
                VmModeFlags &= ~MF_RUNNING;
                break;
            }
        }
    }
}

// Moves the pointer by the filtered fast repeat: one step at the press, then further steps at the
// repeat rate. The caller must have stored the device position first, since the step is added to
// it.
void keyboardPointer() {
    InputStateRec& s = InputState;
    const uint8_t* cur = InputCodeState.curCodes;
    int32_t step = 12;
    // The raw keys are tested too because the conflict filter takes buttons 14 and 15 away while
    // up or down is active. When both tests hold, the later one wins and the step is 36.
    if ((s.cur.held & (1u << 14)) || cur[K_LSHIFT] || cur[K_RSHIFT] || cur[K_Q]) step = 4;
    if ((s.cur.held & (1u << 15)) || cur[K_LCTRL] || cur[K_RCTRL] || cur[K_W]) step = 36;
    const uint32_t r = s.cur.fastRepeat;
    int32_t x = s.cursorX, y = s.cursorY;
    // Kept inside the game area (the original stopped at the desktop's edge, where the
    // pointer left the area and every trigger was dropped).
    const int32_t maxX = AppState.gameWidth > 0 ? AppState.gameWidth - 1 : 799;
    const int32_t maxY = AppState.gameHeight > 0 ? AppState.gameHeight - 1 : 599;
    // The pointer may stand anywhere a script's clip rectangle put it: no overflow.
    if (r & 1) x = (int64_t)x - step < 0 ? 0 : x - step;
    if (r & 4) y = (int64_t)y - step < 0 ? 0 : y - step;
    if (r & 2) x = (int64_t)x + step > maxX ? maxX : x + step;
    if (r & 8) y = (int64_t)y + step > maxY ? maxY : y + step;
    if (x != s.cursorX || y != s.cursorY) {
        s.cursorX = x;
        s.cursorY = y;
        INPsetCursorPos(x, y);
    }
}

}  // namespace

uint32_t INPbuttonsOn(uint16_t table) { return rowsOn(table, InputCodeState.curCodes); }
uint32_t INPbuttonsPressed(uint16_t table) { return rowsOn(table, InputCodeState.downCodes); }
uint32_t INPbuttonsReleased(uint16_t table) { return rowsOn(table, InputCodeState.upCodes); }

uint32_t INPbuttonsAsync(uint16_t table, uint32_t buttons, uint32_t keyMask) {
    const InputStateRec& s = InputState;
    if (s.cursorX < 0 || s.cursorX >= 800 || s.cursorY < 0 || s.cursorY >= 600) return 0;
    const ButtonMapRec& map = ButtonMap[table == 0 ? 0 : 1];
    uint8_t down[256];
    INPvirtualKeysDown(down);
    uint32_t mask = 0;
    for (int n = 0; n < kButtonCount; n++) {
        if (!(buttons & (1u << n))) continue;
        for (int k = 0; k < kButtonCodes; k++) {
            const uint16_t code = map[n][k];
            if (code == 0 || code >= kInputCodes) continue;
            const uint32_t entry = codeTable().v[code];
            bool on;
            // Kind 0 asks for the virtual key's state, and a code without a virtual key never
            // counts as on. The other kinds have none to ask for, so the tick's own code arrays
            // decide.
            if ((entry >> 24) == 0) on = (entry & 0xFF) && (INPasyncKeyStateFrom(down, (uint8_t)entry) & keyMask);
            else on = InputCodeState.downCodes[code] || InputCodeState.curCodes[code];
            if (on) mask |= 1u << n;
        }
    }
    return mask;
}

void INPclearTriggers(int32_t current, int32_t unfiltered, int32_t previous, int32_t previousUnfiltered) {
    InputStateRec& s = InputState;
    if (current) {
        INPcurrentClears++;
        s.cur = InputMasks{};
        s.mousePressed = s.mouseReleased = s.mouseHeld = s.mouseRepeat = 0;
        InputSpent = InputMasks{};
    }
    if (unfiltered) s.unfiltered = InputMasks{};
    if (previous) s.prev = InputMasks{};
    if (previousUnfiltered) s.prevUnfiltered = InputMasks{};
}

void INPconsumeTriggers() {
    InputStateRec& s = InputState;
    // Added with OR, so a second call in the same tick, which finds these words empty, keeps what
    // the first one took.
    InputSpent.pressed |= s.cur.pressed;
    InputSpent.released |= s.cur.released;
    InputSpent.fastRepeat |= s.cur.fastRepeat;
    InputSpent.slowRepeat |= s.cur.slowRepeat;
    InputMasks* sets[2] = {&s.cur, &s.unfiltered};
    for (InputMasks* m : sets) m->pressed = m->released = m->fastRepeat = m->slowRepeat = 0;
    s.mousePressed = s.mouseReleased = s.mouseRepeat = 0;
}

void PAGEunlatchKeys() {
    if (VmModeFlags & MF_AUTOSTOP) {
        VmModeFlags &= ~(MF_RUNNING | MF_AUTO | MF_AUTOREQ | MF_AUTOSTOP);
        // The stop buttons also leave the current masks, so the press that ended the mode does not
        // act a second time there. The unfiltered set keeps them.
        removeAll(InputState.cur, MsgKeyMasks[5]);
    }
    if (VmModeFlags & MF_SKIPSTOP) {
        VmModeFlags &= ~(MF_RUNNING | MF_SKIP | MF_SKIPREQ | MF_SKIPSTOP);
        removeAll(InputState.cur, MsgKeyMasks[3]);
    }
}

void INPresetRepeat() {
    InputStateRec& s = InputState;
    s.fastDelay = 44;
    s.fastInterval = 6;
    s.slowDelay = 66;
    s.slowInterval = 22;
    s.mouseDelay = 44;
    s.mouseInterval = 6;
    // With nothing recorded as seen, a button still held counts as a change on the next tick and
    // fires again.
    s.fastSeen = s.slowSeen = 0;
}

void INPresetState() {
    InputState = InputStateRec{};
    InputSpent = InputMasks{};
    INPtickCount = 0;
    MouseState = MouseStateRec{};
    VmInput = VmInputView{};
    INPcurrentClears = 0;
    // Must come after InputState is zeroed, which would otherwise wipe the counters set here.
    INPresetRepeat();
}

void INPtick() {
    TRACE("INPtick");
    InputStateRec& s = InputState;
    const InputCodeStateRec& codes = InputCodeState;
    INPendTick();
    INPpoll();
    INPgetMouseState(&MouseState);
    InputSpent = InputMasks{};
    INPtickCount++;
    s.prev = s.cur;
    s.prevUnfiltered = s.unfiltered;

    InputMasks& c = s.cur;
    c.pressed = INPbuttonsPressed(0);
    c.released = INPbuttonsReleased(0);
    // A code in downCodes that is no longer in curCodes still counts as held for this tick, so a
    // press always comes with held.
    c.held = INPbuttonsOn(0) | c.pressed;
    s.mousePressed = mouseMask(codes.downCodes);
    s.mouseReleased = mouseMask(codes.upCodes);
    s.mouseHeld = mouseMask(codes.curCodes) | s.mousePressed;

    c.fastRepeat = repeat(c.held, s.fastDelay, s.fastInterval, s.fastSeen, 44, 6);
    c.slowRepeat = repeat(c.held, s.slowDelay, s.slowInterval, s.slowSeen, 66, 22);
    s.mouseRepeat = 0;
    // Unlike the button repeats, this one is not restarted by a press: after INPresetRepeat it
    // first fires on tick 49, then every 6 ticks, with whatever is held at that moment.
    if (--s.mouseDelay <= 0) {
        if (--s.mouseInterval <= 0) {
            s.mouseRepeat = s.mouseHeld;
            s.mouseInterval = 6;
        }
        s.mouseDelay++;
    }
    s.unfiltered = c;

    // The mask is buttons 2, 3, 5, 13, 30 and 31, which push out 14 and 15. Then 4, 14 or 15 push
    // out 5. The order settles a clash: with 5 and 14 both on, 14 goes first and 5 stays.
    if (anyOf(c) & 0xC000202Cu) removeAll(c, (1u << 14) | (1u << 15));
    if (anyOf(c) & 0xC010u) removeAll(c, 1u << 5);

    // Runs before the new position is stored, so the area test in INPbuttonsAsync sees the pointer
    // where it stood before this tick's update.
    skipAndAutoKeys();
    s.cursorX = AppState.fullscreen == 1 ? MouseState.screenX : MouseState.x;
    s.cursorY = AppState.fullscreen == 1 ? MouseState.screenY : MouseState.y;
    if (s.keyMouseMode) keyboardPointer();

    // The previous sets survive, but padAll below becomes 0. The two mouse button values come from
    // the raw codes and still report a button held outside the area.
    if (s.cursorX < 0 || s.cursorX >= 800 || s.cursorY < 0 || s.cursorY >= 600) INPclearTriggers(1, 1, 0, 0);

    VmInput.mouseX = s.cursorX;
    VmInput.mouseY = s.cursorY;
    VmInput.mouseBL = codes.curCodes[M_LEFT];
    VmInput.mouseBR = codes.curCodes[M_RIGHT];
    VmInput.padAll = c.held;
}
