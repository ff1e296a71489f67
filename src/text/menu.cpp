/*
 * Runs two button menus with separate state through shared helpers that take the set as an
 * argument. Script commands fill in the items, companion cells and cancel rectangle; Menu and
 * SMenu then go through runTick, which handles one tick and asks the interpreter to repeat the
 * command until something ends it. Between ticks the set remembers whether it has started, which
 * item was pressed and when it last waited. The outcome goes to a script variable: the item
 * number, -1 for a cancel, or -2 from a poll. Commands with arguments read them all before they
 * ask VMreplayGuard, so a replay still consumes them.
 */
#include "text/menu.h"

#include <cstring>

#include "input/buttons.h"
#include "input/cursor.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"

ButtonMenuSet MenuSet{{}, 0, -1, 0};
ButtonMenuSet SMenuSet{{}, 0, -1, 0};

namespace {

bool itemIndexOk(int32_t item) { return item >= 0 && item < kMenuItems; }

// The count a run walks: counts above 32 walk all 32 items (the original read past its
// arrays); counts of 0 or below walk none.
int32_t walkCount(int32_t count) { return count < 0 ? 0 : count > kMenuItems ? kMenuItems : count; }

void setShown(CellRec* c, int32_t shown) {
    c->shown = shown;
    c->dirty = 1;
}

void light(ButtonMenuSet& m, int32_t i) {
    if (CellRec* c = CELLget(m.b.itemCell[i])) setShown(c, 1);
    // The lit and unlit bits exclude each other, and they change even when the item has no cell.
    m.b.itemState[i] = (m.b.itemState[i] & ~kItemUnlit) | kItemLit;
}

void unlight(ButtonMenuSet& m, int32_t i) {
    if (CellRec* c = CELLget(m.b.itemCell[i])) setShown(c, 0);
    m.b.itemState[i] = (m.b.itemState[i] & ~kItemLit) | kItemUnlit;
}

// An item can be chosen once setItem has marked it defined and while it is not disabled. Scripts
// can change both bits through stsSet; itemEnable plays no part here.
bool decidable(uint32_t state) { return (state & kItemDefined) && !(state & kItemDisabled); }

// Only the low byte of HiddenState and the highest and lowest bytes of CursorHide count; other
// bits do not hide the menu.
bool windowsHidden() { return (HiddenState & 0xFF) != 0 || (CursorHide & 0xFF0000FFu) != 0; }

// Step 2 of Menu: the message windows' hide and show requests.
void followHideRequests(ButtonMenuSet& m, int32_t count) {
    // Taken once, so a tick serves at most one request. A show request is taken up only while
    // hidden and a hide request only while visible; otherwise it stays pending.
    const bool hidden = windowsHidden();
    if (hidden && MsgHide.showRequest != 0) {
        for (int32_t k = 0; k < m.b.companionCount && k < kMenuCompanionMax; k++)
            if (CellRec* c = CELLget(m.b.companion[k]); c && !c->shown) setShown(c, 1);
        for (int32_t i = 0; i < count; i++) {
            if (!m.b.itemEnable[i]) continue;
            const CellRec* c = CELLget(m.b.itemCell[i]);
            if (!c) continue;
            // Only items with a fixed appearance are put right here. The rest follow the pointer
            // in the hover loop of the same tick.
            if ((m.b.itemState[i] & kItemNeverLit) && c->shown)
                unlight(m, i);
            else if ((m.b.itemState[i] & kItemAlwaysLit) && !c->shown)
                light(m, i);
        }
        MsgHide.showRequest = 0;
        SmoothOff = SavedSmoothOff;
        HiddenState = 0;
        // Forgetting the press keeps a button held across the change from choosing an item on
        // release. With started at 0, the next tick marks the companions dirty again and does not
        // count as a continued wait.
        m.candidate = -1;
        m.started = 0;
    } else if (!hidden && MsgHide.hideRequest != 0) {
        for (int32_t k = 0; k < m.b.companionCount && k < kMenuCompanionMax; k++)
            if (CellRec* c = CELLget(m.b.companion[k]); c && c->shown) setShown(c, 0);
        for (int32_t i = 0; i < count; i++)
            if (m.b.itemEnable[i]) unlight(m, i);
        // Kept for the show branch, which puts it back, so it must be read before anything else
        // changes SmoothOff.
        SavedSmoothOff = SmoothOff;
        HiddenState = (uint32_t)MsgHide.hideRequest;
        MsgHide.hideRequest = 0;
        m.candidate = -1;
        m.started = 0;
    }
}

// Step 9: the item a key step lands on, or -1.
int32_t keyStep(const ButtonMenuSet& m, int32_t start, int32_t count, int32_t dir) {
    // Walks round the items once and stops on returning to start. With 4 items, start 0 and dir -1
    // it visits 3, 2, 1; adding count keeps the remainder from going negative. It needs count
    // above 0 and start below count.
    for (int32_t i = (start + count + dir) % count; i != start; i = (i + count + dir) % count)
        if (decidable(m.b.itemState[i])) return i;
    return -1;
}

// One tick of a run; while the command waits it asks to be run again.
void runTick(ButtonMenuSet& m, bool smenu, int32_t count, int32_t var, int32_t flags) {
    count = walkCount(count);
    // clicked: a press, release or key ended the menu.
    auto finish = [&](int32_t result, bool clicked) {
        VARset(var, result);
        m.started = 0;
        m.candidate = -1;
        // Undoes the force that runCommand sets on every SMenu call.
        if (smenu) CursorModel.cursorForced = 0;
        // The click that ended this menu is spent: a menu the script opens next in
        // this tick must not take its press and release as well. A menu the pointer
        // ended took no click, so the tick's click stays for whatever else is open.
        if (clicked) INPconsumeTriggers();
    };
    auto cancel = [&](bool sound, bool clicked) {
        if (sound) MENUplayCancel();
        finish(-1, clicked);
    };

    // True when this menu waited on the tick just before: one that waited at tick 100 passes at
    // 101, but not at 103. It has to be worked out before started and waitTick change below.
    const bool openBefore = m.started && m.waitTick + 1 == INPtickCount;
    auto wait = [&]() {
        m.waitTick = INPtickCount;
        VmStatus |= VS_REPEAT | VS_YIELD;
    };
    if (!m.started) {
        for (int32_t k = 0; k < m.b.companionCount && k < kMenuCompanionMax; k++)
            if (CellRec* c = CELLget(m.b.companion[k])) c->dirty = 1;
        m.started = 1;
    }
    if (!smenu) followHideRequests(m, count);
    // Asked after the requests were followed, so a hide or show taken up in this tick already
    // counts.
    const bool hidden = !smenu && windowsHidden();

    const int32_t x = InputState.cursorX, y = InputState.cursorY;
    // 255 means no item is under the pointer; it lies above every valid item index.
    int32_t hovered = 255;
    for (int32_t i = 0; i < count; i++) {
        uint32_t& st = m.b.itemState[i];
        // The bits that depend on the pointer are rebuilt each tick, while defined, disabled and
        // the other script bits are kept.
        st = (st & ~(kItemLit | kItemHovered | 0x8000u)) | kItemUnlit;
        if (hidden || !m.b.itemEnable[i]) continue;
        const CellRec* c = CELLget(m.b.itemCell[i]);
        if (!c) continue;
        if (MENUcellHit(m.b.itemCell[i], x, y)) {
            // Where cells overlap, the highest item number under the pointer wins, though each
            // item hit gets its hovered bit.
            hovered = i;
            st |= kItemHovered;
            if (!(st & kItemNeverLit) && !c->shown) {
                // Reached only when the cell turns from dark to shown, so a resting pointer does
                // not repeat the sound.
                if (flags & kMenuMoveSound) MENUplayMove();
                light(m, i);
            }
        } else if (st & kItemAlwaysLit) {
            if (!c->shown) light(m, i);
        } else if (c->shown) {
            unlight(m, i);
        }
    }
    // A hidden menu keeps waiting but takes no clicks, keys or pointer exits.
    if (hidden) {
        wait();
        return;
    }

    // A menu already waiting when this tick began also takes what a menu that ended in
    // this tick spent: the click came while both were open. One the script opens in this
    // tick does not.
    InputMasks in = InputState.cur;
    // The spent triggers are merged into a local copy, so InputState itself stays consumed for
    // others.
    if (openBefore) {
        in.pressed |= InputSpent.pressed;
        in.released |= InputSpent.released;
        in.fastRepeat |= InputSpent.fastRepeat;
        in.slowRepeat |= InputSpent.slowRepeat;
    }
    // Over a message-window button a click (button 4) is the button's, not the menu's.
    auto takes = [&](uint32_t mask) { return smenu || GlobalVars[94] == 0 || !(mask & kDecideButton); };
    // A press only nominates an item; the release decides. A press beside all items stores 255,
    // which differs from -1, no press yet.
    if ((in.pressed & kDecideButtons) && takes(in.pressed)) m.candidate = hovered;
    if ((in.released & kDecideButtons) && takes(in.released)) {
        // The test for 255 has to come first: a press and release both off the items would match
        // each other and index past the state array.
        if (hovered != 255 && m.candidate == hovered && decidable(m.b.itemState[hovered])) {
            // Copied because finish resets the candidate. The items are darkened only on a choice;
            // a cancel leaves them as they are.
            const int32_t item = m.candidate;
            if (flags & kMenuOkSound) MENUplayOk();
            for (int32_t i = 0; i < count; i++)
                if (m.b.itemEnable[i]) unlight(m, i);
            finish(item, true);
            return;
        }
        // Any release that chose nothing counts as a miss, such as a press on item 2 released over
        // item 3, or over a disabled item. Menu also needs a press it saw itself, so letting go of
        // a button held since before it opened does not cancel it; SMenu has no such condition.
        if ((flags & kMenuCancelMiss) && (smenu || m.candidate >= 0)) {
            cancel(flags & kMenuCancelMissSound, true);
            return;
        }
    }
    if ((in.released & kCancelButton) && (flags & kMenuCancelKey)) {
        cancel(flags & kMenuCancelKeySound, true);
        return;
    }
    if (flags & kMenuCancelOutside) {
        const Rectangle& r = m.b.cancelRect;
        // Right and bottom edges are outside: with left 100 and right 300, x = 299 stays in and
        // 300 cancels. An empty rectangle contains no point, so it cancels at once.
        if (!(r.left <= x && x < r.right && r.top <= y && y < r.bottom)) {
            cancel(flags & kMenuCancelOutsideSound, false);
            return;
        }
    }
    if (count > 0) {
        int32_t found = -1;
        const int32_t h = hovered == 255 ? -1 : hovered;
        if (in.fastRepeat & kPreviousButtons) {
            // With nothing hovered, stepping back starts from 0 and so tries the last item first;
            // stepping forward starts from the last item and tries 0 first. If both keys repeat in
            // one tick, a forward step that finds an item wins.
            const int32_t start = h >= 0 ? h : 0;
            if (int32_t f = keyStep(m, start, count, -1); f >= 0 && f != start) found = f;
        }
        if (in.fastRepeat & kNextButtons) {
            const int32_t start = h >= 0 ? h : count - 1;
            if (int32_t f = keyStep(m, start, count, 1); f >= 0 && f != start) found = f;
        }
        if (found >= 0)
            if (const CellRec* c = CELLget(m.b.itemCell[found])) {
                // A key step chooses nothing; it moves the pointer onto the item, and the hover
                // loop of a later tick lights it. The offset is a quarter of the shorter side, so
                // an 80 by 24 cell gives 6 pixels both ways.
                const int32_t d = (c->srcW < c->srcH ? c->srcW : c->srcH) / 4;
                INPsetMousePos(WRAPadd(c->posX, d), WRAPadd(c->posY, d));
            }
    }
    if (!smenu && (flags & kMenuPoll)) {
        // A poll returns to the script without asking for a repeat. Recording the tick still lets
        // a call on the next one count as a menu that was already open.
        m.waitTick = INPtickCount;
        VARset(var, -2);
        return;
    }
    wait();
}

void initSet(ButtonMenuSet& m) {
    std::memset(m.b.itemCell, 0, sizeof m.b.itemCell);
    std::memset(m.b.itemEnable, 0, sizeof m.b.itemEnable);
    std::memset(m.b.itemState, 0, sizeof m.b.itemState);
    // Resetting the count is enough to empty the companion list. The cancel rectangle and the run
    // state are not touched.
    m.b.companionCount = 0;
}

void setItem(ButtonMenuSet& m, VmToken* t) {
    const int32_t item = VMargIntOr(t, -1), cell = VMargIntOr(t), enable = VMargIntOr(t);
    if (VMreplayGuard() || !itemIndexOk(item)) return;
    m.b.itemCell[item] = cell;
    m.b.itemEnable[item] = enable;
    // Adds to the existing bits, so states a script set earlier survive a new cell; initSet clears
    // them.
    m.b.itemState[item] |= kItemDefined;
}

void runCommand(ButtonMenuSet& m, bool smenu, VmToken* t) {
    const int32_t count = VMargIntOr(t), var = VMargIntOr(t, -1), flags = VMargIntOr(t);
    // Set before the replay check, so a replayed SMenu forces the cursor too.
    if (smenu) CursorModel.cursorForced = 1;
    if (VMreplayGuard()) return;
    runTick(m, smenu, count, var, flags);
}

void companionSet(ButtonMenuSet& m, VmToken* t) {
    const int32_t cell = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    const int32_t n = m.b.companionCount < kMenuCompanionMax ? m.b.companionCount : kMenuCompanionMax;
    // A cell already listed is not added twice, and a full list ignores further cells.
    for (int32_t k = 0; k < n; k++)
        if (m.b.companion[k] == cell) return;
    if (n >= kMenuCompanionMax) return;
    m.b.companion[n] = cell;
    m.b.companionCount = n + 1;
}

void companionReset(ButtonMenuSet& m, VmToken* t) {
    // Must be asked before the argument is read: a missing one reads as -1, which would otherwise
    // empty the whole list.
    const bool given = VMargsLeft(t);
    const int32_t cell = VMargIntOr(t, -1);
    if (VMreplayGuard() || !given) return;
    if (cell == -1) {
        m.b.companionCount = 0;
        return;
    }
    const int32_t n = m.b.companionCount < kMenuCompanionMax ? m.b.companionCount : kMenuCompanionMax;
    for (int32_t k = 0; k < n; k++) {
        if (m.b.companion[k] != cell) continue;
        // Closes the gap and keeps the order: removing 8 from 7, 8, 9 leaves 7, 9.
        for (int32_t j = k; j + 1 < n; j++) m.b.companion[j] = m.b.companion[j + 1];
        m.b.companionCount = n - 1;
        return;
    }
}

void stsGet(ButtonMenuSet& m, VmToken* t) {
    const int32_t item = VMargIntOr(t, -1), var = VMargIntOr(t, -1);
    if (VMreplayGuard() || !itemIndexOk(item)) return;
    VARset(var, (int32_t)m.b.itemState[item]);
}

void stsSet(ButtonMenuSet& m, VmToken* t) {
    const int32_t item = VMargIntOr(t, -1), bits = VMargIntOr(t), mode = VMargIntOr(t);
    if (VMreplayGuard() || !itemIndexOk(item)) return;
    // Mode 1 adds bits, mode 2 removes them and any other mode replaces the whole word. A
    // replacement without the defined bit makes the item impossible to choose until setItem or
    // another change restores it.
    uint32_t& st = m.b.itemState[item];
    if (mode == 1)
        st |= (uint32_t)bits;
    else if (mode == 2)
        st &= ~(uint32_t)bits;
    else
        st = (uint32_t)bits;
}

}  // namespace

