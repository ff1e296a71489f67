// The displacement kernel (extended mode 18): every pixel of the source rectangle is
// moved by a record of an effect table and laid down there with the record's weight.
// The record is chosen by the pixel of a map surface at the same place, its blue, green
// and red cut down to a few bits each. Slot 0: the map surface; 1: the table's slot;
// 2-4: the blue, green and red bits kept; 5-7: biases added to the map's channels.
// Records are 8 bytes: three unused, alpha (0 = not drawn), dx and dy (signed 16-bit).
#pragma once
#include <cstdint>
#include "graphics/surface.h"

constexpr int32_t kExtDrawDisplace = 18;
constexpr int32_t kDisplaceRecordBytes = 8;

// The record index of a map pixel with the bits kept and the biases (low 16 bits of
// each, signed) as the kernel forms it.
uint32_t BLTdisplaceIndex(uint32_t mapPixel, const int32_t bits[3], const int32_t bias[3]);

int32_t BLTdisplace(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                    int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds,
                    const int32_t* srcWeights, int32_t extSurface, int32_t reserved10, int32_t reserved11,
                    const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
