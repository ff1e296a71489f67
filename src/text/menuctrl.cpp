// The menu records and the MenuCtrl command that fills them word by word.
#include "text/menuctrl.h"
#include "base/zero.h"
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "base/checked.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vmstack.h"

#include <cstring>

// Turns one script command into reads and writes of the fixed word records. MenuCtrl reads a
// result variable, a menu number and an op, then gathers values or a text in MenuArgs and hands
// them to MENUdispatch. That works on the menu's header or one of its items, or passes the request
// on to the pointer animation, the generators or an item action. For the ops that wait, a zero
// result makes the command yield and run again. MenuArgs survives between calls, so values left
// out of a command keep what an earlier one stored.
MenuRec MenuDef[kMenuCount];
MenuArgsRec MenuArgs;

namespace {

MenuRec* menuAt(int32_t m) { return m >= 0 && m < kMenuCount ? &MenuDef[m] : nullptr; }

// Texts go into fixed fields of the record, cut at a character boundary (the original
// copied them without a limit).
void storeText(int32_t* words, int32_t bytes, const char* text) {
    char buf[1024];
    STRcopy(buf, (size_t)bytes, text);
    // The whole field is cleared first because the copy below leaves out the terminator; the zeros
    // that remain end the text and wipe a longer earlier one.
    std::memset(words, 0, (size_t)bytes);
    std::memcpy(words, buf, std::strlen(buf));
}

// Word w of a record of n words, or null when outside it.
int32_t* wordAt(int32_t* rec, int32_t n, int32_t w) { return w >= 0 && w < n ? &rec[w] : nullptr; }

// word RegOp(r) x; *stored false for a code outside RegOp (the word is then the result).
int32_t regOp(int32_t r, int32_t word, int32_t x, bool* known) { return REGapplyOp((uint32_t)r, word, x, known); }

// Codes 0xF0 to 0xF5 compare y with zero, so 0xF3 with y = 0 gives 1. Any other code returns y
// itself, and a waiting op then ends on any non-zero value.
int32_t testValue(int32_t t, int32_t y) {
    switch (t) {
    case 0xF0: return y == 0;
    case 0xF1: return y != 0;
    case 0xF2: return y > 0;
    case 0xF3: return y >= 0;
    case 0xF4: return y < 0;
    case 0xF5: return y <= 0;
    default: return y;
    }
}

// Bits 0 and 1 must both be set and 0x20 clear: flags 0x03 pass, 0x23 do not.
bool responsive(uint32_t flags) { return (flags & 3) == 3 && !(flags & 0x20); }

// a and b are three-way demands on resp and ready: positive requires true, 0 requires false,
// negative ignores it. With a = 1 and b = -1 the test passes as soon as resp holds.
bool stateTest(int32_t a, int32_t b, bool resp, bool ready) {
    if (a > 0 && !resp) return false;
    if (a == 0 && resp) return false;
    if (b > 0 && !ready) return false;
    if (b == 0 && ready) return false;
    return true;
}

// Ops 0x0010/0x1010 and 0x0012/0x1012 on a record of n words.
int32_t wordOp(int32_t* rec, int32_t n, const int32_t* p, bool test) {
    // p holds the word index, the operand, the operation code and, for a test, the comparison
    // code. The test form works on the computed value and leaves the record unchanged.
    int32_t* w = wordAt(rec, n, p[0]);
    if (!w) return 0;
    bool known = false;
    const int32_t y = regOp(p[2], *w, p[1], &known);
    if (test) return testValue(p[3], known ? y : *w);
    if (known) *w = y;
    return *w;
}
void wordFill(int32_t* rec, int32_t n, int32_t w, int32_t count, int32_t most, const int32_t* x) {
    // most is the number of argument words left after the op's own parameters, which keeps x[k]
    // inside the 16-word area. A span that does not fit is dropped whole: word 280 with count 6
    // ends at 286, past the 285 header words, so nothing is written.
    if (count < 0 || count > most || w < 0 || (int64_t)w + count > n) return;
    for (int32_t k = 0; k < count; k++) rec[w + k] = x[k];
}

bool freezeTest(int32_t t, int32_t word, int32_t x) {
    switch (t) {
    case 1: return (word & x) != 0;
    case 2: return (word & ~x) != 0;
    case 0xF0: return word == x;
    case 0xF1: return word != x;
    case 0xF2: return word > x;
    case 0xF3: return word >= x;
    case 0xF4: return word < x;
    case 0xF5: return word <= x;
    default: return true;
    }
}

// Bits 8-11 of the flags hold a freeze count of 0..15, and runMenu skips a menu while it is
// non-zero. A positive mode adds one where the test t passes; mode 0 takes one off and a negative
// mode clears the count, both where word <= x. Flags 0x203 become 0x103 in mode 0.
void freeze(int32_t mode, int32_t w, int32_t x, int32_t t) {
    if (w < 0 || w >= kMenuHeaderWords) return;
    for (MenuRec& m : MenuDef) {
        uint32_t& flags = (uint32_t&)m.h[MH_FLAGS];
        if (!(flags & 1)) continue;
        const int32_t word = m.h[w];
        int32_t count = (int32_t)((flags >> 8) & 15);
        if (mode > 0) {
            if (freezeTest(t, word, x) && count < 15) count++;
        } else if (word <= x) {
            count = mode == 0 ? (count > 0 ? count - 1 : 0) : 0;
        }
        flags = (flags & ~0xF00u) | ((uint32_t)count << 8);
    }
}

}  // namespace