bool MENUcellHit(int32_t cell, int32_t x, int32_t y) {
    const CellRec* c = CELLget(cell);
    if (!c) return false;
    // The origin is subtracted, so posX 100 with originX 10 and srcW 40 is hit from x = 90 to 129.
    // The 64-bit sums keep extreme positions from wrapping into a false hit.
    const int64_t left = (int64_t)c->posX - c->originX, top = (int64_t)c->posY - c->originY;
    return left <= x && x < left + c->srcW && top <= y && y < top + c->srcH;
}

void MENUplayMove() { SNDplayLoaded("SEcmove", 31, -1, -1, 100, 100); }
void MENUplayOk() { SNDplayChannel("SEok", 30, -1, -1, 100, 100); }
void MENUplayCancel() { SNDplayChannel("SEcancel", 30, -1, -1, 100, 100); }

// Only the block of MenuSet is copied: the run state and the whole of SMenuSet stay out of a saved
// image.
void MENUsaveBlock(ButtonMenuBlock* out) { *out = MenuSet.b; }
void MENUrestoreBlock(const ButtonMenuBlock& in) {
    MenuSet.b = in;
    // A count from a damaged image is held to the list.
    if (MenuSet.b.companionCount < 0 || MenuSet.b.companionCount > kMenuCompanionMax) MenuSet.b.companionCount = 0;
}

