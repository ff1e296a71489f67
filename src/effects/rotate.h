// The rotation and zoom kernel (extended mode 3): the cell's source rectangle, mapped
// onto the destination rectangle that its position, origin and scale give, turned by an
// angle about a pivot, filled with nearest samples by scanning the turned
// quadrilateral. Every sample gets the common per-pixel finish.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawRotate = 3;

// Parameters: slot 1 the angle (65536 a turn, low 16 bits, clockwise on the page),
// slots 2 and 3 the pivot in source pixels from the source rectangle's left and top.
int32_t BLTrotate(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                  int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                  int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                  const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
