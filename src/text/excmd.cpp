/*
 * Keeps popup menus as tables of words and drives them by a queue of request words. EXCqueue edits
 * both; EXCprocess carries out requests from the head, then ticks the open menus in rising order,
 * where a chosen button queues a request for the next call. Opening a menu saves the cursor and
 * overlay state in its header and closing restores it, so menus open together must close in
 * reverse order. ExCmdCtrl is the script's way in: it reads the arguments an op needs and hands
 * them to EXCqueue.
 */
#include "text/excmd.h"

#include <cstring>

#include "input/buttons.h"
#include "input/cursor.h"
#include "base/trace.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "graphics/page.h"
#include "input/globalsave.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/movie.h"
#include "sound/voice.h"
#include "text/menu.h"
#include "text/msgcmd.h"

// Item 0 is the header: word 0 flags, 1 button count, 2 home button, 3 voice on opening, 4 and 5
// request and voice on cancel, 6 + 2k and 7 + 2k request and voice of button k, 30 the saved
// CursorHide, 31 the last request the menu queued itself. Item 1 is the base picture; items 2 + 2k
// and 3 + 2k are button k's normal and hovered look.
int32_t ExCmdDefs[kExcMenus][kExcItems][kExcWords];
uint32_t ExCmdQueue[kExcQueueSize];
int32_t ExCmdQueueCount;
int32_t ExitVoiceCharacter;
int32_t (*EXCcaptureThumbnailHook)();

