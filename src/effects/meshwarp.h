// The mesh-warp kernel (extended mode 21): the destination is cut into 16 x 16 cells whose
// corner nodes each say, by a displacement read from a mesh grid, where in the source
// they sample; inside a cell the source position is stepped between the corners and
// each pixel takes the nearest source pixel, through the finish. Slots: 1 the grid's
// table slot, 2-3 the node column and row at the grid origin, 4-5 the cells across and
// down, 6-7 added to the cell's source x and y.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawMeshWarp = 21;
constexpr int32_t kMeshWarpMaxCells = 255;  // cells across one draw

// The k-th of the 16 steps from a to a + d (k = 0-16): the offset truncated toward zero.
inline int64_t BLTmeshStep(int64_t d, int64_t k) { return d < 0 ? -((-d * k) >> 4) : (d * k) >> 4; }

int32_t BLTmeshWarp(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                    int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                    const int32_t* srcWeights, int32_t extSurface, int32_t reserved10, int32_t reserved11,
                    const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
