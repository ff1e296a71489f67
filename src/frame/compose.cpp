/*
 * Composes a frame from cells, overlay sprites and cursors. FRMbuildDrawList collects cell numbers
 * in DrawList, FRMsortDrawList puts them in drawing order, and the base and overlay functions then
 * walk that list, so it must be built and sorted first. Overlay sprites and cursors both save the
 * page beneath them and put it back before the next drawing. Areas touched by these two are added
 * to DirtyRects. FRMclearDirty comes last, because the earlier steps decide by the cells' dirty
 * flags.
 */
#include "frame/compose.h"
#include <cstring>
#include "input/buttons.h"
#include "input/cursor.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "text/msgwin.h"
#include "text/msgcmd.h"

DrawListRec DrawList;
uint32_t FrameMask;
Rectangle DirtyRects[kDirtyRectMax];
int32_t DirtyRectCount;
CursorSlot CursorSlots[kCursorSets];

#define F32(x, y, d, n) {d, n, x, y, 32, 32, 0, 0}
#define F40(x, y, d, n) {d, n, x, y, 40, 40, 0, 0}
// The fourth macro argument is a jump relative to the following frame: 0 goes on, and -5 at frame
// 4 gives 4 - 5 + 1 = 0. The third set ends with -6 at frame 6 and so resumes at frame 1, since
// frame 6 already shows the picture of frame 0.
const CursorFrame CursorFrames[kCursorSets][kCursorFrames] = {
    {F32(0, 0, 8, 0), F32(32, 0, 8, 0), F32(64, 0, 10, 0), F32(96, 0, 8, 0), F32(128, 0, 8, -5)},
    {F32(0, 32, 12, 0), F32(32, 32, 12, 0), F32(64, 32, 12, 0), F32(96, 32, 12, -4)},
    {F40(0, 64, 12, 0), F40(40, 64, 12, 0), F40(80, 64, 12, 0), F40(120, 64, 18, 0), F40(80, 64, 6, 0),
     F40(40, 64, 6, 0), F40(0, 64, 18, -6)},
    {F40(0, 104, 12, 0), F40(40, 104, 12, 0), F40(80, 104, 12, 0), F40(120, 104, 12, 0), F40(160, 104, 12, 0),
     F40(200, 104, 12, 0), F40(0, 144, 12, 0), F40(40, 144, 12, -8)},
};
#undef F32
#undef F40

void FRMresetState() {
    std::memset(&DrawList, 0, sizeof DrawList);
    FrameMask = 0;
    DirtyRectCount = 0;
    ForceRedraw = OverlaysOff = NoDraw = CurrentPage = 0;
    std::memset(CursorSlots, 0, sizeof CursorSlots);
    SpriteDrawnFlag = 0;
}

void FRMaddDirtyRect(const Rectangle& r) {
    // Once the array is full, further rectangles are dropped.
    if (DirtyRectCount >= 0 && DirtyRectCount < kDirtyRectMax) DirtyRects[DirtyRectCount++] = r;
}

// While overlays are off, mode 2 cells are treated as part of the base picture; mode 3 cells are
// not.
static bool isOrdinary(const CellRec* c) { return c->overlayMode == 0 || (c->overlayMode == 2 && OverlaysOff); }

// Takes two passes, because a cell may have to be redrawn for a change in a higher-numbered one.
// The first gathers the groups of changed cells, the second lists the cells meeting them: a clean
// cell with groupMaskB 6 is listed when FrameMask contains 4.
void FRMbuildDrawList() {
    DrawList.count = DrawList.overlayCount = 0;
    FrameMask = 0;
    if (NoDraw) return;
    // Taken over and cleared only after the NoDraw test, so areas of cells erased while drawing is
    // off wait for the next drawn frame.
    FrameMask = CellFreedMask;  // where erased cells stood
    CellFreedMask = 0;
    for (int32_t i = 0; i < kCellCount; i++) {
        const CellRec* c = CELLget(i);
        if (c && isOrdinary(c) && (c->dirty || ForceRedraw)) FrameMask |= c->groupMaskA;
    }
    for (int32_t i = 0; i < kCellCount; i++) {
        const CellRec* c = CELLget(i);
        if (!c) continue;
        // Overlay cells are listed even when clean or hidden; FRMdrawOverlayCells decides what to
        // do with them.
        if (!OverlaysOff && (c->overlayMode == 2 || c->overlayMode == 3)) {
            DrawList.cells[DrawList.count++] = i;
            DrawList.overlayCount++;
        } else if (isOrdinary(c) && (ForceRedraw || c->dirty || (c->groupMaskB & FrameMask))) {
            DrawList.cells[DrawList.count++] = i;
        }
    }
}

