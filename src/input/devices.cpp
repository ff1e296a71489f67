/*
 * INPpoll reads the keyboard, mouse and joysticks once per tick into the codes of InputCodeState,
 * and INPendTick then moves those codes to prevCodes, so a press or release is a difference
 * between two ticks. The keyboard and mouse each have two paths: buffered events plus the held
 * state when their device was created, or a plain comparison of states when it was not; joysticks
 * are read only as devices. The switches in INPdeviceSwitch must be set before INPinit, which
 * opens the device layer that the create methods depend on. The press marks in g_asyncPressed
 * stand apart from the tick and last until they are queried or flushed.
 */
#include "input/devices.h"
#include "base/appstate.h"
#include "input/buttons.h"
#include "base/checked.h"
#include "base/trace.h"

#include <cstring>

InputCodeStateRec InputCodeState;
InputDevicesRec InputDevices;
int32_t INPdeviceSwitch[3];
int32_t INPwheelAccumulator;

namespace {

// Opened by INPinit and closed by INPreleaseAll. While it is 0 the create methods make no device,
// whatever the switches say.
int32_t g_deviceLayer;      // the device layer is open (the object the devices come from)
uint8_t g_asyncPressed[256];  // by virtual key: pressed since its last asynchronous query

// A device not acquired is acquired before it is read; that succeeds while the input
// window has the focus.
bool acquire(int32_t& acquired) {
    // Without the focus the flag stays 0, and the caller skips the device for this tick.
    if (InputDevices.focus) acquired = 1;
    return acquired != 0;
}

void setThresholds(int joy) {
    // The quarter points of the axis range 0..0xFFFF.
    const int32_t min = 0, max = 0xFFFF, q = (max - min) / 4;
    // q is 65535 / 4 = 16383, so each pair becomes low 16383 and high 49149, and a centred axis
    // lies between them.
    for (int a = 0; a < 4; a++) {
        InputDevices.thresholds[joy][2 * a] = (uint16_t)(min + q);
        InputDevices.thresholds[joy][2 * a + 1] = (uint16_t)(min + 3 * q);
    }
}

// Compares the codes from..to-1 with the last tick's. It only adds marks, so those set earlier
// from events stay; curCodes must already be complete for the range.
void edges(int from, int to) {
    InputCodeStateRec& s = InputCodeState;
    for (int c = from; c < to; c++) {
        if (s.curCodes[c] && !s.prevCodes[c]) s.downCodes[c] = 0x80;
        if (!s.curCodes[c] && s.prevCodes[c]) s.upCodes[c] = 0x80;
    }
}

// A wheel step has no held state to read, so the event itself turns the code on. Steps in
// consecutive ticks read as one held code: only the first gets a down mark.
void turnOn(int code) {
    InputCodeStateRec& s = InputCodeState;
    s.curCodes[code] = 0x80;
    if (!s.prevCodes[code]) s.downCodes[code] = 0x80;
}

void notePress(uint8_t vk) { g_asyncPressed[vk] = 1; }

void pollKeyboard() {
    InputCodeStateRec& s = InputCodeState;
    if (InputDevices.keyboard) {
        if (!InputDevices.keyboardAcquired && !acquire(InputDevices.keyboardAcquired)) return;
        PLTkeyEvent ev[kPLTinputBuffer];
        const int n = PLTkeyEvents(ev, kPLTinputBuffer);
        for (int i = 0; i < n && i < kPLTinputBuffer; i++) {
            // A key pressed and released between two polls sets both marks, although the state
            // read below shows it as up.
            const uint8_t c = ev[i].code;
            (ev[i].down ? s.downCodes : s.upCodes)[c] = 0x80;
            if (ev[i].down) notePress(PLTkeyToVirtual(c));
        }
        // The events tell only of changes; keys that are simply held come from the state.
        PLTkeyState(s.curCodes);
        return;
    }
    // Without the device: the key state against the last tick's.
    uint8_t state[256];
    PLTkeyState(state);
    // Keeps only the down bit. The OR relies on INPendTick having cleared curCodes, or old keys
    // would stay on.
    for (int c = 0; c < 256; c++) s.curCodes[c] |= state[c] & 0x80;
    edges(0, 256);
    for (int c = 0; c < 256; c++)
        if (s.downCodes[c]) notePress(PLTkeyToVirtual((uint8_t)c));
}

void readPosition() {
    InputDevicesRec& d = InputDevices;
    // The system pointer as it is now, not where the last event left it: after a mode
    // switch the window has moved under a pointer that did not.
    PLTpointerPos(&d.mouseX, &d.mouseY);
    if (AppState.fullscreen == 1 && d.clipOn) {
        // The rectangle comes from a script: its edges wrap rather than overflow.
        const int32_t right = WRAPadd(d.clip[0], d.clip[2]), bottom = WRAPadd(d.clip[1], d.clip[3]);
        // The right and bottom edges are exclusive: with x 100 and width 200, right is 300 and the
        // largest x let through is 299.
        if (d.mouseX < d.clip[0]) d.mouseX = d.clip[0];
        if (d.mouseX >= right) d.mouseX = WRAPsub(right, 1);
        if (d.mouseY < d.clip[1]) d.mouseY = d.clip[1];
        if (d.mouseY >= bottom) d.mouseY = WRAPsub(bottom, 1);
    }
}

// tapsDown and tapsUp are masks of the buttons that had a press or release event since the last
// poll, bit 0 for the first button.
void readButtons(uint32_t tapsDown, uint32_t tapsUp) {
    InputCodeStateRec& s = InputCodeState;
    const uint32_t held = PLTmouseButtons() & 0x1F;
    InputDevices.mouseButtons |= (int32_t)held;
    for (int b = 0; b < 5; b++)
        if (held & (1u << b)) s.curCodes[IC_MOUSE + b] = 0x80;
    // Must follow the loop that puts the held buttons into curCodes; before it, each held button
    // would look released.
    edges(IC_MOUSE, IC_MOUSE + 16);
    // A press and release between two ticks still shows as both.
    for (int b = 0; b < 5; b++) {
        if (tapsDown & (1u << b)) s.downCodes[IC_MOUSE + b] = 0x80;
        if (tapsUp & (1u << b)) s.upCodes[IC_MOUSE + b] = 0x80;
    }
}

void pollMouse() {
    if (InputDevices.mouse) {
        // Nothing is read then, so mouseX and mouseY keep the position of the last successful
        // poll.
        if (!InputDevices.mouseAcquired && !acquire(InputDevices.mouseAcquired)) return;
        PLTmouseEvent ev[kPLTinputBuffer];
        const int n = PLTmouseEvents(ev, kPLTinputBuffer);
        uint32_t tapsDown = 0, tapsUp = 0;
        for (int i = 0; i < n && i < kPLTinputBuffer; i++) {
            const PLTmouseEvent& e = ev[i];
            if (e.kind == PLTMOUSE_BUTTON && e.button < 5) {
                if (e.down) {
                    tapsDown |= 1u << e.button;
                    notePress(kMouseButtonVk[e.button]);
                } else {
                    tapsUp |= 1u << e.button;
                }
            } else if (e.kind == PLTMOUSE_WHEEL && e.delta != 0) {
                // Only the sign of delta counts, so a long turn and a single step give the same
                // code.
                turnOn(e.delta < 0 ? IC_WHEEL_DOWN : IC_WHEEL_UP);
            } else if (e.kind == PLTMOUSE_HWHEEL && e.delta != 0) {
                turnOn(e.delta < 0 ? IC_RX_NEG : IC_RX_POS);
            }
        }
        readButtons(tapsDown, tapsUp);
        readPosition();
        return;
    }
    readPosition();
    InputCodeStateRec& s = InputCodeState;
    // Steps both ways within a tick can cancel: +2 and -2 sum to 0 and give neither code.
    if (INPwheelAccumulator < 0) s.curCodes[IC_WHEEL_DOWN] = 0x80;
    if (INPwheelAccumulator > 0) s.curCodes[IC_WHEEL_UP] = 0x80;
    edges(IC_WHEEL_UP, IC_WHEEL_DOWN + 1);
    // The joystick blocks are left to the joystick step (the original compared them here
    // too, before they were read, and reported every held joystick code as released).
    readButtons(0, 0);
}

struct AxisCodes {
    int axis;      // seam axis
    int pair;      // threshold pair
    int negative;  // code offset below the low threshold; +1 above the high one
};
// The last row reads axis 5 against thresholds 6 and 7 and sets offsets 4 and 5, which for the
// first joystick are codes 0x124 and 0x125.
constexpr AxisCodes kAxes[4] = {{0, 0, 0}, {1, 1, 2}, {2, 2, 6}, {5, 3, 4}};

// Looks at most once a second for joysticks plugged in or pulled out, and on a change recreates
// both.
void joystickChange() {
    InputDevicesRec& d = InputDevices;
    const uint32_t now = PLTnowMs();
    // The signed difference survives the wrap of the millisecond counter: now 0xFFFFFFF0 against a
    // check due at 0x10 gives -32, so it still waits. joyChecked lets the first check through,
    // when no due time is set yet.
    if (d.joyChecked && (int32_t)(now - d.nextJoyCheck) < 0) return;
    d.joyChecked = 1;
    d.nextJoyCheck = now + 1000;
    bool change = false;
    for (int j = 0; j < kPLTjoysticks; j++) {
        const int attached = PLTjoyGet(j, nullptr);
        if ((d.joystick[j] && d.joystickAcquired[j] && !attached) || (!d.joystick[j] && attached)) change = true;
    }
    if (!change) return;
    INPreleaseJoysticks();
    INPcreateJoysticks(d.window);
    InputCodeStateRec& s = InputCodeState;
    // 64 bytes cover both joystick blocks. prevCodes is left alone, so codes held by a joystick
    // that has gone still get their up marks from edges in pollJoysticks.
    std::memset(s.curCodes + IC_JOY1, 0, 64);
    std::memset(s.downCodes + IC_JOY1, 0, 64);
    std::memset(s.upCodes + IC_JOY1, 0, 64);
}

void pollJoysticks() {
    InputDevicesRec& d = InputDevices;
    InputCodeStateRec& s = InputCodeState;
    if (INPdeviceSwitch[2]) joystickChange();
    PLTjoyEvent ev[kPLTinputBuffer];
    // The events are fetched before it is known which joysticks can be read; those of a joystick
    // not live are thrown away below.
    const int n = PLTjoyEvents(ev, kPLTinputBuffer);
    bool live[kPLTjoysticks] = {};
    for (int j = 0; j < kPLTjoysticks; j++) {
        const int block = j == 0 ? IC_JOY1 : IC_JOY2;
        if (!d.joystick[j]) {
            edges(block, block + 32);
            continue;
        }
        if (!d.joystickAcquired[j] && !acquire(d.joystickAcquired[j])) continue;
        live[j] = true;
        PLTjoyState st;
        PLTjoyGet(j, &st);
        const uint16_t* t = d.thresholds[j];
        for (const AxisCodes& a : kAxes) {
            // Both comparisons are strict, so an axis exactly on a threshold counts as centred.
            if (st.axes[a.axis] < t[2 * a.pair]) s.curCodes[block + a.negative] = 0x80;
            if (st.axes[a.axis] > t[2 * a.pair + 1]) s.curCodes[block + a.negative + 1] = 0x80;
        }
        for (int k = 0; k < 16; k++)
            if (st.buttons & (1u << k)) s.curCodes[block + 0x10 + k] = 0x80;
    }
    for (int i = 0; i < n && i < kPLTinputBuffer; i++) {
        const PLTjoyEvent& e = ev[i];
        if (e.joy >= kPLTjoysticks || !live[e.joy]) continue;
        const int block = e.joy == 0 ? IC_JOY1 : IC_JOY2;
        if (e.kind == PLTJOY_BUTTON) {
            if (e.index < 16) ((e.value & 0x80) ? s.downCodes : s.upCodes)[block + 0x10 + e.index] = 0x80;
            continue;
        }
        if (e.kind != PLTJOY_AXIS) continue;
        for (const AxisCodes& a : kAxes) {
            if (a.axis != e.index) continue;
            const uint16_t* t = d.thresholds[e.joy];
            const int neg = block + a.negative, pos = neg + 1;
            if (e.value < t[2 * a.pair]) {
                // An axis can send many events while it is held over; the test of prevCodes keeps
                // a direction already on from being marked as pressed again.
                if (!s.prevCodes[neg]) s.downCodes[neg] = 0x80;
            } else if (e.value > t[2 * a.pair + 1]) {
                if (!s.prevCodes[pos]) s.downCodes[pos] = 0x80;
            } else {
                // Back between the thresholds, whichever direction was on in the last tick is
                // released.
                if (s.prevCodes[neg]) s.upCodes[neg] = 0x80;
                if (s.prevCodes[pos]) s.upCodes[pos] = 0x80;
            }
        }
    }
}

}  // namespace