namespace {

constexpr int32_t kScreenW = 800, kScreenH = 600;

bool menuOk(int32_t m) { return m >= 0 && m < kExcMenus; }
int32_t* item(int32_t m, int32_t i) { return menuOk(m) && i >= 0 && i < kExcItems ? ExCmdDefs[m][i] : nullptr; }
// A reference into the header, so writes change the definition; bits 0-7 are the hover mask, 9 and
// 11 state saved by openMenu.
uint32_t& flagsOf(int32_t m) { return (uint32_t&)ExCmdDefs[m][0][0]; }
int32_t menuOf(uint32_t req) { return (int32_t)((req >> 8) & 0xFF); }
bool belongs(uint32_t req, int32_t m) { return m < 0 || menuOf(req) == m; }
// Header word 1, held to the seven buttons a definition has looks for.
int32_t buttonCount(int32_t m) {
    // The clamp keeps item 3 + 2k at 15 or below and so inside the table; the loops over buttons
    // rely on it.
    const int32_t n = ExCmdDefs[m][0][1];
    return n < 0 ? 0 : n > kExcButtons ? kExcButtons : n;
}
// Header word 2 when it names one of the buttons, else -1.
int32_t homeButton(int32_t m) {
    const int32_t h = ExCmdDefs[m][0][2];
    return h >= 0 && h < buttonCount(m) ? h : -1;
}
// The cell of a definition's cell item: only drawable cells (never the main context).
CellRec* cellOfItem(const int32_t* it) { return it[2] >= 0 && it[2] < kCellCount ? CELLget(it[2]) : nullptr; }

// Queue positions of the requests of m.
int32_t countOf(int32_t m) {
    int32_t c = 0;
    for (int32_t i = 0; i < ExCmdQueueCount; i++) c += belongs(ExCmdQueue[i], m);
    return c;
}
// Queue index of the n-th request of m (n < 0: the first), or -1.
int32_t indexOf(int32_t m, int32_t n) {
    if (n < 0) n = 0;
    for (int32_t i = 0; i < ExCmdQueueCount; i++)
        if (belongs(ExCmdQueue[i], m) && n-- == 0) return i;
    return -1;
}
int32_t lastOf(int32_t m) {
    for (int32_t i = ExCmdQueueCount - 1; i >= 0; i--)
        if (belongs(ExCmdQueue[i], m)) return i;
    return -1;
}
int32_t countBefore(int32_t m, int32_t pos) {
    int32_t c = 0;
    for (int32_t i = 0; i < pos && i < ExCmdQueueCount; i++) c += belongs(ExCmdQueue[i], m);
    return c;
}
// The request an op 20 or 21 acts on: the n-th of m, else the last of m when n reaches
// the queue count, else none.
int32_t targetOf(int32_t m, int32_t n) {
    const int32_t i = indexOf(m, n);
    if (i >= 0) return i;
    return n >= ExCmdQueueCount ? lastOf(m) : -1;
}

// Puts the request before the n-th one of m. Without such a one it goes behind m's last when n
// reaches the queue count, else to the end: with requests of menus 1, 2, 2 queued, insert(1, 5)
// takes index 1 and insert(1, 1) index 3. Returns how many requests of m stand before it.
int32_t insert(int32_t m, int32_t n, uint32_t req) {
    int32_t pos = indexOf(m, n);
    if (pos < 0) {
        const int32_t last = lastOf(m);
        pos = n >= ExCmdQueueCount && last >= 0 ? last + 1 : ExCmdQueueCount;
    }
    // A full queue drops its last request to make room, also for an insertion at its end
    // (the original lost the new request there).
    if (ExCmdQueueCount >= kExcQueueSize) {
        ExCmdQueueCount = kExcQueueSize - 1;
        if (pos > ExCmdQueueCount) pos = ExCmdQueueCount;
    }
    for (int32_t i = ExCmdQueueCount; i > pos; i--) ExCmdQueue[i] = ExCmdQueue[i - 1];
    ExCmdQueue[pos] = req;
    ExCmdQueueCount++;
    return countBefore(m, pos);
}

void removeAt(int32_t pos) {
    for (int32_t i = pos; i + 1 < ExCmdQueueCount; i++) ExCmdQueue[i] = ExCmdQueue[i + 1];
    ExCmdQueueCount--;
}

// m decides the place in the queue, while the menu byte inside req decides which menu it acts on.
// Word 31 lets a script read the choice back with op 2.
void queueOwn(int32_t m, int32_t req) {
    insert(m, 0, (uint32_t)req);
    ExCmdDefs[m][0][31] = req;
}

void playVoice(int32_t v) {
    if (v == 0) return;
    // From 100 on the hundreds travel as the last argument: 305 asks for voice 5 with 3. Below
    // that, setting 27 supplies it, and when this is 1 the sign of v picks -1 or -3.
    if (v >= 100) {
        SNDplaySysVoice(7, v % 100, v / 100);
        return;
    }
    const int32_t sel = SAVgetGlobalValue(27);
    if (sel != 1)
        SNDplaySysVoice(7, v, sel);
    else if (v > 0)
        SNDplaySysVoice(7, v, -1);
    else
        SNDplaySysVoice(7, -v, -3);
}

// Source surface, source rectangle and origin of a look; the cell's dirty flag is set
// when one of them changes.
void applyLook(CellRec* c, const int32_t* look) {
    // runMenu calls this on each tick for the buttons that have a cell; comparing first avoids a
    // redraw when nothing changed.
    if (c->srcSurface != look[0] || c->srcX != look[3] || c->srcY != look[4] || c->srcW != look[5] ||
        c->srcH != look[6] || c->originX != look[7] || c->originY != look[8]) {
        c->srcSurface = look[0];
        c->srcX = look[3];
        c->srcY = look[4];
        c->srcW = look[5];
        c->srcH = look[6];
        c->originX = look[7];
        c->originY = look[8];
        c->dirty = 1;
    }
}

// Item words: 0 the surface, 1 the mask or a negative number for none, 2 the cell, 3-6 the source
// rectangle, 7 and 8 the origin. The cell is set up but not shown yet; the result is null when the
// number is out of range or no context is given.
CellRec* openCell(const int32_t* it) {
    if (it[2] < 0 || it[2] >= kCellCount) return nullptr;
    CellRec* c = CELLallocContext(it[2]);
    if (!c) return nullptr;
    c->drawFlags = 0x7030301;
    c->groupMaskA = c->groupMaskB = 0xFFFFFFFFu;
    c->srcSurface = it[0];
    c->srcX = it[3];
    c->srcY = it[4];
    c->srcW = it[5];
    c->srcH = it[6];
    c->originX = it[7];
    c->originY = it[8];
    if (it[1] >= 0) {
        c->extMode = 3;  // the mask kernel
        c->extHandle = EXTprmAlloc(it[2]);
        const int32_t slots[5] = {it[1], 1, 0, 0, 0};
        for (int32_t s = 0; s < 5; s++) EXTprmOp(c->extHandle, s, slots[s], 0);
    } else {
        c->extMode = 0;
        c->colourKey = 0xFF00FF00u;
    }
    return c;
}

// Shows an opened cell at (x, y) with its item's depth and priority.
void showAt(CellRec* c, const int32_t* it, int32_t x, int32_t y) {
    c->posX = x;
    c->posY = y;
    c->posZ = it[11];
    c->priority = it[12];
    c->shown = 1;
    c->dirty = 1;
}

void centreOf(const CellRec* c, int32_t* x, int32_t* y) {
    *x = (int32_t)((int64_t)c->posX - c->originX + c->srcW / 2);
    *y = (int32_t)((int64_t)c->posY - c->originY + c->srcH / 2);
}

void openMenu(int32_t m) {
    uint32_t& f = flagsOf(m);
    // A second open would save the state this menu itself set and lose the one to restore.
    if (f & kExcOpenBit) return;
    const int32_t* b = ExCmdDefs[m][1];
    CellRec* base = openCell(b);
    const int32_t home = homeButton(m);
    int32_t px = b[9], py = b[10];
    if (base) {
        // Puts the home button's centre under the pointer. With base origin 0, pointer 400, button
        // origin -20 and width 100, px is 400 - 20 - 50 = 330 and the button spans 350-450.
        if ((f & kExcCentreHome) && home >= 0) {
            const int32_t* h = ExCmdDefs[m][2 + 2 * home];
            px = (int32_t)((int64_t)InputState.cursorX + h[7] - h[5] / 2 - base->originX);
            py = (int32_t)((int64_t)InputState.cursorY + h[8] - h[6] / 2 - base->originY);
        }
        // On the screen: left and top first, so the right and bottom edges win.
        if ((int64_t)px - base->originX < 0) px = base->originX;
        if ((int64_t)py - base->originY < 0) py = base->originY;
        if ((int64_t)px - base->originX + base->srcW >= kScreenW)
            px = (int32_t)((int64_t)kScreenW - base->srcW + base->originX);
        if ((int64_t)py - base->originY + base->srcH >= kScreenH)
            py = (int32_t)((int64_t)kScreenH - base->srcH + base->originY);
        showAt(base, b, px, py);
    }
    // Buttons share the base's position; their place within the menu comes from their origins.
    for (int32_t k = 0; k < buttonCount(m); k++) {
        const int32_t* it = ExCmdDefs[m][2 + 2 * k];
        CellRec* c = openCell(it);
        if (c) showAt(c, it, px, py);
    }
    MOVsuspendAll();
    // The saved bit is cleared first, as one from an earlier opening may still be there.
    f = (f & ~(1u << 11)) | (CursorModel.cursorForced != 0 ? 1u << 11 : 0);
    CursorModel.cursorForced = 1;
    INPupdateCursor(1);
    ExCmdDefs[m][0][30] = (int32_t)CursorHide;
    CursorHide |= 0x808000u;
    // After showAt, because centreOf reads the position just given to the cell.
    if ((f & kExcWarpHome) && home >= 0)
        if (const CellRec* h = cellOfItem(ExCmdDefs[m][2 + 2 * home])) {
            int32_t x, y;
            centreOf(h, &x, &y);
            INPsetMousePos(x, y);
        }
    f = (f & ~(1u << 9)) | (OverlaysOff != 0 ? 1u << 9 : 0);
    OverlaysOff = 1;
    ForceRedraw = 1;
    playVoice(ExCmdDefs[m][0][3]);
    f |= kExcOpenBit;
}

void closeMenu(int32_t m) {
    uint32_t& f = flagsOf(m);
    if (!(f & kExcOpenBit)) return;
    // Cells are freed by the numbers in the definition, so those must not change while the menu is
    // open.
    auto freeCell = [](const int32_t* it) {
        if (it[2] >= 0 && it[2] < kCellCount) CELLfreeContext(it[2]);
    };
    freeCell(ExCmdDefs[m][1]);
    for (int32_t k = 0; k < buttonCount(m); k++) freeCell(ExCmdDefs[m][2 + 2 * k]);
    MOVresumeAll();
    CursorModel.cursorForced = (f >> 11) & 1;
    INPupdateCursor(1);
    CursorHide = (uint32_t)ExCmdDefs[m][0][30];
    OverlaysOff = (int32_t)((f >> 9) & 1);
    ForceRedraw = 1;
    f &= ~kExcOpenBit;
}

// Close requests for the open menus from 15 down to m, each after the head.
void closeFrom(int32_t m) {
    // Each insertion lands behind the previous one, so the highest menu closes first and the saved
    // states unwind in order.
    for (int32_t i = kExcMenus - 1; i >= m && i >= 0; i--)
        if (flagsOf(i) & kExcOpenBit) insert(m, 1, (uint32_t)(kExcClose | i << 8));
}

void carryOut(uint32_t req) {
    const int32_t code = (int32_t)(req & 0xFF), m = menuOf(req);
    switch (code) {
        case kExcClose:
            if (menuOk(m)) closeMenu(m);
            break;
        case kExcOpen:
            if (menuOk(m)) openMenu(m);
            break;
        case kExcQuitWithVoice:
            ExitVoiceCharacter = ExCmdDefs[15][15][0];
            GlobalVars[10] = 1;
            closeFrom(m);
            break;
        case kExcThumbnailJump:
            // closeFrom just queues, so the capture runs while the menus are still open.
            if (EXCcaptureThumbnailHook) EXCcaptureThumbnailHook();
            VmRequests |= 1u << 25;
            closeFrom(m);
            break;
        case kExcQuit:
            GlobalVars[10] = 1;
            closeFrom(m);
            break;
        case kExcCloseFrom:
            closeFrom(m);
            break;
        default:
            break;
    }
}

void setShownAll(int32_t m, int32_t shown) {
    auto one = [shown](const int32_t* it) {
        if (CellRec* c = cellOfItem(it); c && (c->shown != 0) != (shown != 0)) {
            c->shown = shown;
            c->dirty = 1;
        }
    };
    one(ExCmdDefs[m][1]);
    for (int32_t k = 0; k < buttonCount(m); k++) one(ExCmdDefs[m][2 + 2 * k]);
}

// One running menu's tick.
void runMenu(int32_t m, bool ignorePointer, bool hide) {
    uint32_t& f = flagsOf(m);
    setShownAll(m, hide ? 0 : 1);
    const uint32_t oldHover = f & 0xFF;
    f &= ~0xFFu;
    const int32_t count = buttonCount(m);
    for (int32_t k = 0; k < count; k++) {
        CellRec* c = cellOfItem(ExCmdDefs[m][2 + 2 * k]);
        if (!c) continue;
        const bool hovered =
            !ignorePointer && MENUcellHit(ExCmdDefs[m][2 + 2 * k][2], InputState.cursorX, InputState.cursorY);
        // The cell number comes from the normal look; the hovered item supplies just surface,
        // mask, rectangle and origin.
        const int32_t* look = ExCmdDefs[m][(hovered ? 3 : 2) + 2 * k];
        applyLook(c, look);
        if (c->extMode == 3) EXTprmOp(c->extHandle, 0, look[1], 0);
        if (hovered) f |= 1u << k;
    }
    const uint32_t hover = f & 0xFF;
    const int32_t* h = ExCmdDefs[m][0];
    const uint32_t choose = (f & kExcOnPress) ? InputState.cur.pressed : InputState.cur.released;
    // Where buttons overlap, the lowest-numbered hovered one is chosen.
    int32_t lowest = -1;
    for (int32_t k = 0; k < count; k++)
        if (hover & (1u << k)) {
            lowest = k;
            break;
        }
    if (choose & kDecideButton) {
        if (lowest >= 0) {
            if (f & kExcOkSound) MENUplayOk();
            playVoice(h[7 + 2 * lowest]);
            queueOwn(m, h[6 + 2 * lowest]);
        }
    } else if (choose & kCancelButton) {
        if (f & kExcCancelSound) MENUplayCancel();
        playVoice(h[5]);
        queueOwn(m, h[4]);
    } else if (count > 0 && (InputState.cur.fastRepeat & (kPreviousButtons | kNextButtons))) {
        // Keys move the pointer rather than a selection; the hover follows on the next tick. With
        // nothing hovered it goes to the home button, else it wraps: from button 0 of 3, previous
        // gives (0 + 2) % 3 = 2.
        int32_t target = homeButton(m);
        if (lowest >= 0)
            target =
                (InputState.cur.fastRepeat & kPreviousButtons) ? (lowest + count - 1) % count : (lowest + 1) % count;
        if (target >= 0)
            if (const CellRec* c = cellOfItem(ExCmdDefs[m][2 + 2 * target])) {
                int32_t x, y;
                centreOf(c, &x, &y);
                INPsetMousePos(x, y);
            }
    }
    if ((f & kExcMoveSound) && hover != oldHover && hover != 0) MENUplayMove();
}

}  // namespace