// A finished animation repeats its mode in the upper half: mode 2 is 0x00000002 while it runs and
// 0x00020002 when done.
bool MENUpointerIdle() {
    const uint32_t m = MenuPointerAnim.mode;
    return (m & 0xFFFF) == 0 || (m & 0xFFFF) == (m >> 16);
}
// Idle needs a finished bit for each enabled generator: 0x00030003 is idle, 0x00010003 still waits
// for generator 1.
bool MENUgeneratorsIdle() {
    const uint32_t e = MenuGenEnable;
    return (e & 0xFFFF) == 0 || (e & 0xFFFF) == (e >> 16);
}

int32_t MENUdispatch(int32_t menu, int32_t op, const int32_t* p, const char (*texts)[1024]) {
    if (op == 0xFFFF) {
        MEMzero(MenuDef, sizeof MenuDef);
        MenuOpenAtTickStart = 0;
        return menu;
    }
    // This check comes before the menu number is looked at, so an op outside the list hands the
    // number back even when no such menu exists. A listed op on a bad menu number returns 0, the
    // engine-wide 0x2000 ops included.
    const bool known = op <= 0x3 || (op >= 0x10 && op <= 0x13) || op == 0x18 || (op >= 0x1000 && op <= 0x1002) ||
                       (op >= 0x1010 && op <= 0x1013) || op == 0x1100 || op == 0x2000 ||
                       (op >= 0x2010 && op <= 0x2013) || (op >= 0x2020 && op <= 0x2022) ||
                       (op >= 0x2030 && op <= 0x2035) || op == 0x203F;
    if (!known) return menu;
    MenuRec* m = menuAt(menu);
    if (!m) return 0;
    int32_t* h = m->h;
    if (op >= 0x1000 && op < 0x2000) {
        if (p[0] < 0 || p[0] >= kMenuCtrlItems) return 0;
        int32_t* it = m->items[p[0]].w;
        switch (op) {
        case 0x1000:
            it[MI_NUMBER] = p[0];
            it[MI_KIND] = p[1];
            // Bit 0 marks the item as defined; runMenu passes over items without it. Name, text,
            // link, frames and triggers are not touched here and keep their earlier contents.
            it[MI_FLAGS] = p[2] | 1;
            it[MI_CELL] = p[3];
            for (int32_t k = 0; k < 4; k++) it[MI_VALUES + k] = p[4 + k];
            it[MI_EVENTS] = 0;
            return 0;
        case 0x1001: storeText(&it[MI_NAME], 32, texts[0]); return 0;
        case 0x1002: storeText(&it[MI_TEXT], 256, texts[1]); return 0;
        // Stepping over the item number gives wordOp the same argument layout as the header form.
        case 0x1010: return wordOp(it, kMenuItemWords, p + 1, false);
        case 0x1011: wordFill(it, kMenuItemWords, p[1], p[2], 13, p + 3); return 0;
        case 0x1012: return wordOp(it, kMenuItemWords, p + 1, true);
        case 0x1013: {
            const uint32_t mf = (uint32_t)h[MH_FLAGS], f = (uint32_t)it[MI_FLAGS];
            // Ready means that menu and item are both defined and neither carries 0x400000, the
            // mark that its cell is being held hidden.
            const bool ready = (mf & 1) && !(h[MH_STATUS] & 0x400000) && (f & 1) && !(it[MI_EVENTS] & 0x400000);
            return stateTest(p[1], p[2], responsive(mf) && responsive(f), ready);
        }
        case 0x1100: return MENUrunAction(menu, p[0], p[1], p + 2, 14, nullptr);
        default: return 0;
        }
    }
    switch (op) {
    case 0x0000:
        h[MH_NUMBER] = menu;
        h[MH_FREE] = p[0];
        h[MH_FLAGS] = p[1] | 1;
        h[MH_TASKCELL] = p[2];
        for (int32_t k = 0; k < 4; k++) h[77 + k] = p[3 + k];
        h[MH_STATUS] = 0;
        // With its bit cleared, a menu defined in this tick does not see presses that a button
        // menu has already spent. The 64-bit cast is needed for menus 32 to 63.
        MenuOpenAtTickStart &= ~((uint64_t)1 << menu);
        return 0;
    case 0x0001: storeText(&h[MH_NAME], 32, texts[0]); return 0;
    case 0x0002: storeText(&h[MH_TEXT], 260, texts[1]); return 0;
    case 0x0003: {
        // Eight slots fit: file names take 8 words and labels 16. Slot 3 has its file at word 117
        // and its label at 205, and the last label ends exactly at word 285.
        if (p[0] < 0 || p[0] >= 8) return 0;
        const int32_t ctx = VmRunningContext;
        const char* file = ctx >= 0 && ctx < kContextCount ? VmContextName[ctx] : "";
        storeText(&h[MH_TASKFILE + 8 * p[0]], 32, file);
        storeText(&h[MH_TASKLABEL + 16 * p[0]], 64, texts[0]);
        return 0;
    }
    case 0x0010: return wordOp(h, kMenuHeaderWords, p, false);
    case 0x0011: wordFill(h, kMenuHeaderWords, p[0], p[1], 14, p + 2); return 0;
    case 0x0012: return wordOp(h, kMenuHeaderWords, p, true);
    case 0x0013: {
        const uint32_t mf = (uint32_t)h[MH_FLAGS];
        return stateTest(p[0], p[1], responsive(mf), (mf & 1) && !(h[MH_STATUS] & 0x400000));
    }
    case 0x0018: freeze(p[0], p[1], p[2], p[3]); return 0;
    case 0x2000:
        // The synthetic pointer starts at the cursor when the engine takes over, or the next tick
        // would jump to an old position. Repeating the op while it already owns the pointer leaves
        // a running animation alone.
        if (p[0] && !MenuBlock) {
            MenuPointerAnim.x = InputState.cursorX;
            MenuPointerAnim.y = InputState.cursorY;
        }
        MenuBlock = p[0] != 0;
        MenuCaptureFlag = p[1] != 0;
        return 0;
    case 0x2010: MENUstartPointerAnim((uint32_t)p[0], p[1], p[2], p[3]); return 0;
    case 0x2011: {
        const MenuPointerAnimRec& a = MenuPointerAnim;
        switch (p[0]) {
        case 0: return (int32_t)a.mode;
        case 1: return p[1] == 0 ? a.startX : p[1] == 1 ? a.startY : 0;
        case 2: return p[1] == 0 ? a.targetX : p[1] == 1 ? a.targetY : 0;
        case 3: return p[1] == 0 ? a.timer : p[1] == 1 ? a.duration : 0;
        default: return 0;
        }
    }
    case 0x2012: return MENUpointerIdle() ? 1 : 0;
    case 0x2013:
        INPgetMouseState(&MouseState);
        InputState.cursorX = AppState.fullscreen == 1 ? MouseState.screenX : MouseState.x;
        InputState.cursorY = AppState.fullscreen == 1 ? MouseState.screenY : MouseState.y;
        return 0;
    case 0x2020: MENUsetupGenerators((uint32_t)p[0], p[1], (uint32_t)p[2], p[3], p + 4); return 0;
    case 0x2021: {
        if (p[0] == 0) return (int32_t)MenuGenEnable;
        if (p[1] < 0 || p[1] >= kMenuGenerators) return 0;
        const MenuInputGenRec& g = MenuInputGen[p[1]];
        if (p[0] == 1) return (int32_t)g.value;
        if (p[0] != 2) return 0;
        const int32_t words[9] = {g.tick, g.step, g.steps, g.d[0], g.d[1], g.d[2], g.d[3], g.d[4], g.d[5]};
        return p[2] >= 0 && p[2] < 9 ? words[p[2]] : 0;
    }
    case 0x2022: return MENUgeneratorsIdle() ? 1 : 0;
    // The original's wait never ended with result 0; it ends once a release is seen.
    case 0x203F: return InputState.cur.released ? 1 : 0;
    default: return 0;
    }
}

