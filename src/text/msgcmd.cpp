/*
 * Carries out the script commands that read and change the message system's settings, and the
 * hiding of cells along with the windows. Commands with arguments read them all before asking
 * VMreplayGuard, so a replayed page uses up the same arguments but changes nothing. Hiding takes
 * two steps: MsgHideSet records a request, and MsgHideUpd later carries it out over the list that
 * MsgCSet and MsgCReset maintain. Rectangles, face and voice share regOp, which either changes the
 * items or copies them into script variables.
 */
#include "text/msgcmd.h"

#include <cstring>

#include "graphics/cell.h"
#include "graphics/page.h"
#include "input/globalsave.h"
#include "text/pagestate.h"
#include "script/modeflags.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/voice.h"
#include "text/msgwin.h"
#include "text/pagewait.h"
#include "text/render.h"

// One slot with two users: a hide in MsgHideUpd fills it and the show reads it back, and MsgSmooth
// saves and restores through it as well.
int32_t SavedSmoothOff;
MsgOptionSet MsgOptions[2];
Rectangle ReplayPageRects[kReplayPages][2];
int32_t ReplayPageVoices[kReplayPages][4];

namespace {

// The listed cells, restored hide lists included: a cell number outside 0-1499 is
// passed over like a cell that does not exist.
CellRec* listedCell(int32_t i) {
    const int32_t n = MsgHide.list[i].cell;
    return n >= 0 && n < kCellCount ? CELLget(n) : nullptr;
}
// The count is clamped before it bounds a loop, so a restored value outside the range cannot index
// past the list.
int32_t listed() { return MsgHide.count < 0 ? 0 : MsgHide.count > kHideListMax ? kHideListMax : MsgHide.count; }

// Register operations item by item on n words; an unknown op reads the items into the
// variables the arguments name (a negative number skips).
void regOp(int32_t op, int32_t* items, const int32_t* args, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        bool known = false;
        const int32_t r = REGapplyOp((uint32_t)op, items[i], args[i], &known);
        if (known) items[i] = r;
        else if (args[i] >= 0) VARset(args[i], items[i]);
    }
}

}  // namespace

// Entry mode 0 leaves the cell hidden, 1 shows it, and other modes take back the value MSWhidePass
// stacked. Request 2 does not touch the stack, so a show with 2 matches a hide with 2; mixing them
// leaves the stack depth uneven.
void MSWshowPass(int32_t request) {
    for (int32_t i = 0; i < listed(); i++) {
        CellRec* c = listedCell(i);
        if (!c) continue;
        const int32_t mode = MsgHide.list[i].mode;
        if (mode == 0) c->shown = 0;
        else if (mode == 1) c->shown = 1;
        else if (request != 2 && c->showDepth > 0 && c->showDepth <= 3) c->shown = c->showStack[--c->showDepth];
        c->dirty = 1;
    }
}

void MSWhidePass(int32_t request) {
    for (int32_t i = 0; i < listed(); i++) {
        CellRec* c = listedCell(i);
        if (!c) continue;
        // Saved before shown is cleared, or the stack would hold 0. It has room for three nested
        // hides; a fourth hides the cell without saving.
        if (request != 2 && c->showDepth >= 0 && c->showDepth < 3) c->showStack[c->showDepth++] = c->shown;
        c->shown = 0;
        c->dirty = 1;
    }
}

void MsgKeySet(VmToken* t) {
    uint32_t m[6];
    for (int32_t i = 0; i < 6; i++) m[i] = (uint32_t)VMargIntOr(t);
    if (VMreplayGuard()) return;
    std::memcpy(MsgKeyMasks, m, sizeof m);
}

void MsgKeySts(VmToken* t) {
    // The declarators are evaluated left to right, which keeps the arguments in script order.
    const int32_t value = VMargIntOr(t), op = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // For op 3, value is the number of the variable to fill, not a set of bits. Clearing bit 0
    // with op 2 turns 0xCF into 0xCE and stops MsgOut from completing text by key.
    if (op == 1) MsgKeyEnable |= (uint32_t)value;
    else if (op == 2) MsgKeyEnable &= ~(uint32_t)value;
    else if (op == 3) VARset(value, (int32_t)MsgKeyEnable);
    else MsgKeyEnable = (uint32_t)value;
}

