// Raster tables: n records of three signed 16-bit components (record i at byte 6i), one
// per raster line of an effect, read by the raster-table kernel. RstExAuto fills or
// changes a range of records component by component with generators that add to what
// is there (ramps, square, triangle and sine waves, noise, shuffling, random sine
// wavelets) or rewrite it (scaling, clearing).
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kRasterRecordBytes = 6;
// The most wavelets one call of the wavelet generator draws, far above any real use.
constexpr int32_t kRasterMaxWavelets = 65536;

// A zero-filled table of n records; null (slot empty) for a negative n or no memory.
int16_t* TBLallocRaster(int32_t slot, int32_t n);
// The generators on records first ... last - 1 (only those inside the table are
// written): component k takes the mode byte (modes >> 8k) AND 0xFF.
void TBLrasterAuto(int32_t slot, int32_t modes, int32_t first, int32_t last, int32_t a, int32_t b, int32_t c,
                   int32_t d, int32_t e);

void RstExAlloc(VmToken* t);
void RstExGet(VmToken* t);
void RstExSet(VmToken* t);
void RstExAuto(VmToken* t);