int32_t EXCqueue(int32_t op, int32_t menu, int32_t n, const int32_t* data) {
    switch (op) {
        case 0:
            ExCmdQueueCount = 0;
            std::memset(ExCmdDefs, 0, sizeof ExCmdDefs);
            return 0;
        case 1:
            // Writing item 0 replaces all its words, among them the open bit and the saved state.
            if (int32_t* it = item(menu, n); it && data) std::memcpy(it, data, sizeof(int32_t) * kExcWords);
            return 0;
        case 2: {
            const int32_t* it = item(menu, n);
            return it && data && data[0] >= 0 && data[0] < kExcWords ? it[data[0]] : 0;
        }
        case 16:
            // Backwards, since removeAt moves later requests down over the freed place.
            for (int32_t i = ExCmdQueueCount - 1; i >= 0; i--)
                if (belongs(ExCmdQueue[i], menu)) removeAt(i);
            return 0;
        case 17:
            return countOf(menu);
        case 18: {
            const int32_t i = targetOf(menu, n);
            return i >= 0 ? (int32_t)ExCmdQueue[i] : countOf(menu);
        }
        case 19:
            return data ? insert(menu, n, (uint32_t)data[0]) : 0;
        case 20:
        case 21: {
            const int32_t i = targetOf(menu, n);
            if (i < 0) return countOf(menu);
            const int32_t before = countBefore(menu, i);
            if (op == 21)
                removeAt(i);
            else if (data)
                ExCmdQueue[i] = (uint32_t)data[0];
            return before;
        }
        default:
            return 0;
    }
}

