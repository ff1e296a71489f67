// The effect kernels on 800x600 pixels, each timed beside BLTdraw of the same pixels and
// memcpy of the same bytes in the same loop, so that the ratios hold on a noisy machine:
// the fill, halving, palette map, mosaic, multi-draw, numbers, the colour filter, a mesh
// generator, the rotation kernel, the line kernels and the mask kernels of modes 34 and 35.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include "effects/colfilter.h"
#include "effects/efftable.h"
#include "graphics/fill.h"
#include "effects/line.h"
#include "effects/maskrange.h"
#include "effects/mesh.h"
#include "effects/mosaic.h"
#include "effects/multidraw.h"
#include "effects/palmap.h"
#include "effects/rotate.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/surface.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int32_t kSrc = 1, kDst = 2, kTable = 3;
using Clock = std::chrono::steady_clock;

// The source: random colours under sprite-like alpha (opaque, clear and soft bands);
// the table: 256 random colours.
bool makePages() {
    BLTselectKernels();
    std::mt19937 rng(11);
    DXGLcreateSurf(kSrc, W, H, kSurfHeap);
    DXGLcreateSurf(kDst, W, H, kSurfHeap);
    uint32_t* src = (uint32_t*)SurfaceTable[kSrc]->pixels;
    uint32_t* dst = (uint32_t*)SurfaceTable[kDst]->pixels;
    const uint32_t bands[3] = {0xFF000000u, 0u, 0x80000000u};
    for (int i = 0; i < W * H; i++) {
        src[i] = (rng() & 0x00FFFFFFu) | bands[(i / 48 + i / W / 48) % 3];
        dst[i] = rng();
    }
    uint32_t* t = reinterpret_cast<uint32_t*>(TBLalloc(kTable, 256 * 4));
    for (int i = 0; i < 256; i++) t[i] = rng();
    return true;
}
void setUp() { [[maybe_unused]] static const bool ready = makePages(); }

double seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Times the kernel once per iteration, and beside it BLTdraw of the same number of
// pixels in the kernel's own draw state (a plain copy when it has none) and memcpy of
// the same bytes.
void measure(benchmark::State& st, double pixels, const std::function<void()>& kernel,
             const CellRec* drawState = nullptr) {
    CellRec plain{};
    CELLsetDefaults(&plain);
    if (drawState) plain = *drawState;
    const Rectangle all{0, 0, W, H};
    const int32_t zero[4] = {};
    // The peers cover `pixels` pixels: whole rows of the page, the last one partial.
    const int64_t n = (int64_t)pixels;
    const Rectangle rows{0, 0, W, (int32_t)((n + W - 1) / W)};
    double tk = 0, td = 0, tm = 0;
    for (auto _ : st) {
        const double k = seconds(kernel);
        st.SetIterationTime(k);
        tk += k;
        td += seconds([&] {
            BLTcurDraw = &plain;
            BLTdraw(kDst, &rows, &all, zero, kSrc, &rows, &all, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF);
            BLTcurDraw = nullptr;
        });
        tm += seconds([&] { std::memcpy(SurfaceTable[kDst]->pixels, SurfaceTable[kSrc]->pixels, (size_t)n * 4); });
    }
    const double it = (double)st.iterations();
    st.counters["Mpix/s"] = pixels * it / tk / 1e6;
    st.counters["BLTdraw_Mpix/s"] = pixels * it / td / 1e6;
    st.counters["memcpy_Mpix/s"] = pixels * it / tm / 1e6;
    st.counters["x_BLTdraw"] = td / tk;  // above 1: faster than the plain copy
    st.counters["x_memcpy"] = tm / tk;
}

CellRec cellOf(int32_t srcW, int32_t srcH) {
    CellRec c{};
    CELLsetDefaults(&c);
    c.srcSurface = kSrc;
    c.srcW = srcW;
    c.srcH = srcH;
    return c;
}

// args: blend (0 plain copy of table colours, 1 alpha 160)
void BM_palette(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(W, H);
    c.blendMode = (int32_t)st.range(0);
    c.opacity = c.blendMode ? 160 : 255;
    const int32_t sw[4] = {160, 160, 160, 160}, dw[4] = {95, 95, 95, 95}, plainW[4] = {255, 255, 255, 0};
    const int32_t zero[4] = {}, prm[5] = {kTable, 256, 0xFF00, 8, 0};
    const Rectangle r{0, 0, W, H};
    measure(st, W * H, [&] {
        BLTcurDraw = &c;
        BLTpalette(kDst, &r, &r, c.blendMode ? dw : zero, kSrc, &r, &r, c.blendMode ? sw : plainW, 0, 0, 0, prm, zero,
                   0, 0xFFFFFF);
        BLTcurDraw = nullptr;
    }, &c);
}
BENCHMARK(BM_palette)->ArgName("blend")->Arg(0)->Arg(1)->UseManualTime();