// Priority (signed), then cell number.
static bool drawsBefore(int32_t a, int32_t b) {
    const CellRec* ca = CELLget(a);
    const CellRec* cb = CELLget(b);
    const int32_t pa = ca ? ca->priority : 0, pb = cb ? cb->priority : 0;
    // The cell number settles ties, which the sort needs because a Shell sort does not keep equal
    // elements in order.
    return pa != pb ? pa < pb : a < b;
}

void FRMsortDrawList() {
    if (NoDraw) return;
    const int32_t n = DrawList.count;
    int32_t* v = DrawList.cells;
    // Shell sort with gaps 1, 4, 13 and so on: for 30 cells the gap grows to 13, then passes run
    // at 13, 4 and 1. Below 6 cells it is a plain insertion sort.
    int32_t gap = 1;
    while (n / 3 > 1 && gap < n / 3) gap = 3 * gap + 1;
    for (; gap >= 1; gap /= 3) {
        for (int32_t i = gap; i < n; i++) {
            const int32_t x = v[i];
            int32_t j = i;
            for (; j >= gap && drawsBefore(x, v[j - gap]); j -= gap) v[j] = v[j - gap];
            v[j] = x;
        }
    }
}

// A listed cell (the list holds only existing cells until the scripts run again).
static CellRec* listed(int32_t k) { return CELLget(DrawList.cells[k]); }

void FRMdrawByType(uint32_t modeMask) {
    for (int32_t k = 0; k < DrawList.count; k++) {
        const CellRec* c = listed(k);
        if (!c) continue;
        const int32_t m = c->overlayMode;
        // Bit m of modeMask selects overlay mode m; the range test keeps the shift valid. With
        // overlays off, mode 2 cells are drawn whatever the mask.
        if ((m >= 0 && m < 32 && (modeMask >> m) & 1) || (m == 2 && OverlaysOff))
            FRMdrawCell(c->dstSurface, DrawList.cells[k], nullptr);
    }
}

int32_t FRMdrawBase() {
    if (NoDraw) return 0;
    if (DrawList.count - DrawList.overlayCount > 0) {
        FRMdrawByType(1);
        return 1;
    }
    return 0;
}

// Takes the page's background under an overlay sprite into the save-under cell's buffer.
static void captureUnder(int32_t cell) {
    CellRec* c = CellTable[cell];
    // The cell is rewritten for one draw as a plain copy from page to buffer, then restored whole.
    // With posX 100 and originX 20 the copy starts at page x 80. The target is the surface the
    // cell normally draws from, so drawing it later puts the background back.
    const CellRec keep = *c;
    c->srcSurface = kSurfacePage;
    c->srcX = WRAPsub(keep.posX, keep.originX);
    c->srcY = WRAPsub(keep.posY, keep.originY);
    c->originX = c->originY = 0;
    c->posX = keep.srcX;
    c->posY = keep.srcY;
    c->scaleX = c->scaleY = 1.0f;
    c->opacity = 255;
    c->blendMode = 0;
    c->tone = 255;
    c->toneColour = 0;
    c->colourKey = 0xFFFFFF;
    c->shown = 1;
    c->dirty = 1;
    // Clipped to the buffer, not to the cell's page clip (the original applied the
    // page clip to buffer coordinates).
    FRMdrawCellInBounds(keep.srcSurface, cell);
    *c = keep;
}

