// Two kernels that draw one cell several times in one call through the general kernels,
// so that every copy gets the cell's colour key, tone, opacity and blend:
// - BLTmultiDraw (extended mode 15): one copy per record of a placement table held in
//   an effect-table slot, each at its own position and scale;
// - BLTnumber (extended mode 29): a signed integer shown with a strip of glyphs, the
//   cell's source rectangle being glyph 0 (digits 0-9, 10 minus, 11 plus).
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawMulti = 15;
constexpr int32_t kExtDrawNumber = 29;

// A placement record: 11 words, 44 bytes.
constexpr int32_t kPlacementBytes = 44;
struct PlacementRec {
    int32_t shown;        // negative: skipped
    float x, y;           // destination pixels
    float unused3, unused4;
    float scaleX, scaleY;
    uint32_t unused7[4];
};
static_assert(sizeof(PlacementRec) == kPlacementBytes);

constexpr int32_t kNumberMaxGlyphs = 20;

// Slot 1: the table's slot, 2: the first record, 3: how many.
int32_t BLTmultiDraw(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                     const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                     const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                     int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                     uint32_t colourKey);

// The glyphs of a number, rightmost first (entry 0), as BLTnumber draws them: p holds
// slots 1-11 (glyph count, sign mode, sign place, alignment, pad, advance, value, the
// four extra glyphs). Returns how many, at most kNumberMaxGlyphs.
int32_t BLTnumberGlyphs(const int32_t* p, int32_t out[kNumberMaxGlyphs]);

int32_t BLTnumber(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                  int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                  int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                  const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