// A cell already listed keeps its first mode; to change it, take the cell out with MsgCReset and
// add it again.
void MsgCSet(VmToken* t) {
    const int32_t cell = VMargIntOr(t), mode = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    const int32_t n = listed();
    for (int32_t i = 0; i < n; i++)
        if (MsgHide.list[i].cell == cell) return;
    if (n >= kHideListMax) return;
    MsgHide.list[n] = HideEntry{cell, mode};
    MsgHide.count = n + 1;
}

// Removal closes the gap and keeps the order. The show pass walks this list, so a cell removed
// while hidden is not shown by it again.
void MsgCReset(VmToken* t) {
    const int32_t cell = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (cell == -1) {
        MsgHide.count = 0;
        return;
    }
    const int32_t n = listed();
    for (int32_t i = 0; i < n; i++) {
        if (MsgHide.list[i].cell != cell) continue;
        for (int32_t j = i; j + 1 < n; j++) MsgHide.list[j] = MsgHide.list[j + 1];
        MsgHide.count = n - 1;
        return;
    }
}

void MsgHideGet(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    VARset(var, (int32_t)HiddenState);
}

// 0 and 128 ask for a show, 129 and all other values for a hide. The 128 and 129 forms store
// request 2, which leaves the saved shown values alone.
void MsgHideSet(VmToken* t) {
    const int32_t v = VMargIntOr(t);
    if (VMreplayGuard()) return;
    if (v == 0) MsgHide.showRequest = 1;
    else if (v == 128) MsgHide.showRequest = 2;
    else if (v == 129) MsgHide.hideRequest = 2;
    else MsgHide.hideRequest = 1;
}

// Makes at most one change per call. A request for the state already in force stays recorded until
// the state has changed, and with an empty list requests wait too.
void MsgHideUpd(VmToken*) {
    if (VMreplayGuard() || MsgHide.count <= 0) return;
    if (HiddenState != 0) {
        if (MsgHide.showRequest == 0) return;
        MSWshowPass(MsgHide.showRequest);
        MsgHide.showRequest = 0;
        HiddenState = 0;
        ForceRedraw = 1;
        SmoothOff = SavedSmoothOff;
    } else if (MsgHide.hideRequest & 0xFF) {
        HiddenState = (uint32_t)MsgHide.hideRequest;
        MSWhidePass(MsgHide.hideRequest);
        SavedSmoothOff = SmoothOff;
        MsgHide.hideRequest = 0;
        ForceRedraw = 1;
    }
}

// Clears the records without a show pass, so cells already hidden keep shown at 0.
void MsgHideReset(VmToken*) {
    MsgHide.count = MsgHide.hideRequest = MsgHide.showRequest = 0;
    HiddenState = CursorHide = 0;
    SpriteDrawnFlag = 0;
}

void CurHideGet(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    VARset(var, (int32_t)CursorHide);
}

void CurHideSet(VmToken* t) {
    const int32_t v = VMargIntOr(t);
    if (VMreplayGuard()) return;
    CursorHide = (uint32_t)v;
}

// The script value means smoothing on, while SmoothOffSetting means off, hence 1 - v. Values 0 and
// 1 do not touch SmoothOff itself.
void MsgSmooth(VmToken* t) {
    const int32_t v = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    if (v == 0 || v == 1) {
        GlobalVars[9] = v;
        SAVsetGlobalValue(32, v);
        SmoothOffSetting = 1 - v;
    } else if (v == 128) {
        SavedSmoothOff = SmoothOff;
    } else if (v == 129) {
        SmoothOff = SavedSmoothOff;
    }
}

