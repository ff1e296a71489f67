/*
 * Carries out script commands that draw at once, blank or shift the screen, and set the redraw and
 * overlay switches. The commands take their arguments from the token; those that ask VMreplayGuard
 * do so after that, so the arguments are taken even when the guard stops them. Two commands hand
 * over to helpers: MChkChr to DSPcellPixelAtMouse, and PartsBuilt to DSPpartsBuilt, which uses
 * slotRuns and visibleSlots to walk just the tiles that can be seen.
 */
#include "graphics/dispcmd.h"
#include "input/buttons.h"
#include "graphics/page.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "script/modeflags.h"
#include "script/vmstack.h"

namespace {
// Of count slots at start, start + step, ..., the first and the end index of those
// that overlap [0, limit). The frame's slot counts come from scripts; only the visible
// ones are walked.
void visibleSlots(int64_t start, int64_t step, int64_t count, int64_t limit, int64_t* first, int64_t* end) {
    // step must be positive. With start -100, step 32, count 40 and limit 800, first is 100 / 32 =
    // 3 (slot 3 begins at -4) and end is 931 / 32 = 29 (slot 28 begins at 796). When nothing
    // overlaps, first is pulled down to end and the range is empty.
    int64_t f = 0, e = count;
    if (start + step <= 0) f = (-start) / step;  // slots wholly left of (above) 0
    if (start >= limit) e = 0;
    else if (start + count * step > limit) e = (limit - start + step - 1) / step;
    *first = f < e ? f : e;
    *end = e;
}

// Slot s of n (n = count + 3) has kind 0, 1, 2 or 3: first, second, middle, last.
struct SlotRun {
    int32_t kind;
    int64_t count;
};
// A middle of 5 gives runs of 1, 1, 5 and 1 slots. Negative values shorten the frame: -1 leaves
// the first and second slot, -2 the first alone, and -3 none.
int32_t slotRuns(int64_t middle, SlotRun runs[4]) {
    const int64_t n = middle + 3;
    int32_t k = 0;
    if (n >= 1) runs[k++] = {0, 1};
    if (n >= 2) runs[k++] = {1, 1};
    if (middle > 0) runs[k++] = {2, middle};
    if (n >= 3) runs[k++] = {3, 1};
    return k;
}
}  // namespace

uint32_t DSPcellPixelAtMouse(int32_t cell) {
    const CellRec* c = cell < kCellCount ? CELLget(cell) : nullptr;
    if (!c) return 0;
    const DXGLSurface* s = DXGLsurf(c->srcSurface);
    if (!s || !s->pixels) return 0;
    const int64_t mx = InputState.cursorX, my = InputState.cursorY;  // the tick's pointer
    if (mx < 0 || mx >= 800 || my < 0 || my >= 600) return 0;
    // a and b are the scaled distances from the cell's position back to its left and right edge.
    // With originX 10, srcW 40, scaleX 2 and posX 100 they are 20 and -60, so the cell covers 80
    // to 159, and a pointer at 130 maps to source column 25. A zero scale makes that range empty,
    // so the divisions below are not reached.
    const int64_t a = F2Itrunc((double)c->originX * c->scaleX);
    const int64_t b = F2Itrunc(((double)c->originX - c->srcW) * c->scaleX);
    const int64_t cy = F2Itrunc((double)c->originY * c->scaleY);
    const int64_t d = F2Itrunc(((double)c->originY - c->srcH) * c->scaleY);
    if (mx < c->posX - a || mx >= c->posX - b) return 0;
    if (my < c->posY - cy || my >= c->posY - d) return 0;
    const int64_t u = (int64_t)F2Itrunc((double)(mx - c->posX + a) / c->scaleX) + c->srcX;
    const int64_t v = (int64_t)F2Itrunc((double)(my - c->posY + cy) / c->scaleY) + c->srcY;
    // The source rectangle comes from scripts: a pixel outside the surface reads as
    // nothing (the original read past the surface).
    if (u < 0 || v < 0 || u >= s->width || v >= s->height) return 0;
    const uint32_t pixel = *DXGLpixel(s, (int32_t)u, (int32_t)v);
    const bool constant = (c->drawFlags & 2) != 0;
    // The difference is 0 exactly where the pixel equals the key; elsewhere it is non-zero but not
    // the pixel's colour.
    if (c->colourKey != 0xFFFFFFu && constant) return pixel - c->colourKey;
    if (constant) return pixel;
    return (pixel >> 24) ? pixel : 0;
}