void INPresetDevices() {
    InputCodeState = InputCodeStateRec{};
    InputDevices = InputDevicesRec{};
    // An all-zero record would not do: without focus no device could be acquired, and with
    // thresholds of 0 nearly every axis value would count as high.
    InputDevices.focus = 1;
    for (int j = 0; j < 2; j++) setThresholds(j);
    INPwheelAccumulator = 0;
    std::memset(INPdeviceSwitch, 0, sizeof INPdeviceSwitch);
    g_deviceLayer = 0;
    std::memset(g_asyncPressed, 0, sizeof g_asyncPressed);
}

int INPinit(PLTwindow window) {
    TRACE("INPinit");
    // One switch is enough to open the layer for all; the create methods then test the switch of
    // their own device.
    if (INPdeviceSwitch[0] || INPdeviceSwitch[1] || INPdeviceSwitch[2]) g_deviceLayer = 1;
    return INPreinit(window);
}

// Releasing comes first because creating only turns devices on: one whose switch is now off would
// otherwise stay in use.
int INPreinit(PLTwindow window) {
    InputDevices.window = window;
    INPreleaseJoysticks();
    INPreleaseMouse();
    INPreleaseKeyboard();
    INPcreateKeyboard(window);
    INPcreateMouse(window);
    INPcreateJoysticks(window);
    // With curCodes cleared, INPendTick copies zeros into prevCodes too, so a key held through the
    // call counts as newly pressed at the next poll.
    std::memset(InputCodeState.curCodes, 0, kInputCodes);
    INPendTick();
    return 1;
}

