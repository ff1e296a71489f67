// The multi-draw kernel over placement tables and the number kernel over glyph strips,
// each compared with the general kernels drawing the same copy or glyph.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/multidraw.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "kernelcell.h"

namespace {

constexpr uint32_t kBack = 0x11111111u;

class Kernels : public ::testing::Test {
protected:
    CellRec* c = nullptr;
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
        ASSERT_EQ(DXGLcreateSurf(2, 40, 8, 0), 1);
        DXGLfillRect(2, nullptr, kBack);
        c = CELLallocContext(3);
        c->shown = 1;
        c->srcSurface = 1;
    }
    void TearDown() override {
        BLTcurDraw = nullptr;
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
    }
    // Surface 1: w x h pixels, each naming its own place.
    static void source(int w, int h) {
        ASSERT_EQ(DXGLcreateSurf(1, w, h, 0), 1);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) *DXGLpixel(DXGLsurf(1), x, y) = 0xFF000000u | (uint32_t)y << 8 | (uint32_t)x;
    }
    static uint32_t px(int x, int y) { return *DXGLpixel(DXGLsurf(2), x, y); }
    static std::vector<uint32_t> page() {
        std::vector<uint32_t> out;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 40; x++) out.push_back(px(x, y));
        return out;
    }
    static void clear() { DXGLfillRect(2, nullptr, kBack); }
    void mode(int32_t m, std::initializer_list<int32_t> v) {
        CALLcmd("CExtDraw", {3, m});
        kcExtPrm(3, 1, v);
    }
    // The page as the general kernel draws src onto dst with the cell's draw state.
    std::vector<uint32_t> general(bool scaled, const Rectangle& dst, const Rectangle& src) {
        clear();
        const Rectangle clip{0, 0, 40, 8}, bounds{0, 0, DXGLsurf(1)->width, DXGLsurf(1)->height};
        const int32_t w[4] = {255, 255, 255, 0}, z[4] = {};
        BLTcurDraw = c;
        (scaled ? BLTdrawScaled : BLTdraw)(2, &dst, &clip, z, 1, &src, &bounds, w, 0, 0, 0, nullptr, z, 0, c->colourKey);
        BLTcurDraw = nullptr;
        const std::vector<uint32_t> out = page();
        clear();
        return out;
    }
};

struct Placement {
    int32_t shown;
    float x, y, scaleX, scaleY;
};
void table(int32_t slot, std::initializer_list<Placement> records) {
    uint8_t* t = TBLalloc(slot, (int64_t)kPlacementBytes * (int64_t)records.size());
    int i = 0;
    for (const Placement& p : records) {
        PlacementRec r{};
        r.shown = p.shown;
        r.x = p.x;
        r.y = p.y;
        r.scaleX = p.scaleX;
        r.scaleY = p.scaleY;
        std::memcpy(t + kPlacementBytes * i++, &r, sizeof r);
    }
}

TEST_F(Kernels, TableSlots) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawMulti), &BLTmultiDraw);
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawNumber), &BLTnumber);
}

TEST_F(Kernels, APlacementAtTheCellsOwnPlaceDrawsAsTheCellDoes) {
    source(4, 2);
    c->srcW = 4;
    c->srcH = 2;
    c->posX = 7;
    c->posY = 3;
    c->originX = 1;
    c->drawFlags = 0x10001;  // per-pixel alpha, as cells are drawn
    CALLcmd("CExtDraw", {3, 4});  // a mode drawn by the plain kernel
    FRMdrawCell(2, 3, nullptr);
    const std::vector<uint32_t> plain = page();
    clear();
    table(5, {{0, 7.0f, 3.0f, 1.0f, 1.0f}});
    mode(kExtDrawMulti, {5, 0, 1});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(page(), plain);
    EXPECT_EQ(px(6, 3), 0xFF000000u);
}

