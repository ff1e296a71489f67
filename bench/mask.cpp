// The mask kernel on 800x600 pixels (the popup menus' masked cells), beside pixman's
// OVER through an a8 mask of the same pixels timed in the same run: "ratio" is the
// kernel's time over pixman's; "x_BLTdraw" is BLTdraw's time for the same pixels over
// the kernel's.
#include "effects/mask.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <random>
#include <vector>

#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/surface.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int32_t kSrc = 1, kDst = 2, kMask = 3;

uint32_t* pixelsOf(int32_t n) { return (uint32_t*)SurfaceTable[n]->pixels; }

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    BLTselectKernels();
    for (int32_t n : {kSrc, kDst, kMask}) DXGLcreateSurf(n, W, H, kSurfHeap);
    std::mt19937 rng(11);
    for (int i = 0; i < W * H; i++) {
        pixelsOf(kSrc)[i] = rng() | 0xFF000000u;
        pixelsOf(kDst)[i] = rng();
        pixelsOf(kMask)[i] = rng() & 0xFF;  // the blue byte is the opacity
    }
}

double pixmanSeconds(int64_t iterations) {
    std::vector<uint8_t> a8((size_t)W * H);
    for (int i = 0; i < W * H; i++) a8[i] = (uint8_t)pixelsOf(kMask)[i];
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, pixelsOf(kSrc), W * 4);
    pixman_image_t* msk = pixman_image_create_bits(PIXMAN_a8, W, H, (uint32_t*)a8.data(), W);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, pixelsOf(kDst), W * 4);
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iterations; i++) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pixman_image_unref(src);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
    return s;
}

// BLTdraw of the same pixels in the same draw state, timed the same way.
double drawSeconds(int64_t iterations) {
    const int32_t zero[4] = {};
    const Rectangle r{0, 0, W, H};
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iterations; i++) {
        BLTdraw(kDst, &r, &r, zero, kSrc, &r, &r, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFFu);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// args: constant opacity (1) or source alpha (0)
void BM_maskAlpha(benchmark::State& st) {
    setUp();
    CellRec c{};
    CELLsetDefaults(&c);
    c.drawFlags = st.range(0) ? 0x10003 : 0x10001;
    const int32_t weights[4] = {1, 0, 0, 0};
    const Rectangle r{0, 0, W, H};
    BLTcurDraw = &c;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        BLTmaskAlpha(kDst, &r, &r, nullptr, kSrc, &r, &r, nullptr, kMask, 0, 0, weights, nullptr, 0, 0xFFFFFFu);
        benchmark::ClobberMemory();
    }
    const double mine = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    st.counters["x_BLTdraw"] = drawSeconds((int64_t)st.iterations()) / mine;  // above 1: faster than BLTdraw
    BLTcurDraw = nullptr;
    st.counters["pixels/s"] = benchmark::Counter((double)W * H * (double)st.iterations(), benchmark::Counter::kIsRate);
    st.counters["ratio"] = mine / pixmanSeconds((int64_t)st.iterations());
}
BENCHMARK(BM_maskAlpha)->ArgName("const")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
