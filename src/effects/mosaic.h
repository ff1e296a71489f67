// The mosaic kernel (extended mode 20): the cell's area is covered with a grid of tiles,
// each filled with one raw colour drawn at random from a sampling window around the
// tile's centre, read from the destination itself (what lies under the cell) or from
// another surface. No part of the per-pixel finish applies.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawMosaic = 20;
constexpr int32_t kMosaicCandidates = 256;  // samples one tile chooses from
// Bounds added for hostile parameters: the positions one tile's window reads, the
// positions one call reads (tiles past it stay as they are), and the tiles one call
// handles; each far above an 800 x 600 page of 1-pixel tiles.
constexpr int32_t kMosaicMaxReads = 65536;
constexpr int64_t kMosaicMaxCallReads = int64_t{1} << 24;
constexpr int64_t kMosaicMaxTiles = int64_t{1} << 22;

// Slot 0: the sample surface; slots 1-12: grid offset x, y, tile width, height, the
// outside rule, the excluded colour, window x, y, width, height, step x, y. The cell's
// position and source rectangle come from the cell being drawn.
int32_t BLTmosaic(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                  int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                  int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                  const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
