// Text drawing: characters per second on an outlined, supersampled page (eight outline
// passes and the main pass at double size, then halved), with the glyph cache warm and
// with fresh fonts over 500 kanji; beside the halving of the same page and memcpy of its
// bytes. "x memcpy" is each figure's time over that of copying the double-size page.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>
#include "graphics/fill.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "text/font.h"
#include "text/msgwin.h"
#include "text/render.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int32_t kWin = 1, kPage = 2, kCell = 5, kSlot = 18;  // 24/12 gothic
constexpr int kLines = 20, kPerLine = 25;

// 500 first-level kanji from 亜 on, in code page 932 order.
std::string kanji(int count) {
    std::string s;
    for (int lead = 0x88; lead <= 0x9F && count > 0; lead++)
        for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && count > 0; trail++) {
            if (trail == 0x7F) continue;
            s += (char)lead;
            s += (char)trail;
            count--;
        }
    return s;
}

MsgWin g_win;
CellRec* g_cell;

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    TXTreset();
    FNTsetup();
    DXGLcreateSurf(kWin, 2 * W, 2 * H, 0);
    DXGLcreateSurf(kPage, W, H, 0);
    g_cell = CELLallocContext(kCell);
    g_cell->srcSurface = kWin;
    g_cell->srcW = 2 * W;
    g_cell->srcH = 2 * H;
    g_cell->extMode = kExtModeHalve;
    g_cell->colourKey = kTextKeyColour;
    g_win.id = kCell;
    g_win.font = kSlot;
    g_win.advance = 24;
    g_win.lineH = 28;
    g_win.colour = 15;
    g_win.backColour = -1;
    g_win.flags = 1;
    g_win.outlineFirst = 0;
    g_win.outlineLast = 7;
    CurMsgWin = &g_win;
    CurMsgWinId = kCell;
    SmoothOff = 0;
}

// One page: kLines lines of kPerLine characters from text, then halved onto the page.
void page(const std::string& text) {
    const Rectangle all{0, 0, 2 * W, 2 * H};
    DXGLfillRect(kWin, &all, kTextKeyColour);
    for (int l = 0; l < kLines; l++) {
        g_win.penX = 0;
        g_win.penY = l * 56;
        const size_t at = (size_t)l * kPerLine * 2 % text.size();
        std::string line = text.substr(at, (size_t)kPerLine * 2);
        TXTdraw(line.c_str());
    }
    const Rectangle dst{0, 0, W, H};
    BLThalve(kPage, &dst, &dst, nullptr, kWin, &all, &all, nullptr, 0, 0, 0, nullptr, nullptr, 0, kTextKeyColour);
}

using Clock = std::chrono::steady_clock;

// Seconds to copy the double-size page once, measured in this run.
double memcpySeconds() {
    static double t = 0;
    if (t > 0) return t;
    std::vector<uint32_t> a((size_t)4 * W * H, 1), b((size_t)4 * W * H);
    const auto t0 = Clock::now();
    for (int i = 0; i < 50; i++) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    t = std::chrono::duration<double>(Clock::now() - t0).count() / 50;
    return t;
}

void versusMemcpy(benchmark::State& st, Clock::time_point t0) {
    const double per = std::chrono::duration<double>(Clock::now() - t0).count() / (double)st.iterations();
    st.counters["x memcpy"] = per / memcpySeconds();
}

void charsPerSecond(benchmark::State& st, Clock::time_point t0) {
    st.counters["chars/s"] =
        benchmark::Counter((double)kLines * kPerLine * (double)st.iterations(), benchmark::Counter::kIsRate);
    versusMemcpy(st, t0);
}

void BM_outlinedPageWarm(benchmark::State& st) {
    setUp();
    const std::string text = kanji(500);
    page(text);
    memcpySeconds();
    const auto t0 = Clock::now();
    for (auto _ : st) {
        page(text);
        benchmark::ClobberMemory();
    }
    charsPerSecond(st, t0);
}

// Fresh fonts for every page: each of the 500 kanji is rendered again.
void BM_outlinedPageCold(benchmark::State& st) {
    setUp();
    const std::string text = kanji(500);
    memcpySeconds();
    const auto t0 = Clock::now();
    for (auto _ : st) {
        // Creation leaves the measured size in the slot's words: the nominal size goes
        // back first, so that every page gets the same fonts afresh.
        FontSlots[kSlot].width = FontSlots[kSlot].nominalWidth;
        FontSlots[kSlot].height = FontSlots[kSlot].nominalHeight;
        FNTcreateSlot(kSlot);
        page(text);
        benchmark::ClobberMemory();
    }
    charsPerSecond(st, t0);
}

void BM_halvePage(benchmark::State& st) {
    setUp();
    const Rectangle all{0, 0, 2 * W, 2 * H}, dst{0, 0, W, H};
    memcpySeconds();
    const auto t0 = Clock::now();
    for (auto _ : st) {
        BLThalve(kPage, &dst, &dst, nullptr, kWin, &all, &all, nullptr, 0, 0, 0, nullptr, nullptr, 0, kTextKeyColour);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * 4 * W * H * 4);
    versusMemcpy(st, t0);
}

void BM_memcpyPage(benchmark::State& st) {
    setUp();
    std::vector<uint32_t> a((size_t)4 * W * H), b((size_t)4 * W * H);
    memcpySeconds();
    const auto t0 = Clock::now();
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * 4 * W * H * 4);
    versusMemcpy(st, t0);
}

BENCHMARK(BM_outlinedPageWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_outlinedPageCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_halvePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpyPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
