// The palette-map kernel (extended mode 19): a field of each source pixel's bits, cut
// out by a mask and a shift and moved by an offset, indexes a colour table held in an
// effect-table slot, and the table colour is blended onto the destination with the
// weights the compositor computed for the cell.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawPalette = 19;

// Parameters: slot 1 the table's slot, 2 the entries that may be indexed, 3 the mask,
// 4 the shift (low 5 bits), 5 the offset.
int32_t BLTpalette(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                   int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                   const int32_t* srcWeights, int32_t extSurface, int32_t reserved10, int32_t reserved11,
                   const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
