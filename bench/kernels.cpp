// The draw kernels on 800x600 pixels at every SIMD level, beside pixman's nearest
// operation on the same pixels and memcpy of the same bytes, and one composed frame of
// a typical scene.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "pairs.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/finish.h"
#include "graphics/surface.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int32_t kSrc = 1, kDst = 2;

uint32_t* pixelsOf(int32_t n) { return (uint32_t*)SurfaceTable[n]->pixels; }

// A source with a mix of opaque, clear and part-transparent pixels, as sprites have.
void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    BLTselectKernels();
    DXGLcreateSurf(kSrc, W, H, kSurfHeap);
    DXGLcreateSurf(kDst, W, H, kSurfHeap);
    std::mt19937 rng(7);
    uint32_t* s = pixelsOf(kSrc);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint32_t p = rng() & 0x00FFFFFF;
            const int zone = ((x / 64) + (y / 64)) % 3;  // opaque, clear and soft regions
            p |= zone == 0 ? 0xFF000000u : zone == 1 ? 0u : (rng() & 0xFF000000u);
            if ((x ^ y) % 17 == 0) p = 0xFF00FF00u;  // key-coloured pixels
            s[y * W + x] = p;
        }
    for (int i = 0; i < W * H; i++) pixelsOf(kDst)[i] = rng();
}

void setMpix(benchmark::State& st, double pixels) {
    st.counters["pixels/s"] = benchmark::Counter(pixels * (double)st.iterations(), benchmark::Counter::kIsRate);
}

// args: blend, constant opacity (1) or source alpha (0), keyed, toned, SIMD level
void BM_kernel(benchmark::State& st) {
    setUp();
    if (BLTsetSimdLevel((int32_t)st.range(4)) != st.range(4)) st.SkipWithError("this processor lacks the level");
    CellRec c{};
    CELLsetDefaults(&c);
    c.blendMode = (int32_t)st.range(0);
    c.drawFlags = st.range(1) ? 0x10003 : 0x10001;
    c.opacity = c.blendMode == 1 && st.range(1) ? 160 : 255;
    c.tone = st.range(3) ? 180 : 255;
    const uint32_t key = st.range(2) ? 0xFF00FF00u : 0xFFFFFFu;
    const int32_t add[4] = {20, 10, 5, 0}, zero[4] = {};
    const Rectangle r{0, 0, W, H};
    for (auto _ : st) {
        BLTcurDraw = &c;
        BLTdraw(kDst, &r, &r, zero, kSrc, &r, &r, zero, 0, 0, 0, nullptr, add, 0, key);
        benchmark::ClobberMemory();
    }
    BLTcurDraw = nullptr;
    BLTselectKernels();
    setMpix(st, W * H);
}

// The rows of BM_kernel: {blend, constant opacity, keyed} and what they stand for.
struct KernelRow {
    int blend, constant, key;
    const char* what;
};
constexpr KernelRow kKernelRows[] = {{0, 1, 0, "copy"},     {0, 1, 1, "colour key"}, {1, 1, 0, "constant opacity"},
                                     {0, 0, 0, "per-pixel alpha"}, {2, 1, 0, "add"},  {3, 1, 0, "subtract"}};
const char* const kLevelNames[] = {"scalar", "SSE2", "AVX2"};

void kernelArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"blend", "const", "key", "tone", "simd"});
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++)
        for (int tone = 0; tone <= 1; tone++)
            for (const KernelRow& k : kKernelRows) b->Args({k.blend, k.constant, k.key, tone, level});
}
BENCHMARK(BM_kernel)->Apply(kernelArgs);

std::string kernelName(const KernelRow& k, int tone, int32_t level) {
    return "BM_kernel/blend:" + std::to_string(k.blend) + "/const:" + std::to_string(k.constant) +
           "/key:" + std::to_string(k.key) + "/tone:" + std::to_string(tone) + "/simd:" + std::to_string(level);
}

