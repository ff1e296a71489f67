// The warp and row kernels on an 800x600 picture drawn whole, each beside BLTdraw of the
// same cell in the same draw state (the plain copy these kernels reduce to) and memcpy of
// the same bytes: the wave, raster-table, mesh-warp, displacement and blur kernels.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "pairs.h"
#include "effects/axismap.h"
#include "effects/blur.h"
#include "effects/displace.h"
#include "effects/efftable.h"
#include "effects/mesh.h"
#include "effects/meshwarp.h"
#include "effects/raster.h"
#include "effects/rasterdraw.h"
#include "effects/wave.h"
#include "files/fptrig.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/surface.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int32_t kSrc = 1, kDst = 2, kMap = 3;
constexpr int32_t kRaster = 1, kGrid = 2, kBurst = 3;

// Sprite-like source alpha (opaque, clear and soft squares), random colours; a map of
// smooth colour ramps; a raster table of a sine, a swaying grid and a burst table.
void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    BLTselectKernels();
    DXGLcreateSurf(kSrc, W, H, kSurfHeap);
    DXGLcreateSurf(kDst, W, H, kSurfHeap);
    DXGLcreateSurf(kMap, W, H, kSurfHeap);
    std::mt19937 rng(5);
    const uint32_t alpha[3] = {0xFF000000u, 0u, 0x80000000u};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            *DXGLpixel(SurfaceTable[kSrc], x, y) = (rng() & 0xFFFFFFu) | alpha[(x / 48 + y / 48) % 3];
            *DXGLpixel(SurfaceTable[kMap], x, y) = (uint32_t)(x * 255 / W) << 16 | (uint32_t)(y * 255 / H) << 8 |
                                                   (uint32_t)((x + y) & 0xFF);
            *DXGLpixel(SurfaceTable[kDst], x, y) = rng();
        }
    int16_t* t = TBLallocRaster(kRaster, H);
    for (int k = 0; k < H; k++) {
        t[3 * k] = (int16_t)(FIXsin(k * 700) * 12 >> 16);
        t[3 * k + 1] = (int16_t)(FIXsin(k * 300) * 4 >> 16);
        t[3 * k + 2] = (int16_t)(k % 2);
    }
    constexpr int cols = W / 16 + 1, rows = H / 16 + 1;
    uint32_t* g = TBLallocGrid(kGrid, cols, rows);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            g[1 + r * cols + c] = (uint32_t)(uint16_t)(FIXsin(r * 5000) * 9 >> 16) |
                                  (uint32_t)(uint16_t)(FIXsin(c * 4000) * 7 >> 16) << 16;
    TBLbuildBurstMap(kBurst, 3, 4, 3, 2);
}

// The drawn states: 0 a plain copy, 1 source alpha, 2 alpha blend at opacity 160, toned.
CellRec stateOf(int64_t s) {
    CellRec c{};
    CELLsetDefaults(&c);
    c.srcSurface = kSrc;
    c.srcW = W;
    c.srcH = H;
    if (s >= 1) c.drawFlags = 0x10001;
    if (s == 2) {
        c.blendMode = 1;
        c.opacity = 160;
        c.tone = 180;
    }
    return c;
}

void setRate(benchmark::State& st) {
    st.counters["pixels/s"] = benchmark::Counter((double)W * H * (double)st.iterations(), benchmark::Counter::kIsRate);
}

// Runs the kernel over the whole page in the draw state given by range(0).
void run(benchmark::State& st, BLTkernel k, const int32_t* prm, int32_t extSurface = 0) {
    setUp();
    CellRec c = stateOf(st.range(0));
    const Rectangle r{0, 0, W, H};
    const int32_t zero[4] = {}, add[4] = {12, 6, 3, 0};
    BLTcurDraw = &c;
    for (auto _ : st) {
        k(kDst, &r, &r, zero, kSrc, &r, &r, zero, extSurface, 0, 0, prm, add, 0, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
    BLTcurDraw = nullptr;
    setRate(st);
}

const int32_t kWavePrm[6] = {10, 0, 900, 4, 16384, 1300};
const int32_t kRasterPrm[6] = {kRaster, 0, -32768, 32767, 0, 0};
const int32_t kMeshPrm[7] = {kGrid, 0, 0, W / 16, H / 16, 0, 0};
const int32_t kDisplacePrm[7] = {kBurst, 3, 4, 3, 0, 0, 0};
const int32_t kBlurBoth[3] = {0, 1960, 1850}, kBlurOne[3] = {0, 1960, 0};

void BM_draw(benchmark::State& st) { run(st, BLTdraw, nullptr); }
void BM_wave(benchmark::State& st) { run(st, BLTwave, kWavePrm); }
void BM_raster(benchmark::State& st) { run(st, BLTrasterTable, kRasterPrm); }
void BM_meshWarp(benchmark::State& st) { run(st, BLTmeshWarp, kMeshPrm); }
void BM_displace(benchmark::State& st) { run(st, BLTdisplace, kDisplacePrm, kMap); }
void BM_blurBoth(benchmark::State& st) { run(st, BLTblur, kBlurBoth); }
void BM_blurOne(benchmark::State& st) { run(st, BLTblur, kBlurOne); }
void BM_memcpy(benchmark::State& st) {
    setUp();
    for (auto _ : st) {
        std::memcpy(SurfaceTable[kDst]->pixels, SurfaceTable[kSrc]->pixels, (size_t)W * H * 4);
        benchmark::ClobberMemory();
    }
    setRate(st);
}
#define STATES ArgName("state")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_draw)->STATES;
BENCHMARK(BM_wave)->STATES;
BENCHMARK(BM_raster)->STATES;
BENCHMARK(BM_meshWarp)->STATES;
BENCHMARK(BM_displace)->STATES;
BENCHMARK(BM_blurBoth)->STATES;
BENCHMARK(BM_blurOne)->STATES;
#undef STATES
BENCHMARK(BM_memcpy)->Unit(benchmark::kMicrosecond);

std::vector<BenchPair> pairs() {
    std::vector<BenchPair> p;
    for (const char* k : {"wave", "raster", "meshWarp", "displace", "blurBoth", "blurOne"})
        for (int s = 0; s < 3; s++) {
            const std::string e = std::string("BM_") + k + "/state:" + std::to_string(s);
            const std::string d = "BM_draw/state:" + std::to_string(s);
            p.push_back({std::string(k) + " state " + std::to_string(s) + " / BLTdraw", e, d});
            p.push_back({std::string(k) + " state " + std::to_string(s) + " / memcpy", e, "BM_memcpy"});
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) { return BENCHmain(argc, argv, pairs()); }