void MsgRect(VmToken* t) {
    const int32_t target = VMargIntOr(t), op = VMargIntOr(t);
    int32_t a[4];
    for (int32_t& v : a) v = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    const int32_t sub = (target >> 16) & 0xF;
    Rectangle* r;
    // Bits 20-23 choose the replay records, 16-19 the rectangle, the low 16 the page: 0x110005 is
    // ReplayPageRects[5][1].
    if ((target & 0xF00000) == 0x100000) {
        // Entries past the 128 and sub-rectangles past 1 do not exist.
        const int32_t k = target & 0xFFFF;
        if (k >= kReplayPages || sub > 1) return;
        r = &ReplayPageRects[k][sub];
    } else {
        // Rectangle 1 + sub of the four, counted from 1: sub 0 and 1 are box A.
        if (sub > 3) return;
        r = &TextExtentBoxes[sub];
    }
    int32_t items[4] = {r->left, r->top, r->right, r->bottom};
    regOp(op, items, a, 4);
    *r = Rectangle{items[0], items[1], items[2], items[3]};
}

void MsgFace(VmToken* t) {
    VMargIntOr(t);
    const int32_t op = VMargIntOr(t);
    // A braced list is evaluated in order, so the first argument goes to FaceChar and the second
    // to FaceNum.
    int32_t a[2] = {VMargIntOr(t, -1), VMargIntOr(t, -1)};
    if (VMreplayGuard()) return;
    int32_t items[2] = {FaceChar, FaceNum};
    regOp(op, items, a, 2);
    FaceChar = items[0];
    FaceNum = items[1];
}

void MsgVoice(VmToken* t) {
    const int32_t target = VMargIntOr(t), op = VMargIntOr(t);
    int32_t a[4];
    for (int32_t& v : a) v = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    int32_t* rec;
    if ((target & 0xF00000) == 0x100000) {
        const int32_t k = target & 0xFFFF;
        if (k >= kReplayPages) return;
        rec = ReplayPageVoices[k];
    } else {
        // regOp works on four words from here, so slot and the three fields after it must stay
        // adjacent int32_t values.
        rec = &PageVoice.slot;
    }
    regOp(op, rec, a, 4);
}

void MSWoptions(int32_t mode, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6,
                int32_t v7) {
    const int32_t vars[8] = {v0, v1, v2, v3, v4, v5, v6, v7};
    for (int32_t set = 0; set < 2; set++) {
        const int32_t* v = vars + 4 * set;
        // The bits run in opposite directions: set 0 has the lower wait bit but the higher mode
        // bit.
        const uint32_t waitBit = set ? 2u : 1u, modeBit = set ? 0x20u : 0x40u;
        if (mode == 0) {
            if (v[0] >= 0) VARset(v[0], MsgOptions[set].delay);
            if (v[1] >= 0) VARset(v[1], MsgOptions[set].autoWait);
            if (v[2] >= 0) VARset(v[2], (SEKWaitWord & waitBit) ? 1 : 0);
            if (v[3] >= 0) VARset(v[3], (VmModeFlags & modeBit) ? 1 : 0);
        } else if (mode == 1) {
            if (v[0] >= 0) MsgOptions[set].delay = VARget(v[0]);
            if (v[1] >= 0) MsgOptions[set].autoWait = VARget(v[1]);
            if (v[2] >= 0) SEKWaitWord = VARget(v[2]) ? SEKWaitWord | waitBit : SEKWaitWord & ~waitBit;
            if (v[3] >= 0) VmModeFlags = VARget(v[3]) ? VmModeFlags | modeBit : VmModeFlags & ~modeBit;
        }
    }
}

void MSWresetCommands() {
    static const uint32_t start[6] = {0xA010, 0xA010, 0x8000, 0xA03F, 0x2000, 0xA03F};
    std::memcpy(MsgKeyMasks, start, sizeof MsgKeyMasks);
    MsgKeyEnable = 0xCF;
    std::memset(&MsgHide, 0, sizeof MsgHide);
    SavedSmoothOff = 0;
    // A zero delay makes MsgOut draw without waiting until options are set.
    std::memset(MsgOptions, 0, sizeof MsgOptions);
    std::memset(ReplayPageRects, 0, sizeof ReplayPageRects);
    for (auto& v : ReplayPageVoices) v[0] = v[1] = v[2] = v[3] = -1;
}
