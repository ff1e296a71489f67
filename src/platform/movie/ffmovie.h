// The FFmpeg movie layer and its picture helpers, inside the platform layer's movie
// folder. This header includes no FFmpeg header.
#pragma once
#include <cstdint>
#include "platform/platform.h"

const PLTmovieBackend* MVffmpegBackend();

// The largest picture a source may have, and the largest window a movie is drawn at
// (a larger window is drawn at this size, cut to the page).
constexpr int kMVmaxVideo = 4096;
constexpr int kMVmaxWindow = 2048;

// Turns planar 4:2:0 pictures of one size into B,G,R,x pictures of another.
struct MVconverter;
MVconverter* MVconverterCreate(int srcW, int srcH, int dstW, int dstH);
void MVconverterFree(MVconverter* c);
void MVconvert(MVconverter* c, const uint8_t* const planes[3], const int strides[3], uint32_t* out);
// Mixes a w x h picture into a dstW x dstH one at (x, y), cut to it, with alpha 0-256.
void MVblend(uint32_t* dst, int dstW, int dstH, const uint32_t* src, int w, int h, int x, int y, int alpha256);