// Goes further than op 0xFFFF, which clears just the records and the open bits.
void MENUctrlReset() {
    MEMzero(MenuDef, sizeof MenuDef);
    MenuArgs = MenuArgsRec{};
    MenuPointerAnim = MenuPointerAnimRec{};
    MenuBlock = 0;
    MenuCaptureFlag = 0;
    MenuLatchedX = MenuLatchedY = 0;
    MenuSnapshot = MenuInputSnapshot{};
    MenuOpenAtTickStart = 0;
    std::memset(MenuInputGen, 0, sizeof MenuInputGen);
    MenuGenEnable = 0;
}

void MenuCtrl(VmToken* t) {
    int32_t var = -1, menu = 0, op = 0;
    VMargInt(VMargInt(VMargInt(t, &var), &menu), &op);
    MenuArgsRec& a = MenuArgs;
    // Where an op takes a text: the number of values before it and the buffer it fills.
    int32_t before = -1, buffer = 0;
    switch (op) {
    case 0x0001: before = 0; break;
    case 0x0002: before = 0, buffer = 1; break;
    case 0x0003: before = 1; break;
    case 0x1001: before = 1; break;
    case 0x1002: before = 1, buffer = 1; break;
    default: break;
    }
    int32_t n = 0;
    for (; n < before; n++) VMargInt(t, &a.v[n]);
    // The buffer number must match the texts[] index that MENUdispatch reads for the same op.
    if (before >= 0) VMargStr(t, a.text[buffer], sizeof a.text[buffer]);
    else
        for (; n < 16 && VMargsLeft(t); n++) VMargInt(t, &a.v[n]);
    if (VMreplayGuard()) return;
    const int32_t r = MENUdispatch(menu, op, a.v, a.text);
    const bool waits = op == 0x0012 || op == 0x0013 || op == 0x1012 || op == 0x1013 || op == 0x2012 ||
                       op == 0x2022 || op == 0x203F;
    // A menu number out of range gives 0 on each run and would wait for ever, so the wait is
    // limited to real menus. The variable reads 0 while the command waits.
    if (waits && r == 0 && menuAt(menu)) {
        VmStatus |= VS_REPEAT | VS_YIELD;
        VARset(var, 0);
        return;
    }
    VARset(var, r);
}
