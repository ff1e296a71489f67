// The wave kernel (extended mode 1): the source rectangle drawn unscaled at the cell's
// place, every row moved sideways by a sine of one phase and taking its pixels from a
// source row moved up or down by a sine of another; both phases step once a row.
// Slots 1-6: horizontal amplitude, start phase, step; vertical amplitude, start phase,
// step (65536 angle units a turn).
// The row frame here is shared with the raster-table kernel, which moves its rows by
// table records instead.
#pragma once
#include <cstdint>
#include <vector>
#include "graphics/finish.h"
#include "graphics/surface.h"

constexpr int32_t kExtDrawWave = 1;

// A W x H block drawn row by row at the destination's left and top: each row shows a
// source row (clamped to the bounds) moved sideways. Only pixels inside the bounds and
// both surfaces are read, only pixels inside the clip and the destination written.
struct BLTrowFrame {
    DXGLSurface *ss, *ds;
    Rect64 bounds, clip;  // bounds within the source surface, clip within the destination
    int64_t srcLeft, srcTop, dstLeft, dstTop, w, h;
    int64_t first, last;  // the row indexes inside the clip: first <= k < last
    BLTfinish f;
    std::vector<uint32_t> bounce;  // a copy of the row read when both surfaces are one
};
// False when there is nothing to draw; *result is then the kernel's result (0 a surface
// missing, 1 otherwise).
bool BLTrowFrameInit(BLTrowFrame* fr, int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                     int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                     const int32_t* toneAdd, uint32_t colourKey, int32_t* result);
// Row k of the block shows source row srcTop + k - t, shifted right by s.
void BLTrowDraw(BLTrowFrame& fr, int64_t k, int64_t s, int64_t t);

int32_t BLTwave(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