// The order matters: old backgrounds go back first, then new ones are taken at the sprites'
// present places, then the sprites are drawn. Taking before restoring would store the old sprite
// as background. With force the restoring is skipped, and every shown sprite is captured and drawn
// again.
int32_t FRMdrawOverlayCells(int32_t force) {
    if (NoDraw || OverlaysOff) return 0;
    if (ForceRedraw) force = 1;
    int32_t drew = 0;
    if (force == 0) {
        for (int32_t k = 0; k < DrawList.count; k++) {
            const CellRec* c = listed(k);
            if (c && c->overlayMode == 2 && c->dirty) drew = 1;
        }
        for (int32_t k = 0; k < DrawList.count; k++) {
            const CellRec* c = listed(k);
            if (!c || c->overlayMode != 3) continue;
            // With 0/1 values this holds when dirty and shown are equal: 1 and 1 give 0 ^ 1 = 1,
            // while a clean shown cell gives 1 ^ 1 = 0. The position is still the one used for the
            // last capture, as the parent's is copied further down.
            if (drew || (((c->dirty == 0) ? 1 : 0) ^ c->shown) != 0) {
                FRMdrawCell(c->dstSurface, DrawList.cells[k], nullptr);
                FRMaddDirtyRect(LastDrawRect);
                drew = 1;
            }
        }
    } else {
        drew = 1;
    }
    for (int32_t k = 0; k < DrawList.count; k++) {
        CellRec* c = listed(k);
        if (!c || c->overlayMode != 3) continue;
        const CellRec* parent = CELLget(c->overlayParent);
        if (!parent || parent == c) continue;
        c->posX = parent->posX;
        c->posY = parent->posY;
        // Reads the cell's previous shown value, so it must precede the next assignment; a sprite
        // that has just appeared is captured even if its parent is clean.
        c->dirty = (c->shown == 0 || parent->dirty) ? 1 : 0;
        c->shown = parent->shown;
        if (parent->shown && (c->dirty || ForceRedraw || force)) captureUnder(DrawList.cells[k]);
    }
    for (int32_t k = 0; k < DrawList.count; k++) {
        const CellRec* c = listed(k);
        if (!c || c->overlayMode != 2) continue;
        // Once anything was restored or drawn, clean sprites are drawn too, since their pixels may
        // have been covered.
        if (c->shown && (c->dirty || drew)) {
            FRMdrawCell(c->dstSurface, DrawList.cells[k], nullptr);
            FRMaddDirtyRect(LastDrawRect);
            drew = 1;
        }
    }
    return drew;
}

// Page rectangle of a sprite of set `set` shown at (x, y) with its current frame.
static Rectangle spritePlace(int32_t set, int32_t x, int32_t y) {
    // The mask wraps the frame number, which requires kCursorFrames to be a power of two.
    const CursorFrame& f = CursorFrames[set][CursorSlots[set].frame & (kCursorFrames - 1)];
    const int32_t l = WRAPsub(x, f.hotX), t = WRAPsub(y, f.hotY);
    return Rectangle{l, t, WRAPadd(l, f.w), WRAPadd(t, f.h)};
}

// Advances a set's animation by the frame's logic ticks. A frame of duration 0 never
// loops (the original spun on the empty sets).
static void animate(int32_t set) {
    CursorSlot& s = CursorSlots[set];
    // Leftover time carries over: 5 stored plus 10 ticks against a duration of 8 moves on one
    // frame and keeps 7.
    s.time += EngineState.requestedTicks;
    for (int guard = 0; guard < 256; guard++) {
        const CursorFrame& f = CursorFrames[set][s.frame & (kCursorFrames - 1)];
        if (f.duration <= 0 || s.time < f.duration) break;
        s.time -= f.duration;
        s.frame = (s.frame + f.next + 1) & (kCursorFrames - 1);
    }
    const CursorFrame& f = CursorFrames[set][s.frame & (kCursorFrames - 1)];
    s.sheetRect = Rectangle{f.x, f.y, f.x + f.w, f.y + f.h};
}

