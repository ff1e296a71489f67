// Drawing one cell into a surface: its rectangles, kernel slot, weights and tone
// addend come from the cell's fields; the kernel is called through the kernel table.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

// Destination rectangle of the latest draw that reached its kernel.
extern Rectangle LastDrawRect;

// A surface a playing movie writes its frames into is locked while a cell draws from it:
// enter gives the movie's slot locked, or -1; leave unlocks the slot enter gave. Filled
// at start-up by the movies; unset, nothing is locked.
struct DrawSourceLock {
    int32_t (*enter)(int32_t surface);
    void (*leave)(int32_t slot);
};
extern DrawSourceLock DRAWsourceLock;

// clip: null for the destination's bounds. Cells that do not exist or whose
// destination surface is missing are skipped.
void FRMdrawCell(int32_t dstSurface, int32_t cell, const Rectangle* clip);
// As FRMdrawCell, clipped to the destination's bounds only, without the cell's clip
// entry (which is in page coordinates): for draws into buffers other than the page.
void FRMdrawCellInBounds(int32_t dstSurface, int32_t cell);

// The arguments a draw hands its kernel; FRMdrawCell fills them and calls the kernel.
struct CellDrawArgs {
    Rectangle clip, src, dst, srcBounds;
    bool haveSrcBounds;
    int32_t srcWeights[4], dstWeights[4], toneAdd[4];
    int32_t kernelIndex;  // 0-15: 1 key, 2 blend, 4 blend or tone, 8 scaled
};
// False when the cell is not drawn at all (hidden, opacity 0, add or subtract amount of
// 0 or less, missing cell or destination).
bool FRMprepareCell(int32_t dstSurface, int32_t cell, const Rectangle* clip, CellDrawArgs* a);