int INPcreateKeyboard(PLTwindow) {
    if (g_deviceLayer && INPdeviceSwitch[0]) {
        InputDevices.keyboard = 1;
        // The first poll with the focus acquires it.
        InputDevices.keyboardAcquired = 0;
    }
    INPresetRepeat();
    return 1;
}

int INPcreateMouse(PLTwindow) {
    if (g_deviceLayer && INPdeviceSwitch[1]) {
        InputDevices.mouse = 1;
        InputDevices.mouseAcquired = 0;
    }
    return 1;
}

int INPcreateJoysticks(PLTwindow) {
    InputDevicesRec& d = InputDevices;
    if (!g_deviceLayer || !INPdeviceSwitch[2]) return 1;
    for (int j = 0; j < kPLTjoysticks; j++) {
        // A joystick not attached now stays 0 and is picked up later by joystickChange.
        d.joystick[j] = PLTjoyGet(j, nullptr) ? 1 : 0;
        d.joystickAcquired[j] = 0;
        setThresholds(j);
    }
    return 1;
}

int INPreleaseKeyboard() {
    InputDevices.keyboard = InputDevices.keyboardAcquired = 0;
    return 1;
}
int INPreleaseMouse() {
    InputDevices.mouse = InputDevices.mouseAcquired = 0;
    return 1;
}
int INPreleaseJoysticks() {
    for (int j = 0; j < 2; j++) InputDevices.joystick[j] = InputDevices.joystickAcquired[j] = 0;
    return 1;
}
// Unlike the single releases this also closes the layer, so INPreinit creates no device until
// INPinit has run again.
int INPreleaseAll() {
    TRACE("INPreleaseAll");
    INPreleaseJoysticks();
    INPreleaseMouse();
    INPreleaseKeyboard();
    g_deviceLayer = 0;
    return 1;
}