// The kernel over the whole page from the source page in the cell's draw state, with
// the ext surface given, no weights and no key: the compositor's call.
void pageCall(BLTkernel kernel, CellRec& c, const int32_t* prm, int32_t ext = 0) {
    const int32_t zero[4] = {};
    const Rectangle r{0, 0, W, H};
    BLTcurDraw = &c;
    kernel(kDst, &r, &r, zero, kSrc, &r, &r, zero, ext, 0, 0, prm, zero, 0, 0xFFFFFF);
    BLTcurDraw = nullptr;
}

// args: blend (0 the colour's own alpha, 1 alpha at opacity 160, 2 add). The whole page
// filled with a colour of alpha 200; the peer is BLTdraw in the same draw state.
void BM_fill(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(W, H);
    c.blendMode = (int32_t)st.range(0);
    c.opacity = c.blendMode == 1 ? 160 : 255;
    const int32_t prm[1] = {(int32_t)0xC8406080u};
    measure(st, W * H, [&] { pageCall(BLTfill, c, prm); }, &c);
}
BENCHMARK(BM_fill)->ArgName("blend")->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

// A 1600 x 1200 picture with a quarter of its pixels the text key, halved onto the page.
void BM_halve(benchmark::State& st) {
    setUp();
    constexpr int32_t kBig = 7;
    constexpr uint32_t kKey = 0xFF00FF00u;
    [[maybe_unused]] static const bool ready = [] {
        DXGLcreateSurf(kBig, 2 * W, 2 * H, kSurfHeap);
        std::mt19937 rng(17);
        uint32_t* p = (uint32_t*)SurfaceTable[kBig]->pixels;
        for (int i = 0; i < 4 * W * H; i++) p[i] = rng() % 4 ? rng() : kKey;
        return true;
    }();
    CellRec c = cellOf(2 * W, 2 * H);
    const Rectangle s{0, 0, 2 * W, 2 * H}, r{0, 0, W, H};
    measure(st, W * H, [&] {
        BLTcurDraw = &c;
        BLThalve(kDst, &r, &r, nullptr, kBig, &s, &s, nullptr, 0, 0, 0, nullptr, nullptr, 0, kKey);
        BLTcurDraw = nullptr;
    });
}
BENCHMARK(BM_halve)->UseManualTime();

// args: tile size, window side (samples per tile = side * side)
void BM_mosaic(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(W, H);
    const int32_t t = (int32_t)st.range(0), win = (int32_t)st.range(1);
    const int32_t prm[12] = {0, 0, t, t, 1, 0, -win / 2, -win / 2, win, win, 1, 1};
    const Rectangle r{0, 0, W, H};
    measure(st, W * H, [&] {
        BLTcurDraw = &c;
        BLTmosaic(kDst, &r, &r, nullptr, kSrc, &r, &r, nullptr, kSrc, 0, 0, prm, nullptr, 0, 0xFFFFFF);
        BLTcurDraw = nullptr;
    });
}
BENCHMARK(BM_mosaic)->ArgNames({"tile", "window"})->Args({8, 1})->Args({8, 4})->Args({2, 1})->UseManualTime();

// 100 copies of an 80 x 60 picture, unscaled or scaled by 1.5 (x2.25 the pixels).
void BM_multiDraw(benchmark::State& st) {
    setUp();
    const bool scaled = st.range(0) != 0;
    CellRec c = cellOf(80, 60);
    c.drawFlags = 0x10001;
    uint8_t* t = TBLalloc(kTable + 1, kPlacementBytes * 100);
    for (int i = 0; i < 100; i++) {
        PlacementRec p{};
        p.x = (float)(i % 10 * 80);
        p.y = (float)(i / 10 * 60);
        p.scaleX = p.scaleY = scaled ? 1.5f : 1.0f;
        std::memcpy(t + kPlacementBytes * i, &p, sizeof p);
    }
    const int32_t zero[4] = {}, prm[3] = {kTable + 1, 0, 100};
    const Rectangle s{0, 0, 80, 60}, r{0, 0, W, H};
    // Scaled copies overlap past the page: count the pixels inside it.
    measure(st, scaled ? W * H : 100.0 * 80 * 60, [&] {
        BLTcurDraw = &c;
        BLTmultiDraw(kDst, &s, &r, zero, kSrc, &s, &r, zero, 0, 0, 0, prm, zero, 0, 0xFFFFFF);
        BLTcurDraw = nullptr;
    }, &c);
}
BENCHMARK(BM_multiDraw)->ArgName("scaled")->Arg(0)->Arg(1)->UseManualTime();

// Twenty glyphs of 40 x 600: the whole page in one number.
void BM_number(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(40, H);
    c.drawFlags = 0x10001;
    c.posX = W;
    const int32_t zero[4] = {}, prm[11] = {20, 0, 0, 0, 0, 40, 123456789, -1, -1, -1, -1};
    const Rectangle s{0, 0, 40, H}, r{0, 0, W, H};
    measure(st, W * H, [&] {
        BLTcurDraw = &c;
        BLTnumber(kDst, &s, &r, zero, kSrc, &s, &r, zero, 0, 0, 0, prm, zero, 0, 0xFFFFFF);
        BLTcurDraw = nullptr;
    }, &c);
}
BENCHMARK(BM_number)->UseManualTime();