TEST_F(Kernels, PlacementsPositionsScalesAndSkippedRecords) {
    source(4, 2);
    c->srcW = 4;
    c->srcH = 2;
    c->originX = 1;
    const float nan = std::nanf("");
    table(5, {{0, 10.75f, 1.0f, 1.0f, 1.0f},
              {-1, 20.0f, 0.0f, 1.0f, 1.0f},   // skipped by word 0
              {0, nan, 0.0f, 1.0f, 1.0f},      // not finite: skipped
              {0, 30.0f, 0.0f, INFINITY, 1.0f},
              {5, 30.0f, 4.0f, 2.0f, 2.0f}});
    mode(kExtDrawMulti, {5, 0, 5});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(px(9, 1), 0xFF000000u);  // left = trunc(10.75) - origin x
    EXPECT_EQ(px(12, 2), 0xFF000103u);
    for (int y = 0; y < 4; y++)
        for (int x = 13; x < 28; x++) ASSERT_EQ(px(x, y), kBack) << x << "," << y;
    // The scaled copy: left = trunc(30 - 2 * 1) = 28, 8 x 4 pixels, the same as the
    // scaled kernel draws there.
    const std::vector<uint32_t> drawn = page();
    const std::vector<uint32_t> scaled = general(true, {28, 4, 36, 8}, {0, 0, 4, 2});
    for (int y = 4; y < 8; y++)
        for (int x = 26; x < 40; x++) EXPECT_EQ(drawn[(size_t)(y * 40 + x)], scaled[(size_t)(y * 40 + x)]) << x << "," << y;
    // The first record and the count choose the records; no record past the table is read.
    clear();
    mode(kExtDrawMulti, {5, 4, 1000000});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(px(9, 1), kBack);
    EXPECT_EQ(px(28, 4), 0xFF000000u);
    for (auto p : {std::initializer_list<int32_t>{5, 0, 0}, {5, 5, 1}, {5, -3, 3}, {6, 0, 1}, {40, 0, 1},
                   {5, INT32_MAX, INT32_MAX}}) {
        clear();
        mode(kExtDrawMulti, p);
        FRMdrawCell(2, 3, nullptr);
        ASSERT_EQ(page(), std::vector<uint32_t>(320, kBack)) << *p.begin() << " " << p.begin()[1];
    }
    // A negative scale gives an inverted rectangle: nothing.
    table(5, {{0, 20.0f, 0.0f, -1.0f, 1.0f}});
    mode(kExtDrawMulti, {5, 0, 1});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(page(), std::vector<uint32_t>(320, kBack));
    // No cell being drawn, or no source surface: failure.
    const Rectangle r{0, 0, 4, 2};
    const int32_t prm[3] = {5, 0, 1};
    EXPECT_EQ(BLTmultiDraw(2, &r, &r, nullptr, 1, &r, &r, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    BLTcurDraw = c;
    EXPECT_EQ(BLTmultiDraw(2, &r, &r, nullptr, 9, &r, &r, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTmultiDraw(2, &r, &r, nullptr, 1, &r, &r, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    BLTcurDraw = nullptr;
}

std::vector<int32_t> glyphs(std::initializer_list<int32_t> p) {
    int32_t slots[11] = {8, 0, 0, 0, -1, 3, 0, -1, -1, -1, -1};
    int32_t k = 0;
    for (int32_t v : p) slots[k++] = v;
    int32_t out[kNumberMaxGlyphs];
    const int32_t n = BLTnumberGlyphs(slots, out);
    return std::vector<int32_t>(out, out + n);
}

TEST_F(Kernels, NumberGlyphLists) {
    using G = std::vector<int32_t>;
    struct Case {
        std::initializer_list<int32_t> slots;  // count, sign mode, place, alignment, pad, advance, value, extras
        G want;                                // rightmost first
    } cases[] = {
        {{8, 0, 0, 0, -1, 3, -42}, {2, 4, 10}},
        {{5, 0, 0, 0, 0, 3, -42}, {2, 4, 10, 0, 0}},
        {{5, 0, 1, 0, 0, 3, -42}, {2, 4, 0, 0, 10}},
        {{8, 1, 0, 0, -1, 3, 0}, {0}},
        {{8, 2, 0, 0, -1, 3, 0}, {0, 11}},
        {{8, 1, 0, 0, -1, 3, 9}, {9, 11}},
        {{8, -1, 0, 0, -1, 3, -7}, {7}},
        {{8, 0, 2, 0, -1, 3, -7}, {7}},
        {{3, 0, 0, 0, -1, 3, 12345}, {5, 4, 3}},
        {{8, 0, 0, 0, -1, 3, 5, 20, 21, 22, 23}, {23, 22, 5, 21, 20}},
        {{6, 0, 0, 0, 0, 3, 5, 20}, {5, 0, 0, 0, 0, 0}},  // pads fill the list: slot 8 is lost
        {{0, 0, 0, 0, -1, 3, 5}, {}},
        {{-4, 0, 0, 0, 0, 3, 5}, {}},
        // The magnitude of the most negative value, all ten digits.
        {{20, 0, 0, 0, -1, 3, INT32_MIN}, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2, 10}},
        // A count above what the list holds: 20 glyphs at most.
        {{30, 0, 0, 0, 0, 3, 1, 7}, G(20, 0)},
    };
    cases[14].want[0] = 1;
    for (const Case& c : cases) EXPECT_EQ(glyphs(c.slots), c.want) << "value " << c.slots.begin()[6];
}

TEST_F(Kernels, NumbersDrawnSideBySide) {
    // A strip of 12 glyphs 3 pixels wide; glyph g spans x = 3g ... 3g + 2.
    source(36, 1);
    c->srcW = 3;
    c->srcH = 1;
    c->posX = 20;
    c->posY = 2;
    auto glyphAt = [](int x, int g) {
        for (int i = 0; i < 3; i++)
            if (px(x + i, 2) != (0xFF000000u | (uint32_t)(3 * g + i))) return false;
        return true;
    };
    // Right aligned: minus, 4, 2, the 2 at the cell's position (no extra glyphs).
    mode(kExtDrawNumber, {8, 0, 0, 0, -1, 3, -42, -1, -1, -1, -1});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_TRUE(glyphAt(14, 10));
    EXPECT_TRUE(glyphAt(17, 4));
    EXPECT_TRUE(glyphAt(20, 2));
    EXPECT_EQ(px(13, 2), kBack);
    EXPECT_EQ(px(23, 2), kBack);
    // Left aligned from the cell's position, and centred: -4.5 and 4.5 truncate to -4, 4.
    clear();
    mode(kExtDrawNumber, {8, 0, 0, -1, -1, 3, 12, -1, -1, -1, -1});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_TRUE(glyphAt(20, 1));
    EXPECT_TRUE(glyphAt(23, 2));
    clear();
    mode(kExtDrawNumber, {8, 0, 0, 1, -1, 9, 12, -1, -1, -1, -1});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_TRUE(glyphAt(16, 1));
    EXPECT_TRUE(glyphAt(24, 2));
    EXPECT_EQ(px(19, 2), kBack);
    // One digit draws as the plain kernel draws that glyph.
    clear();
    c->originX = 1;
    mode(kExtDrawNumber, {1, 0, 0, 0, -1, 3, 7, -1, -1, -1, -1});
    FRMdrawCell(2, 3, nullptr);
    const std::vector<uint32_t> one = page();
    EXPECT_EQ(one, general(false, {19, 2, 22, 3}, {21, 0, 24, 1}));
    EXPECT_EQ(px(19, 2), kBack);  // general() cleared the page again
    EXPECT_EQ(one[2 * 40 + 19], 0xFF000000u | 21u);
    // Scaled by 2: the shift and the glyph are scaled with the picture.
    c->scaleX = c->scaleY = 2.0f;
    FRMdrawCell(2, 3, nullptr);
    const std::vector<uint32_t> twice = page();
    EXPECT_EQ(twice, general(true, {18, 2, 24, 4}, {21, 0, 24, 1}));
    EXPECT_EQ(twice[3 * 40 + 23], 0xFF000000u | 23u);
    // Mirrored: the glyph's pixels in reverse order.
    c->scaleX = -1.0f;
    c->scaleY = 1.0f;
    c->originX = 0;
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(px(16, 2), 0xFF000000u | 23u);
    EXPECT_EQ(px(18, 2), 0xFF000000u | 21u);
    EXPECT_EQ(px(19, 2), kBack);
}

TEST_F(Kernels, GlyphsOffTheStripAreClipped) {
    source(35, 1);  // glyph 11 has two of its three pixels
    c->srcW = 3;
    c->srcH = 1;
    c->posX = 20;
    mode(kExtDrawNumber, {8, 2, 0, -1, -1, 3, 0, -1, -1, -1, -1});  // list 0, plus: shows plus, 0
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(px(20, 0), 0xFF000000u | 33u);
    EXPECT_EQ(px(21, 0), 0xFF000000u | 34u);
    EXPECT_EQ(px(22, 0), kBack);
    EXPECT_EQ(px(23, 0), 0xFF000000u);
    // Glyph numbers and advances far outside the strip draw nothing and do not fault.
    clear();
    mode(kExtDrawNumber, {20, 2, 1, 1, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, 1 << 30, 12, 13});
    FRMdrawCell(2, 3, nullptr);
    c->scaleX = -3.0f;
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(page(), std::vector<uint32_t>(320, kBack));
    const Rectangle r{0, 0, 3, 1};
    const int32_t prm[11] = {1, 0, 0, 0, -1, 3, 7, -1, -1, -1, -1};
    EXPECT_EQ(BLTnumber(2, &r, &r, nullptr, 1, &r, &r, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
}

}  // namespace
