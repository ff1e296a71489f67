// Two small extended kernels: BLTfill fills a rectangle with one colour through its own
// alpha; BLThalve shrinks the source to half size, each pixel the average of a 2 x 2
// block, so that text drawn at double size is shown smoothed.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

constexpr int32_t kExtDrawFill = 0;
constexpr int32_t kExtDrawHalve = 17;
// A cell's extMode holds the extended draw mode + 1: the halving kernel's cells hold 18.
constexpr int32_t kExtModeHalve = kExtDrawHalve + 1;

int32_t BLTfill(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
// While SmoothOff is set, the top-left quarter of the source rectangle is drawn unscaled
// through BLTdraw instead.
int32_t BLThalve(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                 int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                 int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                 const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);

extern int32_t SmoothOff;         // 1: the drawing in effect is single size (no halving)
extern int32_t SmoothOffSetting;  // 1 when the smoothing option is off
