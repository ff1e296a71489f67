// The mask kernels beside BLTmaskAlpha (mode 2), on its mask value: BLTmaskRange (mode 34)
// draws only the source pixels whose mask value lies in a range or reaches a threshold,
// each with the common finish; BLTmaskAlphaAt (mode 35) is mode 2 with a mask window of
// its own origin, registered to the given source rectangle's top-left.
#pragma once
#include <cstdint>
#include <cstring>
#include "graphics/surface.h"

constexpr int32_t kExtDrawMaskRange = 34;
constexpr int32_t kExtDrawMaskAlphaAt = 35;

// Slot 0: the mask surface. Slots 1-4: the weights wB, wG, wR, wC (low 16 bits, signed);
// 5 and 6: the range [L, U); 7: the threshold T. A pixel is drawn when L <= m < U or
// m >= T. The mask is read at the source pixel's coordinates; a source pixel without a
// mask pixel under it is not drawn.
int32_t BLTmaskRange(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                     const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                     const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                     int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                     uint32_t colourKey);
// Slot 0: the mask surface. Slots 1-4: the weights; 5 and 6: the mask pixel under the
// given source rectangle's top-left. A source pixel whose mask pixel lies outside the
// mask surface is not drawn.
int32_t BLTmaskAlphaAt(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                       const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                       const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                       int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                       uint32_t colourKey);

// The mask values of n mask pixels under the weights (BLTmaskValue's arithmetic, four
// pixels at a time in 16-bit lanes where the processor has them).
void BLTmaskValues(const uint32_t* mask, const int16_t weights[4], uint8_t* out, int64_t n);

// The row walk of the mask kernels, over source S drawn to destination D (both already
// clipped to every surface): the mask pixel of source pixel (x, y) is (x - ls, y - ts).
// Calls piece(dst, src, maskValues, n) for the pieces of each row, the source copied
// aside when it is the destination's own surface (pieces taken from the end when the
// destination lies to the right, so that none reads pixels an earlier one wrote).
template <class Piece>
void BLTmaskRows(const DXGLSurface* ss, const DXGLSurface* ds, const DXGLSurface* ms, const Rect64& S,
                 const Rect64& D, int64_t ls, int64_t ts, const int16_t w[4], Piece piece) {
    constexpr int64_t kPiece = 512;
    uint8_t mv[kPiece];
    uint32_t tmp[kPiece];
    const int64_t width = S.right - S.left, height = S.bottom - S.top;
    const bool same = ss == ds;
    for (int64_t y = 0; y < height; y++) {
        const uint32_t* sp = DXGLpixel(ss, (int32_t)S.left, (int32_t)(S.top + y));
        const uint32_t* mp = DXGLpixel(ms, (int32_t)(S.left - ls), (int32_t)(S.top + y - ts));
        uint32_t* dp = DXGLpixel(ds, (int32_t)D.left, (int32_t)(D.top + y));
        const bool overlap = same && sp != dp, backward = overlap && dp > sp;
        for (int64_t k = 0; k < width; k += kPiece) {
            const int64_t c = width - k < kPiece ? width - k : kPiece;
            const int64_t i = backward ? width - k - c : k;
            BLTmaskValues(mp + i, w, mv, c);
            const uint32_t* src = sp + i;
            if (overlap) {
                std::memcpy(tmp, src, (size_t)c * 4);
                src = tmp;
            }
            piece(dp + i, src, mv, (int32_t)c);
        }
    }
}
