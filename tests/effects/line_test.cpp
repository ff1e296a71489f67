// The thick-line and polyline kernels: the coverage maps of short bands in each
// direction, the scanned band around them, the blends, extensions, long lines, and
// polylines bridging skipped points.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>
#include "base/checked.h"
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/line.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "kernelcell.h"

namespace {

constexpr int kSide = 40;

class Line : public ::testing::Test {
protected:
    CellRec* c = nullptr;
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
        ASSERT_EQ(DXGLcreateSurf(1, 1, 1, 0), 1);
        ASSERT_EQ(DXGLcreateSurf(2, kSide, kSide, 0), 1);
        ASSERT_EQ(DXGLcreateSurf(3, kSide, kSide, 0), 1);
        c = CELLallocContext(3);
        c->shown = 1;
        c->srcSurface = 1;
        c->srcW = c->srcH = 1;
        CALLcmd("CExtDraw", {3, kExtDrawLine});
    }
    void TearDown() override {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
    }
    static uint32_t px(int s, int x, int y) { return *DXGLpixel(DXGLsurf(s), x, y); }
    static void params(std::initializer_list<int32_t> v) { kcExtPrm(3, 1, v); }
    void draw(int s = 2) { FRMdrawCell(s, 3, nullptr); }
    // A white line on black: the blue byte of each pixel is its coverage for the
    // levels 0, 63, 127 and 255.
    template <class F>
    static void expectMap(F want, const char* what) {
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) ASSERT_EQ(px(2, x, y) & 0xFF, want(x, y)) << what << " at " << x << "," << y;
    }
    static bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }
    // Scanned pixels, coverage 0 included: a black line toned 128 towards white adds
    // 127 to every pixel it writes.
    void visitedMode() {
        c->tone = 128;
        c->toneColour = 0xFFFFFF;
    }
};

TEST_F(Line, CoverageMaps) {
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1, w;
        uint32_t (*cov)(int x, int y);
        bool (*visited)(int x, int y);
    } cases[] = {
        {"right w2", 10, 10, 20, 10, 2,
         [](int x, int y) -> uint32_t { return in(x, 10, 19) && in(y, 10, 11) ? 255 : 0; },
         [](int x, int y) { return in(x, 9, 21) && in(y, 8, 11); }},
        {"down w3", 10, 10, 10, 20, 3,
         [](int x, int y) -> uint32_t {
             if (!in(y, 10, 19)) return 0;
             return x == 9 || x == 10 ? 255 : x == 11 ? 63 : 0;
         },
         [](int x, int y) { return in(x, 8, 12) && in(y, 9, 20); }},
        {"left w2", 20, 10, 10, 10, 2,
         [](int x, int y) -> uint32_t { return in(x, 11, 20) && in(y, 9, 10) ? 255 : 0; },
         [](int x, int y) { return in(x, 9, 21) && in(y, 8, 11); }},
        {"right w1", 10, 10, 20, 10, 1,
         [](int x, int y) -> uint32_t { return in(x, 10, 19) && y == 10 ? 127 : 0; },
         [](int x, int y) { return in(x, 9, 21) && in(y, 9, 10); }},
    };
    for (const Case& k : cases) {
        DXGLfillRect(2, nullptr, 0);
        c->tone = 255;
        params({-1, k.x0, k.y0, k.x1, k.y1, k.w, 0, 0});
        draw();
        expectMap(k.cov, k.what);
        DXGLfillRect(2, nullptr, 0);
        visitedMode();
        params({0, k.x0, k.y0, k.x1, k.y1, k.w, 0, 0});
        draw();
        expectMap([&](int x, int y) -> uint32_t { return k.visited(x, y) ? 127 : 0; }, k.what);
    }
}

TEST_F(Line, BlendsAtFullCoverage) {
    // Colour channel 200 (blue) and 50 (green) over 100: replace, mix at opacity 128,
    // add and subtract with saturation.
    struct Case {
        int32_t blend, opacity;
        uint32_t blue, green;
    } cases[] = {{0, 255, 200, 50}, {1, 128, 150, 75}, {2, 255, 255, 150}, {3, 255, 0, 50}};
    for (const Case& k : cases) {
        DXGLfillRect(2, nullptr, 0xFF646464u);
        c->blendMode = k.blend;
        c->opacity = k.opacity;
        params({(int32_t)0xFF0032C8u, 10, 10, 20, 10, 2, 0, 0});
        draw();
        EXPECT_EQ(px(2, 15, 10) & 0xFF, k.blue) << k.blend;
        EXPECT_EQ((px(2, 15, 10) >> 8) & 0xFF, k.green) << k.blend;
        EXPECT_EQ(px(2, 15, 13), 0xFF646464u) << k.blend;  // outside the band
    }
}

