// The raster-table kernel (extended mode 22): the source rectangle drawn unscaled, one
// row at a time, each row taking a record {shift, offset, key} of a raster table. Slots:
// 1 the table's slot, 2 the record of the block's first row, 3-4 the keys drawn,
// 5-6 the keys whose rows take their record's shift and offset (both ranges inclusive).
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawRaster = 22;

int32_t BLTrasterTable(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                       const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                       const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                       int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                       uint32_t colourKey);
