// The thick-line kernels: BLTline (extended mode 6) draws one straight band of a given
// width between two points, its long edges ramped over one pixel, in one colour;
// BLTpolyline (mode 7) turns, scales and places the points of an effect table by the
// cell and draws a band between each two through the line kernel's table slot. Both
// place their lines in destination pixels and are limited only by the clip.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawLine = 6;
constexpr int32_t kExtDrawPolyline = 7;
constexpr uint32_t kPolyPointBytes = 24;    // u32 flags, f32 x, f32 y, 12 bytes not read
constexpr uint32_t kPolySkip = 0x80000000u;  // the record is passed over
constexpr uint32_t kPolyEnd = 1;             // the point ends the polyline

// Parameters: slot 1 the colour (B, G, R, A), 2-5 start and end points, 6 the width,
// 7 and 8 the extensions before the start and after the end (all in pixels).
int32_t BLTline(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
// Parameters: slot 1 the effect table, 2 the first record, 3 the records to read, 4 the
// angle (65536 a turn, about the cell's position), 5 the colour, 6 the width, 7 and 8
// the extensions of every segment.
int32_t BLTpolyline(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                    const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                    const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                    int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                    uint32_t colourKey);
