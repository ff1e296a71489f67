/*
 * Turns one draw command into many ordinary blits: copies of a cell at places listed in a table,
 * or a number spelled with glyphs from a horizontal strip. Both drawing functions take the origin
 * and source size from the shared BLTcurDraw, so it must be set before they run; without it they
 * return 0, while a draw with nothing to show still returns 1. Each piece gets its own rectangles
 * and goes to BLTdraw at scale 1, otherwise to BLTdrawScaled. For a number, BLTnumberGlyphs first
 * lists the glyphs from right to left, and BLTnumber walks that list backwards.
 */
#include "effects/multidraw.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "base/checked.h"
#include "effects/efftable.h"
#include "graphics/blt.h"

namespace {
bool unscaled(float sx, float sy) { return sx == 1.0f && sy == 1.0f; }

// Appends to the glyph list while it has room (mended: the original's 20 entries could
// be overrun by a glyph count above 19 with a pad glyph).
struct GlyphList {
    // Borrowed from the caller, who must provide room for kNumberMaxGlyphs entries.
    int32_t* g;
    int32_t n = 0;
    // A negative glyph means none, so optional glyphs can be passed in unchecked.
    void add(int32_t glyph) {
        if (glyph >= 0 && n < kNumberMaxGlyphs) g[n++] = glyph;
    }
    // The count is the list length to reach, not the number of pads; a list already that long is
    // left alone.
    void padTo(int64_t count, int32_t pad) {
        while (pad >= 0 && n < count && n < kNumberMaxGlyphs) g[n++] = pad;
    }
};
}  // namespace

int32_t BLTmultiDraw(int32_t dstSurface, const Rectangle*, const Rectangle* clipRect,
                     const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                     const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                     int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                     uint32_t colourKey) {
    const CellRec* cell = BLTcurDraw;
    if (!cell) return 0;
    if (!DXGLsurf(srcSurface)) return 0;
    if (!extParams) return 1;
    // Only the records that lie inside the table are read (the original read on past it).
    const int32_t slot = extParams[0];
    const int64_t first = extParams[1], records = TBLcount(slot, kPlacementBytes);
    // A negative first index uses up part of the count: first -2 with count 5 draws records 0 to
    // 2. The sums are 64-bit, so they cannot wrap.
    const int64_t from = std::max<int64_t>(first, 0), to = std::min<int64_t>(first + extParams[2], records);
    for (int64_t k = from; k < to; k++) {
        PlacementRec r;
        std::memcpy(&r, TBLat(slot, k * kPlacementBytes, kPlacementBytes), sizeof r);
        if (r.shown < 0) continue;
        // Records whose position or scale is not a finite number are skipped.
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.scaleX) || !std::isfinite(r.scaleY))
            continue;
        // Positions are cut toward zero to multiples of 1/65536 before any further arithmetic.
        const double px = F2Itrunc((double)r.x * 65536.0) / 65536.0, py = F2Itrunc((double)r.y * 65536.0) / 65536.0;
        Rectangle d;
        if (unscaled(r.scaleX, r.scaleY)) {
            d.left = WRAPsub(F2Itrunc(px), cell->originX);
            d.top = WRAPsub(F2Itrunc(py), cell->originY);
            d.right = WRAPadd(d.left, cell->srcW);
            d.bottom = WRAPadd(d.top, cell->srcH);
            BLTdraw(dstSurface, &d, clipRect, dstWeights, srcSurface, srcRect, srcBounds, srcWeights, extSurface,
                    reserved10, reserved11, extParams, toneAdd, reserved14, colourKey);
        } else {
            // The origin scales with the record, and the size is truncated apart from the
            // position: at x 10.5, origin 4, width 15 and scale 0.5, left is 8 and right 15.
            d.left = F2Itrunc(px - cell->originX * (double)r.scaleX);
            d.top = F2Itrunc(py - cell->originY * (double)r.scaleY);
            d.right = WRAPadd(d.left, F2Itrunc(cell->srcW * (double)r.scaleX));
            d.bottom = WRAPadd(d.top, F2Itrunc(cell->srcH * (double)r.scaleY));
            BLTdrawScaled(dstSurface, &d, clipRect, dstWeights, srcSurface, srcRect, srcBounds, srcWeights,
                          extSurface, reserved10, reserved11, extParams, toneAdd, reserved14, colourKey);
        }
    }
    return 1;
}

