// The mask kernel: a cell's source drawn through a third surface, the mask, whose blue,
// green and red bytes, weighted, give each source pixel an opacity. The popup command
// menus and the event map draw their masked cells with it.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

constexpr int32_t kExtDrawMaskAlpha = 2;

// Mask value of one mask pixel under the weights wB, wG, wR, wC (each the low 16 bits of
// its slot, signed): every product and every partial sum held to 16 signed bits, the
// sum then clamped to 0..255.
int32_t BLTmaskValue(uint32_t maskPixel, const int16_t weights[4]);

// Kernel form. extSurface (slot 0) is the mask surface; extParams points at slots 1-4,
// the weights. The mask is read at the source pixel's own coordinates; source pixels
// whose mask pixel lies outside the mask surface are not drawn. Returns 0 when the
// source, destination or mask surface is missing, else 1.
int32_t BLTmaskAlpha(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                     int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                     const int32_t* srcWeights, int32_t extSurface, int32_t reserved10, int32_t reserved11,
                     const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
