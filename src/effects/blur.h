// The recursive blur kernel (extended mode 23): the source rectangle drawn unscaled, each
// row smeared by first-order recursive filters, left to right, right to left or both
// averaged, before the finish. Slots 2 and 3 hold the two decays in 1/2048; a decay of 0
// or less switches its filter off, and with both off the cell is drawn plainly, unkeyed.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawBlur = 23;
// Decays above it would weigh the new sample negatively; they are taken as this one.
constexpr int32_t kBlurMaxDecay = 2047;

// How far a filter of the decay looks ahead in the two-filter mode: the steps in which
// (decay / 2048)^n falls to two thirds, halved (0 for decays of 0 or less).
int32_t BLTblurLag(int32_t decay);

int32_t BLTblur(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