// Only devices that were created change their flag. Without the focus they are not read, while the
// keyboard and mouse paths without a device go on reading.
int INPactivate(int32_t active) {
    InputDevicesRec& d = InputDevices;
    d.focus = active ? 1 : 0;
    const int32_t v = active ? 1 : 0;
    if (d.keyboard) d.keyboardAcquired = v;
    if (d.mouse) d.mouseAcquired = v;
    for (int j = 0; j < 2; j++)
        if (d.joystick[j]) d.joystickAcquired[j] = v;
    return 1;
}

// Ends the tick and prepares the next poll, which only adds to the cleared arrays. The copy has to
// come before the clearing, or prevCodes would lose the held codes.
void INPendTick() {
    InputCodeStateRec& s = InputCodeState;
    std::memcpy(s.prevCodes, s.curCodes, kInputCodes);
    std::memset(s.curCodes, 0, kInputCodes);
    std::memset(s.downCodes, 0, kInputCodes);
    std::memset(s.upCodes, 0, kInputCodes);
    InputDevices.mouseButtons = 0;
}

void INPpoll() {
    pollKeyboard();
    pollMouse();
    // Cleared after pollMouse has used it, and also when the mouse device supplied the wheel, so
    // that old steps do not pile up.
    INPwheelAccumulator = 0;
    pollJoysticks();
    // Code 0 stands for no key and stays off whatever the platform reported.
    InputCodeState.curCodes[0] = InputCodeState.downCodes[0] = InputCodeState.upCodes[0] = 0;
}