// args: mode (0 channel curves, 1 grey)
void BM_colFilter(benchmark::State& st) {
    setUp();
    const int32_t curves[12] = {128, 0, 100, 255, 255, 0, 255, 255, 64, 30, 200, 220};
    const int32_t mode = (int32_t)st.range(0);
    measure(st, W * H, [&] { CFLTapplyCurves(kDst, kSrc, 200, mode, curves); });
}
BENCHMARK(BM_colFilter)->ArgName("mode")->Arg(0)->Arg(1)->UseManualTime();

// A ripple over the grid of an 800 x 600 picture (51 x 39 nodes), against the pixels
// the mesh-warp kernel would draw from it.
void BM_meshRipple(benchmark::State& st) {
    setUp();
    TBLallocGrid(kTable + 2, W / 16 + 1, H / 16 + 1);
    const int32_t a[12] = {400, 300, 0, 12, 64, 0, 0, -1};
    measure(st, W * H, [&] { TBLgridAuto(kTable + 2, 16, a); });
}
BENCHMARK(BM_meshRipple)->UseManualTime();

// ---- Rotation, lines and masks
// args: angle (65536 a turn), blend (0 plain, 1 alpha 160). The whole page turned
// about its centre; the turned picture covers about the page's pixels.
void BM_rotate(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(W, H);
    c.blendMode = (int32_t)st.range(1);
    c.opacity = c.blendMode ? 160 : 255;
    const int32_t prm[3] = {(int32_t)st.range(0), W / 2, H / 2};
    measure(st, W * H, [&] { pageCall(BLTrotate, c, prm); }, &c);
}
BENCHMARK(BM_rotate)->ArgNames({"angle", "blend"})->Args({0, 0})->Args({5461, 0})->Args({5461, 1})->UseManualTime();

// 90 slanted lines across the page, width 4: each scans about 800 x 6 pixels.
void BM_line(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(1, 1);
    const int32_t zero[4] = {};
    const Rectangle r{0, 0, W, H};
    measure(st, 90.0 * 800 * 6, [&] {
        BLTcurDraw = &c;
        for (int32_t i = 0; i < 90; i++) {
            const int32_t prm[8] = {(int32_t)0xFF80C0E0u, 0, 6 * i, W - 1, 6 * i + 60, 4, 0, 0};
            BLTline(kDst, &r, &r, zero, kSrc, &r, &r, zero, 0, 0, 0, prm, zero, 0, 0xFFFFFF);
        }
        BLTcurDraw = nullptr;
    }, &c);
}
BENCHMARK(BM_line)->UseManualTime();

// A zigzag of 400 points through a polyline table, width 3: segments of about 40
// pixels, each scanning about 40 x 5 pixels.
void BM_polyline(benchmark::State& st) {
    setUp();
    CellRec c = cellOf(1, 1);
    uint8_t* t = TBLalloc(kTable + 3, 400 * kPolyPointBytes);
    for (int i = 0; i < 400; i++) {
        const float x = (float)(i * 2), y = (float)(i % 2 ? 40 : 0);
        std::memcpy(t + i * kPolyPointBytes + 4, &x, 4);
        std::memcpy(t + i * kPolyPointBytes + 8, &y, 4);
    }
    const int32_t prm[8] = {kTable + 3, 0, 400, 0, (int32_t)0xFF80C0E0u, 3, 0, 0};
    c.posY = 200;
    measure(st, 399.0 * 40 * 5, [&] { pageCall(BLTpolyline, c, prm); }, &c);
}
BENCHMARK(BM_polyline)->UseManualTime();

// The mask: a blue ramp along each row, so that a gate draws runs of pixels.
constexpr int32_t kMask = 5;
void makeMask() {
    [[maybe_unused]] static const bool ready = [] {
        DXGLcreateSurf(kMask, W, H, kSurfHeap);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) *DXGLpixel(SurfaceTable[kMask], x, y) = (uint32_t)((x + y) & 0xFF);
        return true;
    }();
}

// args: threshold (256: the range [0, 128) alone draws, half the pixels; 0 all)
void BM_maskRange(benchmark::State& st) {
    setUp();
    makeMask();
    CellRec c = cellOf(W, H);
    const int32_t prm[7] = {1, 0, 0, 0, 0, 128, (int32_t)st.range(0)};
    measure(st, W * H, [&] { pageCall(BLTmaskRange, c, prm, kMask); }, &c);
}
BENCHMARK(BM_maskRange)->ArgName("threshold")->Arg(256)->Arg(0)->UseManualTime();

void BM_maskAlphaAt(benchmark::State& st) {
    setUp();
    makeMask();
    CellRec c = cellOf(W, H);
    const int32_t prm[6] = {1, 0, 0, 0, 0, 0};
    measure(st, W * H, [&] { pageCall(BLTmaskAlphaAt, c, prm, kMask); }, &c);
}
BENCHMARK(BM_maskAlphaAt)->UseManualTime();
// ---- end of rotation, lines and masks

}  // namespace

BENCHMARK_MAIN();
