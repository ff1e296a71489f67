// The mask kernels beside BLTmaskAlpha (mode 2), on its mask value: BLTmaskRange (mode 34)
// draws only the source pixels whose mask value lies in a range or reaches a threshold,
// each with the common finish; BLTmaskAlphaAt (mode 35) is mode 2 with a mask window of
// its own origin, registered to the given source rectangle's top-left.
#pragma once
#include <cstdint>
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