// Copy beside pixman's SRC and memcpy, per-pixel alpha beside OVER, add and subtract
// beside ADD (pixman has no saturating subtract), at every level.
std::vector<BenchPair> kernelPairs() {
    const std::string pixman = "BM_pixman/op_src0_over1_add2:";
    std::vector<BenchPair> v;
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++)
        for (int tone = 0; tone <= 1; tone++)
            for (const KernelRow& k : kKernelRows) {
                const std::string what = std::string(k.what) + (tone ? " toned" : "") + ", " + kLevelNames[level];
                const std::string e = kernelName(k, tone, level);
                if (k.blend == 0 && k.constant && !k.key && !tone) {
                    v.push_back({what + " / SRC", e, pixman + "0"});
                    v.push_back({what + " / memcpy", e, "BM_memcpy"});
                }
                if (k.blend == 0 && !k.constant) v.push_back({what + " / OVER", e, pixman + "1"});
                if (k.blend >= 2) v.push_back({what + " / ADD", e, pixman + "2"});
            }
    return v;
}

void BM_kernelScaled(benchmark::State& st) {
    setUp();
    BLTselectKernels();
    CellRec c{};
    CELLsetDefaults(&c);
    c.drawFlags = 0x10001;
    const int32_t zero[4] = {};
    const Rectangle s{0, 0, W / 2, H / 2}, d{0, 0, W, H};
    for (auto _ : st) {
        BLTcurDraw = &c;
        BLTdrawScaled(kDst, &d, &d, zero, kSrc, &s, nullptr, zero, 0, 0, 0, nullptr, zero, 0, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
    BLTcurDraw = nullptr;
    setMpix(st, W * H);
}
BENCHMARK(BM_kernelScaled);

void BM_memcpy(benchmark::State& st) {
    setUp();
    for (auto _ : st) {
        std::memcpy(pixelsOf(kDst), pixelsOf(kSrc), (size_t)W * H * 4);
        benchmark::ClobberMemory();
    }
    setMpix(st, W * H);
}
BENCHMARK(BM_memcpy);

// pixman on the same pixels: SRC (copy), OVER (per-pixel alpha), ADD (additive).
void BM_pixman(benchmark::State& st) {
    setUp();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, pixelsOf(kSrc), W * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, pixelsOf(kDst), W * 4);
    const pixman_op_t ops[] = {PIXMAN_OP_SRC, PIXMAN_OP_OVER, PIXMAN_OP_ADD};
    const pixman_op_t op = ops[st.range(0)];
    for (auto _ : st) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    setMpix(st, W * H);
}
BENCHMARK(BM_pixman)->ArgName("op_src0_over1_add2")->Arg(0)->Arg(1)->Arg(2);

// One frame: an opaque background, 30 keyed or alpha sprites of 64x64 to 256x256 and
// two 800x200 alpha layers standing for text windows, drawn as cells into the page.
void BM_composedFrame(benchmark::State& st) {
    setUp();
    BLTselectKernels();
    DXGLcreateSurf(1001, W, H, 0);
    std::mt19937 rng(3);
    int32_t n = 0;
    auto cell = [&](int32_t src, int x, int y, int w, int h, bool alpha, bool keyed) {
        CellRec* c = CELLallocContext(n++);
        c->shown = 1;
        c->srcSurface = src;
        c->srcX = (int32_t)(rng() % (W - w + 1));
        c->srcY = (int32_t)(rng() % (H - h + 1));
        c->srcW = w;
        c->srcH = h;
        c->posX = x;
        c->posY = y;
        if (alpha) c->drawFlags = 0x10001;
        if (keyed) c->colourKey = 0xFF00FF00u;
    };
    cell(kDst, 0, 0, W, H, false, false);
    for (int i = 0; i < 30; i++) {
        const int sz = 64 + (int)(rng() % 193);
        cell(kSrc, (int)(rng() % (W - sz)), (int)(rng() % (H - sz)), sz, sz, i % 2 == 0, i % 2 == 1);
    }
    cell(kSrc, 0, 380, W, 200, true, false);
    cell(kSrc, 0, 20, W, 200, true, false);
    for (auto _ : st) {
        for (int32_t i = 0; i < n; i++) FRMdrawCell(1001, i, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_composedFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return BENCHmain(argc, argv, kernelPairs()); }
