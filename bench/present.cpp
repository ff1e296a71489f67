// Presenting the page without a graphics processor, as the SDL backend does through the
// window surface: the changed rectangles found against the last presented copy, then
// those scaled onto the window. Fullscreen on a 1280x1024 desktop the 800x600 page is
// drawn at 1280x960 (a factor of 1.6, filtered); in the window 1:1. Measured: one
// changed 64x64 rectangle (a moving sprite) and a whole changed page, each beside a
// memcpy of the page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pairs.h"
#include "platform/scale.h"

namespace {

constexpr int W = 800, H = 600;

struct Screen {
    std::vector<uint32_t> a, b, shown, window;
    PLTscaler scaler;
    int winW, winH;
    Screen(int ww, int wh)
        : a((size_t)W * H), b((size_t)W * H), shown((size_t)W * H), window((size_t)ww * wh), winW(ww), winH(wh) {
        for (size_t i = 0; i < a.size(); i++) a[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;
        b = a;
        shown = a;
        PLTscalerSet(&scaler, W, H, PLTpageRect(ww, wh, W, H));
    }
    // Presents page p whole: what changed goes to the window.
    void present(const std::vector<uint32_t>& p) {
        PLTrect changed[16];
        const int n = PLTcopyChanged(p.data(), W * 4, W, H, PLTrect{0, 0, W, H}, shown.data(), W, H, 0, 0, changed, 16);
        for (int i = 0; i < n; i++)
            PLTscaleDraw(scaler, shown.data(), PLTscaledRect(scaler, changed[i]), window.data(), winW * 4);
    }
};

// arg: 1 fullscreen (1280x1024), 0 the window (800x600)
void BM_PresentSprite(benchmark::State& st) {
    Screen s(st.range(0) ? 1280 : W, st.range(0) ? 1024 : H);
    for (auto _ : st) {
        // A 64x64 square drawn and taken away by turns: each present finds it changed.
        for (int y = 268; y < 268 + 64; y++)
            for (int x = 100; x < 100 + 64; x++) s.a[(size_t)y * W + x] ^= 0x808080;
        s.present(s.a);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentSprite)->ArgName("fullscreen")->Arg(1)->Arg(0);

void BM_PresentPage(benchmark::State& st) {
    Screen s(st.range(0) ? 1280 : W, st.range(0) ? 1024 : H);
    for (uint32_t& v : s.b) v ^= 0x404040;
    int k = 0;
    for (auto _ : st) {
        s.present((k++ & 1) ? s.a : s.b);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentPage)->ArgName("fullscreen")->Arg(1)->Arg(0);

void BM_MemcpyPage(benchmark::State& st) {
    std::vector<uint32_t> a((size_t)W * H, 1), b((size_t)W * H);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPage);

}  // namespace

int main(int argc, char** argv) {
    return BENCHmain(argc, argv,
                     {{"present 64x64 changed, fullscreen / memcpy", "BM_PresentSprite/fullscreen:1", "BM_MemcpyPage"},
                      {"present 64x64 changed, window / memcpy", "BM_PresentSprite/fullscreen:0", "BM_MemcpyPage"},
                      {"present whole page, fullscreen / memcpy", "BM_PresentPage/fullscreen:1", "BM_MemcpyPage"},
                      {"present whole page, window / memcpy", "BM_PresentPage/fullscreen:0", "BM_MemcpyPage"}});
}