int32_t EXCprocess() {
    TRACE("EXCprocess");
    // Each pass removes one request and the close requests it may add are bounded by the
    // menus, so the queue empties; the bound only guards against a surprise.
    for (int32_t guard = 0; ExCmdQueueCount > 0 && guard < 1024; guard++) {
        // The request stays at the head while it is carried out: closeFrom inserts at index 1 of
        // m's requests and counts on it. It is removed afterwards, also when its code or menu is
        // unknown.
        const uint32_t req = ExCmdQueue[0];
        const int32_t m = menuOf(req);
        carryOut(req);
        // Read after the request ran; a set flag leaves the remaining requests for the next call.
        const bool stop = menuOk(m) && (flagsOf(m) & kExcStopAfter);
        if (const int32_t i = indexOf(m, 0); i >= 0) removeAt(i);
        if (stop) break;
    }
    int32_t result = 0;
    bool ignorePointer = false, hide = false;
    // Menu 0 is not ticked. Blocking and hiding reach just the menus numbered above the one that
    // asks for it.
    for (int32_t m = 1; m < kExcMenus; m++) {
        const uint32_t f = flagsOf(m);
        if (!(f & kExcRuns) || !(f & kExcOpenBit)) continue;
        runMenu(m, ignorePointer, hide);
        if (f & kExcBlockPointer) ignorePointer = true;
        if (f & kExcHideAbove) hide = true;
        if (f & kExcModal) result = 1;
    }
    return result;
}

void EXCreset() {
    ExCmdQueueCount = 0;
    std::memset(ExCmdDefs, 0, sizeof ExCmdDefs);
    ExitVoiceCharacter = 0;
}

void ExCmdCtrl(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1), op = VMargIntOr(t, -1);
    int32_t menu = 0, n = 0;
    int32_t data[kExcWords] = {};
    int32_t result = 0;
    bool call = true;
    switch (op) {
        case 0:
            break;
        case 1:
        case 2:
        case 18:
        case 19:
        case 20:
        case 21:
            t = VMargInt(VMargInt(t, &menu), &n);
            if (op == 1)
                for (int32_t& w : data) t = VMargInt(t, &w);
            else if (op != 18 && op != 21)
                VMargInt(t, &data[0]);
            break;
        case 16:
        case 17:
            VMargInt(t, &menu);
            break;
        default:
            call = false;
    }
    // Arguments are read first; while the guard holds, neither the queue nor the variable is
    // touched.
    if (VMreplayGuard()) return;
    if (call) result = EXCqueue(op, menu, n, data);
    VARset(var, result);
}