void MENUreset() {
    MenuSet = ButtonMenuSet{};
    SMenuSet = ButtonMenuSet{};
    // A candidate of 0 would stand for a press on item 0, so the empty value has to be -1.
    MenuSet.candidate = SMenuSet.candidate = -1;
}

void MenuInit(VmToken*) {
    if (!VMreplayGuard()) initSet(MenuSet);
}
void SetMenu(VmToken* t) { setItem(MenuSet, t); }
void Menu(VmToken* t) { runCommand(MenuSet, false, t); }
void MenuCSet(VmToken* t) { companionSet(MenuSet, t); }
void MenuCReset(VmToken* t) { companionReset(MenuSet, t); }
void MenuStsGet(VmToken* t) { stsGet(MenuSet, t); }
void MenuStsSet(VmToken* t) { stsSet(MenuSet, t); }
void SetMenuRect(VmToken* t) {
    const int32_t x = VMargIntOr(t), y = VMargIntOr(t), w = VMargIntOr(t), h = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // Stored as edges, not as a size: x 0 and w 640 give right 640, and 639 is the last column
    // inside.
    MenuSet.b.cancelRect = Rectangle{x, y, WRAPadd(x, w), WRAPadd(y, h)};
}
void SMenuInit(VmToken*) {
    if (!VMreplayGuard()) initSet(SMenuSet);
}
void SetSMenu(VmToken* t) { setItem(SMenuSet, t); }
// Passing true makes this menu ignore hide requests and polling, and take clicks even while
// GlobalVars[94] is set.
void SMenu(VmToken* t) { runCommand(SMenuSet, true, t); }
void SMenuCSet(VmToken* t) { companionSet(SMenuSet, t); }
void SMenuCReset(VmToken* t) { companionReset(SMenuSet, t); }
void SMenuStsGet(VmToken* t) { stsGet(SMenuSet, t); }
void SMenuStsSet(VmToken* t) { stsSet(SMenuSet, t); }