TEST_F(Line, ExtensionsAndEmptyBands) {
    params({-1, 10, 10, 20, 10, 2, 2, 3});
    draw();
    expectMap([](int x, int y) -> uint32_t { return in(x, 8, 22) && in(y, 10, 11) ? 255 : 0; }, "extended");
    // Extensions of -6 and -6 on 10 pixels, a width of 0, a point without length:
    // nothing is scanned at all.
    visitedMode();
    for (auto p : {std::vector<int32_t>{0, 10, 10, 20, 10, 2, -6, -6}, {0, 10, 10, 20, 10, 0, 0, 0},
                   {0, 10, 10, 10, 10, 4, 5, 5}}) {
        DXGLfillRect(2, nullptr, 0);
        for (int32_t k = 0; k < 8; k++) CALLcmd("CExtPrm", {3, k + 1, p[k], 0});
        draw();
        expectMap([](int, int) { return 0u; }, "empty");
    }
}

TEST_F(Line, SteepEdgesRampWithTheTrueEdge) {
    // Down a steep band the left boundary moves by fractions of a pixel per row: the
    // ramp of the outermost lit pixel follows that fraction, rising or falling steadily
    // over the rows that share a column instead of staying one value: falling where the
    // band leans right going down (the edge leaves the pixel), rising where it leans left.
    struct Case {
        int32_t x0, y0, x1, y1;
        bool falling;
    } cases[] = {{10, 5, 14, 30, true}, {14, 30, 10, 5, true}, {14, 5, 10, 30, false}, {10, 30, 14, 5, false}};
    for (const Case& k : cases) {
        DXGLfillRect(2, nullptr, 0);
        params({-1, k.x0, k.y0, k.x1, k.y1, 3, 0, 0});
        draw();
        std::vector<std::pair<int, uint32_t>> left;  // leftmost lit column and its coverage, by row
        for (int y = 8; y <= 27; y++) {
            int x = 0;
            while (x < kSide && (px(2, x, y) & 0xFF) == 0) x++;
            ASSERT_LT(x, kSide) << y;
            left.push_back({x, px(2, x, y) & 0xFF});
        }
        int runs = 0;
        for (size_t i = 0; i < left.size();) {
            size_t e = i + 1;
            while (e < left.size() && left[e].first == left[i].first) e++;
            if (e - i >= 3 && i > 0 && e < left.size()) {  // whole runs only
                runs++;
                const bool falling = k.falling;
                EXPECT_NE(left[i].second, left[e - 1].second) << k.x0 << "," << k.y0 << " row " << 8 + i;
                for (size_t j = i + 1; j < e; j++)
                    EXPECT_TRUE(falling ? left[j].second <= left[j - 1].second : left[j].second >= left[j - 1].second)
                        << k.x0 << "," << k.y0 << " row " << 8 + j;
            }
            i = e;
        }
        EXPECT_GE(runs, 2) << k.x0 << "," << k.y0;
    }
}

TEST_F(Line, LongLinesKeepTheirShape) {
    // Far past 2048 pixels (mended: the 32-bit products overflowed there).
    params({-1, -3000, 20, 5000, 20, 2, 0, 0});
    draw();
    expectMap([](int, int y) -> uint32_t { return y == 20 || y == 21 ? 255 : 0; }, "long horizontal");
    DXGLfillRect(2, nullptr, 0);
    params({-1, -20000, -20000, 30000, 30000, 4, 0, 0});
    draw();
    EXPECT_EQ(px(2, 20, 20) & 0xFF, 255u);
    EXPECT_EQ(px(2, 5, 5) & 0xFF, 255u);
    EXPECT_EQ(px(2, 30, 10) & 0xFF, 0u);
    EXPECT_EQ(px(2, 10, 30) & 0xFF, 0u);
}

class Polyline : public Line {
protected:
    void SetUp() override {
        Line::SetUp();
        CALLcmd("CExtDraw", {3, kExtDrawPolyline});
        c->posX = 20;
        c->posY = 20;
    }
    struct Pt {
        uint32_t flags;
        float x, y;
    };
    static void table(int32_t slot, std::initializer_list<Pt> pts) {
        uint8_t* t = TBLalloc(slot, (int64_t)pts.size() * kPolyPointBytes);
        for (const Pt& p : pts) {
            std::memcpy(t, &p.flags, 4);
            std::memcpy(t + 4, &p.x, 4);
            std::memcpy(t + 8, &p.y, 4);
            t += kPolyPointBytes;
        }
    }
    // Surface 3: the expected segments drawn one by one with the line kernel.
    static void segments(std::initializer_list<std::array<int32_t, 4>> segs, int32_t width) {
        const Rectangle clip{0, 0, kSide, kSide};
        for (const auto& s : segs) {
            const int32_t b[8] = {-1, s[0], s[1], s[2], s[3], width, 0, 0};
            BLTline(3, nullptr, &clip, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0, b, nullptr, 0, 0xFFFFFF);
        }
    }
    static void expectSame(const char* what, bool drawn = true) {
        int lit = 0;
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) {
                ASSERT_EQ(px(2, x, y), px(3, x, y)) << what << " at " << x << "," << y;
                lit += px(3, x, y) != 0;
            }
        EXPECT_EQ(lit > 0, drawn) << what;
    }
};