int32_t FRMdrawCursors(int32_t noRestore) {
    if (NoDraw) {
        if (CursorModel.winCursor != 0) INPupdateCursor(0);
        return 0;
    }
    int32_t restored = 0;
    // Restores the sprites of the previous call, using the page and rectangle recorded then. With
    // noRestore set, the saved areas are forgotten without being copied.
    for (CursorSlot& s : CursorSlots) {
        if (noRestore == 0 && s.savedSurface > 0) {
            DXGLblt(s.savedSurface, &s.saveRect, s.pageSurface, &s.pageRect, 0xFFFFFF);
            FRMaddDirtyRect(s.pageRect);
            restored = 1;
        }
        s.savedSurface = 0;
    }
    const bool sheets = DXGLisSurf(kSurfaceSheet) && DXGLisSurf(kSurfaceSheetSave);
    int32_t sets[2], count = 0;
    Rectangle places[2];
    for (const MsgWin& w : MsgWinTable) {
        // Only the first window with waitShown set is considered, so at most one icon and the
        // mouse cursor fill the two-element arrays.
        if (w.waitShown == 0) continue;
        // Only kinds whose set has frames show an icon.
        const int32_t set = w.waitIconKind >= 0 && w.waitIconKind < kCursorSets - 1 ? 1 + w.waitIconKind : -1;
        // The second byte of CursorHide hides the icon; the lowest byte hides the mouse cursor.
        if ((CursorHide & 0xFF00u) == 0 && HiddenState == 0 && sheets && set > 0 && CursorFrames[set][0].duration > 0) {
            places[count] = spritePlace(set, w.waitIconX, w.waitIconY);
            sets[count++] = set;
        }
        break;
    }
    if (CursorModel.winCursor != 0) {
        INPupdateCursor(0);
    } else if ((CursorModel.cursorForced || (CursorModel.mouseShown != 0 && (CursorHide & 0xFFu) == 0 && (HiddenState & 0xFFu) == 0)) &&
               sheets) {
        places[count] = spritePlace(0, MouseState.x, MouseState.y);  // the client position
        sets[count++] = 0;
    }
    // A background put back counts as drawn, so that this frame presents it (the
    // original reported nothing and left the old sprite on the screen).
    if (count == 0) {
        // Requests a full redraw once, when the last sprite has gone; the flag is cleared right
        // after.
        if (SpriteDrawnFlag == 1) ForceRedraw = 1;
        SpriteDrawnFlag = 0;
        return restored;
    }
    const int32_t page = 1004 + (CurrentPage & 1);
    // All backgrounds are saved before any sprite is drawn. Otherwise, where icon and cursor
    // overlap, the second save would contain the first sprite and restoring it would leave a
    // trace.
    for (int32_t i = 0; i < count; i++) {
        animate(sets[i]);
        CursorSlot& s = CursorSlots[sets[i]];
        s.sheetSurface = kSurfaceSheet;
        s.savedSurface = kSurfaceSheetSave;
        // The save surface mirrors the sheet's layout. The sets occupy separate rows there, so
        // their saved areas do not overwrite each other.
        s.saveRect = s.sheetRect;
        s.pageSurface = page;
        s.pageRect = places[i];
        DXGLblt(page, &s.pageRect, kSurfaceSheetSave, &s.saveRect, 0xFFFFFF);
    }
    for (int32_t i = 0; i < count; i++) {
        const CursorSlot& s = CursorSlots[sets[i]];
        DXGLblt(kSurfaceSheet, &s.sheetRect, page, &s.pageRect, 0xFF00FF00u);
        FRMaddDirtyRect(s.pageRect);
    }
    SpriteDrawnFlag = 1;
    return 1;
}

void FRMclearDirty() {
    if (NoDraw) return;
    for (int32_t k = 0; k < DrawList.count; k++) {
        CellRec* c = listed(k);
        // Mode 3 cells are left out because FRMdrawOverlayCells derives their flag from the
        // parent. Under NoDraw the flags stay set, so the changes are drawn later.
        if (c && c->overlayMode != 3) c->dirty = 0;
    }
}