int32_t BLTnumberGlyphs(const int32_t* p, int32_t out[kNumberMaxGlyphs]) {
    const int32_t count = p[0], signMode = p[1], signPlace = p[2], pad = p[4];
    const int64_t v = p[6];
    // The magnitude in 64 bits, so that -2147483648 shows all its digits.
    uint64_t magnitude = (uint64_t)(v < 0 ? -v : v);
    int32_t sign = 0;  // glyph 10 minus, 11 plus, 0 none
    // Mode -1 hides the minus; mode 1 puts a plus on positive values only, mode 2 on zero too.
    if (v < 0) sign = signMode == -1 ? 0 : 10;
    else if ((signMode == 1 && v != 0) || signMode == 2) sign = 11;
    GlyphList list{out};
    list.add(p[10]);
    list.add(p[9]);
    // Lowest digit first; the loop body runs before its test, so zero still yields one digit.
    do {
        list.add((int32_t)(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    list.add(p[8]);
    if (sign && signPlace == 0) list.add(sign);
    // Place 1 keeps one position free so the sign ends up left of the padding: -42 with count 5
    // and pad glyph 0 reads -0042, but 00-42 with place 0. Any other place drops the sign.
    if (sign && signPlace == 1) {
        list.padTo((int64_t)count - 1, pad);
        list.add(sign);
    } else {
        list.padTo(count, pad);
    }
    list.add(p[7]);
    if (count <= 0) return 0;
    // The cut falls on the left end: 1234 with count 3 shows 234. With a pad glyph the list is
    // already full, so p[7] never shows.
    return std::min(list.n, count);
}

int32_t BLTnumber(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                  int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                  int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                  const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey) {
    const CellRec* cell = BLTcurDraw;
    if (!cell) return 0;
    if (!extParams || !dstRect || !srcRect) return 1;
    int32_t glyphs[kNumberMaxGlyphs];
    const int32_t n = BLTnumberGlyphs(extParams, glyphs);
    const int32_t alignment = extParams[3], advance = extParams[5];
    // Offset of the leftmost glyph. For 3 glyphs with advance 10 the offsets run 0, 10, 20 for
    // alignment -1, then -10, 0, 10 for 1, and -20, -10, 0 for other values.
    float f = alignment == -1 ? 0.0f
              : alignment == 1 ? -((float)(n - 1) * (float)advance * 0.5f)
                               : (float)(1 - n) * (float)advance;
    const float scX = cell->scaleX, scY = cell->scaleY;
    const bool plain = unscaled(scX, scY);
    const int32_t w = cell->srcW, x = cell->posX;
    for (int32_t e = n - 1; e >= 0; e--) {
        const int32_t g = glyphs[e];
        const int32_t gsx = WRAPadd(cell->srcX, WRAPmul(g, w));
        const int32_t gox = WRAPsub(cell->originX, F2Itrunc(f));
        Rectangle s{gsx, srcRect->top, WRAPadd(gsx, w), srcRect->bottom};
        // A negative scale mirrors through the source, whose edges run backwards: a glyph at 32,
        // 16 wide, gets left 47 and right 31.
        if (scX < 0) {
            s.left = WRAPsub(WRAPadd(gsx, w), 1);
            s.right = WRAPsub(s.left, w);
        }
        Rectangle d{0, dstRect->top, 0, dstRect->bottom};
        if (plain) {
            d.left = WRAPsub(x, gox);
            d.right = WRAPadd(d.left, w);
        } else if (scX >= 0) {
            d.left = WRAPsub(x, F2Itrunc((double)gox * scX));
            d.right = WRAPadd(d.left, F2Itrunc((double)w * scX));
        } else {
            // The destination edges stay in ascending order: x 100, width 16, gox 0 and scale -1
            // give 83 to 99. As f grows the glyphs move left, so the whole number is mirrored.
            d.left = WRAPsub(WRAPadd(x, F2Itrunc((double)WRAPsub(w, gox) * scX)), 1);
            d.right = WRAPsub(d.left, F2Itrunc((double)w * scX));
        }
        // A glyph partly off the strip is clipped to the source by the general kernels.
        if (plain)
            BLTdraw(dstSurface, &d, clipRect, dstWeights, srcSurface, &s, srcBounds, srcWeights, extSurface,
                    reserved10, reserved11, extParams, toneAdd, reserved14, colourKey);
        else
            BLTdrawScaled(dstSurface, &d, clipRect, dstWeights, srcSurface, &s, srcBounds, srcWeights, extSurface,
                          reserved10, reserved11, extParams, toneAdd, reserved14, colourKey);
        // The advance is in unscaled pixels; it reaches the scaled branches through gox, which
        // they multiply by the scale.
        f += (float)advance;
    }
    return 1;
}