// Gives the position of the last poll. In a window the client corner is added: x 10 with the
// client area at left 200 gives screenX 210. In fullscreen, or if the rectangles can't be had,
// both pairs are equal.
void INPgetMouseState(MouseStateRec* out) {
    if (!out) return;
    out->buttons = InputDevices.mouseButtons;
    out->x = InputDevices.mouseX;
    out->y = InputDevices.mouseY;
    out->screenX = out->x;
    out->screenY = out->y;
    PLTrect outer, client;
    if (AppState.fullscreen != 1 && PLTwindowRects(InputDevices.window, &outer, &client)) {
        out->screenX += client.left;
        out->screenY += client.top;
    }
}

void INPsetClipRect(const int32_t* rect, int32_t on) {
    // A null rect keeps the former rectangle and changes only the switch.
    if (rect) std::memcpy(InputDevices.clip, rect, sizeof InputDevices.clip);
    InputDevices.clipOn = on;
}

void INPsetCursorPos(int32_t x, int32_t y) {
    TRACE("INPsetCursorPos");
    // The platform takes pointer positions in page coordinates in both modes.
    PLTwarpPointer(x, y);
}

void INPvirtualKeysDown(uint8_t down[256]) {
    std::memset(down, 0, 256);
    uint8_t state[256];
    PLTkeyState(state);
    for (int c = 1; c < 256; c++)
        if (state[c]) down[PLTkeyToVirtual((uint8_t)c)] = 1;
    const uint32_t buttons = PLTmouseButtons();
    for (int b = 0; b < 5; b++)
        if (buttons & (1u << b)) down[kMouseButtonVk[b]] = 1;
    // Keys without a virtual key map to 0 and are dropped here.
    down[0] = 0;
}

// The query uses up the press mark: a key held since its press gives 0x8001 first and 0x8000 after
// that. Key 0 never reports down.
uint32_t INPasyncKeyStateFrom(const uint8_t down[256], uint8_t vk) {
    uint32_t r = vk && down[vk] ? 0x8000 : 0;
    if (g_asyncPressed[vk]) r |= 0x0001;
    g_asyncPressed[vk] = 0;
    return r;
}

// The down bit is read afresh, but press marks come from the poll, so a tap since the last poll is
// not reported yet.
uint32_t INPasyncKeyState(uint8_t vk) {
    uint8_t down[256];
    INPvirtualKeysDown(down);
    return INPasyncKeyStateFrom(down, vk);
}

void INPflushAsyncKeys() {
    TRACE("INPflushAsyncKeys");
    std::memset(g_asyncPressed, 0, sizeof g_asyncPressed);
}
