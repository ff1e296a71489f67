// Text drawing: characters per second on an outlined, supersampled page (eight outline
// passes and the main pass at double size, then halved) of 500 kanji, with the glyph
// cache warm and with every page drawn from an empty one (the slot made again before
// each page, the same font each time; "glyphs/page" counts the page's characters that
// font draws with ink); beside the halving of the same page and memcpy of its bytes.
// "x memcpy" is each figure's time over that of copying the double-size page.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>
#include "graphics/fill.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "platform/platform.h"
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

// Line l of a page: kPerLine characters from text.
std::string lineOf(const std::string& text, int l) {
    return text.substr((size_t)l * kPerLine * 2 % text.size(), (size_t)kPerLine * 2);
}

// One page: kLines lines, then halved onto the page.
void page(const std::string& text) {
    const Rectangle all{0, 0, 2 * W, 2 * H};
    DXGLfillRect(kWin, &all, kTextKeyColour);
    for (int l = 0; l < kLines; l++) {
        g_win.penX = 0;
        g_win.penY = l * 56;
        TXTdraw(lineOf(text, l).c_str());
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

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void versusMemcpy(benchmark::State& st, double seconds) {
    st.counters["x memcpy"] = seconds / (double)st.iterations() / memcpySeconds();
}

void charsPerSecond(benchmark::State& st, double seconds) {
    st.counters["chars/s"] =
        benchmark::Counter((double)kLines * kPerLine * (double)st.iterations(), benchmark::Counter::kIsRate);
    versusMemcpy(st, seconds);
}

// The characters of a page that the body font (the double-size font of the slot) draws
// with ink, each drawn alone into a cell of its own: 0 when no face is installed.
int inkedGlyphs(const std::string& text) {
    const int font = FNTfont(kSlot, 2);
    PLTfontMetrics m{};
    if (!font || !PLTfontGetMetrics(font, &m)) return 0;
    const int cw = m.maxCharWidth + 8, ch = m.height + 8;
    std::vector<uint32_t> cell((size_t)cw * ch);
    int inked = 0;
    for (int l = 0; l < kLines; l++) {
        const std::string line = lineOf(text, l);
        for (size_t i = 0; i + 1 < line.size(); i += 2) {
            std::fill(cell.begin(), cell.end(), 0u);
            PLTfontDraw(font, line.c_str() + i, 2, cell.data(), cw, cw, ch, 4, 4, 1, 0, 0);
            inked += std::find(cell.begin(), cell.end(), 1u) != cell.end();
        }
    }
    return inked;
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
    charsPerSecond(st, since(t0));
}

// Every page from an empty glyph cache: the slot is made again before each page (not
// timed), which gives a new font of the same size, so that each of the 500 kanji is
// rendered again. A page whose font differs from the first one's stops the run.
void BM_outlinedPageCold(benchmark::State& st) {
    setUp();
    const std::string text = kanji(500);
    memcpySeconds();
    FNTcreateSlot(kSlot);
    const FontSlot first = FontSlots[kSlot];
    double seconds = 0;
    for (auto _ : st) {
        st.PauseTiming();
        FNTcreateSlot(kSlot);
        const FontSlot& now = FontSlots[kSlot];
        if (now.width != first.width || now.height != first.height) {
            st.SkipWithError("the slot made again gave another font");
            break;
        }
        st.ResumeTiming();
        const auto t0 = Clock::now();
        page(text);
        benchmark::ClobberMemory();
        seconds += since(t0);
    }
    charsPerSecond(st, seconds);
    const int glyphs = inkedGlyphs(text);
    st.counters["glyphs/page"] = glyphs;
    st.counters["glyphs"] = (double)glyphs * (double)st.iterations();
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
    versusMemcpy(st, since(t0));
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
    versusMemcpy(st, since(t0));
}

BENCHMARK(BM_outlinedPageWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_outlinedPageCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_halvePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpyPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
