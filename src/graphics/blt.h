// The kernel shape, the 80-slot kernel table and the two general kernels: BLTdraw
// copies a source rectangle one to one, BLTdrawScaled stretches (and mirrors) it with
// nearest-sample stepping. Both finish every pixel with the per-pixel finish.
#pragma once
#include <cstdint>
#include "graphics/cell.h"
#include "graphics/finish.h"

// Fifteen 32-bit arguments (numbers 10, 11 and 14 are always 0).
using BLTkernel = int32_t (*)(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                              const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                              const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface,
                              int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                              const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);

constexpr int32_t kKernelSlots = 80;
constexpr int32_t kKernelExtBase = 32;   // slot of extended draw mode 0
extern BLTkernel BLTkernelsMMX[kKernelSlots];
extern const BLTkernel* BLTkernelTable;
// The kernel in a slot of the table in use; a slot outside 0-79 gives BLTdraw.
BLTkernel BLTkernelAt(int32_t slot);

// Picks the SIMD level of the kernels once at start-up; returns the level (0 scalar,
// 1 SSE2, 2 AVX2).
int32_t BLTselectKernels();

// The draw state a kernel reads (drawFlags bit 1, opacity, tone, blendMode); null reads
// as the default draw state.
extern CellRec* BLTcurDraw;
extern CellRec BLTdefaultDraw;
void BLTresetDefaultDraw();  // flags 0x10003, tone 255, opacity 255, blend 0, tone colour 0
void BLTfinishFromDraw(BLTfinish* f, const CellRec* draw, const int32_t* toneAdd, uint32_t colourKey);

// A step of num/den source units per destination unit in 16.16 fixed point.
struct BLTstep {
    int32_t sign;   // 1 or -1
    int32_t step;   // integer step, signed
    int32_t frac;   // 1/65536 units, never negative
    int32_t acc;
};
void BLTstepInit(BLTstep* step, int32_t num, int32_t den);

// The frame of BLTdraw, shared by the kernels that walk like it: the destination takes
// the source's size at its left and top; both are clipped to the source bounds, the
// clip rectangle and both pixel stores, each edge moved with its partner. True when
// pixels are to be drawn; otherwise *result is what the kernel returns (1 clipped away,
// 0 a surface missing).
struct BLTframeRec {
    Rect64 src, dst;
    DXGLSurface *ss, *ds;
};
bool BLTframe(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, int32_t srcSurface,
              const Rectangle* srcRect, const Rectangle* srcBounds, BLTframeRec* out, int32_t* result);

int32_t BLTdraw(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect, const int32_t* dstWeights,
                int32_t srcSurface, const Rectangle* srcRect, const Rectangle* srcBounds, const int32_t* srcWeights,
                int32_t extSurface, int32_t reserved10, int32_t reserved11, const int32_t* extParams,
                const int32_t* toneAdd, int32_t reserved14, uint32_t colourKey);
int32_t BLTdrawScaled(int32_t dstSurface, const Rectangle* dstRect, const Rectangle* clipRect,
                      const int32_t* dstWeights, int32_t srcSurface, const Rectangle* srcRect,
                      const Rectangle* srcBounds, const int32_t* srcWeights, int32_t extSurface, int32_t reserved10,
                      int32_t reserved11, const int32_t* extParams, const int32_t* toneAdd, int32_t reserved14,
                      uint32_t colourKey);