TEST_F(Polyline, BridgesSkippedPointsAndStopsAtTheEndFlag) {
    // The first point's end flag is not looked at; the skipped point is bridged; the
    // point with the end flag ends the chain after its segment.
    table(5, {{1, -10, -10}, {0x80000000u, 15, 0}, {0, 10, -10}, {1, 10, 10}, {0, -10, 10}});
    params({5, 0, 5, 0, -1, 2, 0, 0});
    draw();
    segments({{10, 10, 30, 10}, {30, 10, 30, 30}}, 2);
    expectSame("bridged");
    // Reading from record 2 for 2 records: one segment.
    DXGLfillRect(2, nullptr, 0);
    DXGLfillRect(3, nullptr, 0);
    params({5, 2, 2, 0, -1, 3, 0, 0});
    draw();
    segments({{30, 10, 30, 30}}, 3);
    expectSame("from record 2");
}

TEST_F(Polyline, TurnsAndScalesAboutTheCell) {
    // A quarter turn at scale 2 takes (5, 0) to (0, 10) and (5, 5) to (-10, 10) about
    // the cell's position.
    table(5, {{0, 0, 0}, {0, 5, 0}, {0, 5, 5}});
    c->scaleX = c->scaleY = 2.0f;
    params({5, 0, 3, 16384, -1, 2, 0, 0});
    draw();
    segments({{20, 20, 20, 30}, {20, 30, 10, 30}}, 2);
    expectSame("turned");
}

TEST_F(Polyline, OnlyRecordsInsideTheTableAreRead) {
    table(5, {{0, 0, 0}, {0, 10, 0}});
    // A count past the table, a first record before it, slots without a table.
    for (auto p : {std::vector<int32_t>{5, 0, 1000}, {5, -3, 5}, {5, 1, INT32_MAX}, {31, 0, 5}, {-1, 0, 5},
                   {40, 0, 5}, {5, INT32_MAX, INT32_MAX}, {5, 0, 0}, {5, 0, -4}}) {
        DXGLfillRect(2, nullptr, 0);
        DXGLfillRect(3, nullptr, 0);
        params({p[0], p[1], p[2], 0, -1, 2, 0, 0});
        draw();
        const bool whole = p[0] == 5 && p[1] <= 0 && p[1] + (int64_t)p[2] >= 2;
        if (whole) segments({{20, 20, 30, 20}}, 2);
        expectSame("bounds", whole);
    }
}

TEST_F(Line, HostileParametersStayInBounds) {
    std::mt19937 rng(5);
    const int32_t vals[] = {0, 1, -1, 16, 2047, 2048, -2049, 65536, 1 << 24, INT32_MAX, INT32_MIN};
    auto pick = [&] { return WRAPadd(vals[rng() % (sizeof vals / sizeof vals[0])], (int32_t)(rng() % 5) - 2); };
    uint8_t* t = TBLalloc(4, 24 * 16);
    for (int i = 0; i < 24 * 16; i++) t[i] = (uint8_t)rng();
    for (int i = 0; i < 3000; i++) {
        int32_t p[8];
        for (int32_t& v : p) v = pick();
        p[5] = (int32_t)(rng() % 6) - 1;
        if (i % 7 == 0) p[5] = pick();
        const Rectangle clip{pick(), pick(), pick(), pick()};
        c->blendMode = (int32_t)(rng() % 5);
        c->opacity = pick();
        c->tone = pick();
        c->scaleX = (float)pick();
        c->scaleY = i % 2 ? 1.0f : (float)pick();
        const int32_t weights[4] = {pick(), pick(), pick(), pick()};
        BLTcurDraw = i % 3 ? c : nullptr;
        BLTline(2, nullptr, i % 2 ? &clip : nullptr, weights, 0, nullptr, nullptr, weights, 0, 0, 0, p, weights, 0,
                0xFFFFFF);
        p[0] = 4;
        p[1] = (int32_t)(rng() % 20) - 2;
        p[2] = (int32_t)(rng() % 20);
        BLTpolyline(2, nullptr, i % 2 ? &clip : nullptr, weights, 0, nullptr, nullptr, weights, 0, 0, 0, p, weights,
                    0, 0xFFFFFF);
        BLTcurDraw = nullptr;
    }
    EXPECT_EQ(BLTline(99, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0, vals, nullptr, 0, 0), 1);
}

}  // namespace