void DSPpartsBuilt(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t cw, int32_t ch,
                   uint32_t mask, int32_t cols, int32_t rows) {
    const DXGLSurface* ds = DXGLsurf(DXGLpageAlias(dst));
    if (!ds || !DXGLsurf(DXGLpageAlias(src))) return;
    if (rows <= -3 || cols <= -3 || cw <= 0 || ch <= 0) return;  // empty parts draw nothing
    // Where part p lies in the sheet: the k-th present part at sx + k * cw.
    int64_t partX[16];
    bool present[16];
    int64_t k = 0;
    // Bit 15 of the mask stands for part 0. Absent parts take no room in the sheet: with mask
    // 0xA000, part 0 lies at sx and part 2 at sx + cw.
    for (int32_t p = 0; p < 16; p++) {
        present[p] = (mask >> (15 - p)) & 1;
        partX[p] = (int64_t)sx + k * cw;
        if (present[p]) k++;
    }
    auto draw = [&](int32_t p, int64_t px, int64_t py) {
        if (px <= -cw || py <= -ch || px >= ds->width || py >= ds->height) return;
        if (partX[p] > INT32_MAX - cw) return;
        const Rectangle sr{(int32_t)partX[p], sy, (int32_t)partX[p] + cw, WRAPadd(sy, ch)};
        const Rectangle dr{(int32_t)px, (int32_t)py, (int32_t)px + cw, (int32_t)py + ch};
        DXGLblt(src, &sr, dst, &dr, 0xFFFFFFu);
    };
    SlotRun rowRuns[4], colRuns[4];
    const int32_t nRowRuns = slotRuns(rows, rowRuns), nColRuns = slotRuns(cols, colRuns);
    int64_t py = y;
    for (int32_t ri = 0; ri < nRowRuns; ri++) {
        const int32_t r = rowRuns[ri].kind;
        // A row kind with no parts takes no height, as py is not advanced; an absent part in the
        // loop below likewise takes no width, so later parts close up.
        if (!(present[4 * r] || present[4 * r + 1] || present[4 * r + 2] || present[4 * r + 3])) continue;
        int64_t r0, r1;
        visibleSlots(py, ch, rowRuns[ri].count, ds->height, &r0, &r1);
        for (int64_t rs = r0; rs < r1; rs++) {
            const int64_t rowY = py + rs * ch;
            int64_t px = x;
            for (int32_t ci = 0; ci < nColRuns; ci++) {
                const int32_t p = 4 * r + colRuns[ci].kind;
                if (!present[p]) continue;
                int64_t c0, c1;
                visibleSlots(px, cw, colRuns[ci].count, ds->width, &c0, &c1);
                for (int64_t cs = c0; cs < c1; cs++) draw(p, px + cs * cw, rowY);
                // Advances by the whole run, drawn or not, so that the next kind starts in its
                // right place.
                px += colRuns[ci].count * cw;
            }
        }
        py += rowRuns[ri].count * ch;
    }
}

void Write(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), cell = VMargIntOr(t, -1);
    if (VMreplayGuard() || cell < 0 || cell >= kCellCount) return;
    FRMdrawCell(surf, cell, nullptr);
}

void DispOff(VmToken*) {
    if (VMreplayGuard()) return;
    for (int32_t i = 0; i < kCellCount; i++) {
        if (CellRec* c = CellTable[i]) {
            c->shown = 0;
            c->dirty = 1;
        }
    }
    DXGLfillRect(kSurfacePage, nullptr, 0);
}

void ScreenPos(VmToken* t) {
    int32_t x = VMargIntOr(t), y = VMargIntOr(t);
    if (VMreplayGuard()) return;
    ScreenShakeX = x;
    ScreenShakeY = y;
}

void ScreenClip(VmToken*) {}

void MChkChr(VmToken* t) {
    int32_t var = VMargIntOr(t, -1), cell = VMargIntOr(t, -1);
    if (VMreplayGuard() || var < 0) return;
    // A pixel with its top bit set becomes a negative script value, so the result is to be tested
    // against 0, not for being positive.
    VARset(var, (int32_t)DSPcellPixelAtMouse(cell));
}

void RedrawWait(VmToken*) {
    if (VMreplayGuard()) return;
    // Does not loop here: it sets both status bits each time it runs while no frame has been
    // drawn.
    if (EngineState.frameDrawn == 0) VmStatus |= VS_REPEAT | VS_YIELD;
}

void OvlCtrl(VmToken* t) {
    int32_t on = VMargIntOr(t);
    OverlaysOff = on == 0;
    ForceRedraw = 1;
}

void RedrawAll(VmToken*) { ForceRedraw = 1; }

void ForceNoDraw(VmToken* t) { NoDraw = VMargIntOr(t); }

void PartsBuilt(VmToken* t) {
    int32_t v[11] = {-1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t& a : v) VMargInt(t, &a);
    DSPpartsBuilt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], (uint32_t)v[8], v[9], v[10]);
}
