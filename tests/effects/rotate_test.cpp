// The rotation and zoom kernel: the plain draw at angle 0, nearest samples when scaled,
// the angle identities, exact quarter turns, the source walk's bounds, and hostile
// parameters.
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <vector>
#include "base/checked.h"
#include "cmdcall.h"
#include "effects/line.h"
#include "effects/quadscan.h"
#include "effects/rotate.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "kernelcell.h"

namespace {

constexpr uint32_t kBack = 0x20304050u;
constexpr int kSw = 8, kSh = 6;
uint32_t srcPx(int x, int y) { return 0xFF000000u | (uint32_t)(y + 1) << 8 | (uint32_t)(x + 1); }

class Rotate : public ::testing::Test {
protected:
    CellRec* c = nullptr;
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        ASSERT_EQ(DXGLcreateSurf(1, kSw, kSh, 0), 1);
        for (int y = 0; y < kSh; y++)
            for (int x = 0; x < kSw; x++) *DXGLpixel(DXGLsurf(1), x, y) = srcPx(x, y);
        ASSERT_EQ(DXGLcreateSurf(2, 40, 40, 0), 1);
        ASSERT_EQ(DXGLcreateSurf(3, 40, 40, 0), 1);
        DXGLfillRect(2, nullptr, kBack);
        DXGLfillRect(3, nullptr, kBack);
        c = CELLallocContext(3);
        c->shown = 1;
        c->srcSurface = 1;
        c->srcW = kSw;
        c->srcH = kSh;
        c->posX = 20;
        c->posY = 20;
        CALLcmd("CExtDraw", {3, kExtDrawRotate});
    }
    void TearDown() override {
        DXGLfreeAll();
        CELLfreeAll();
    }
    static uint32_t px(int s, int x, int y) { return *DXGLpixel(DXGLsurf(s), x, y); }
    static void params(std::initializer_list<int32_t> v) { kcExtPrm(3, 1, v); }
    void draw(int32_t surface) { FRMdrawCell(surface, 3, nullptr); }
    // Surface 2 after the kernel against surface 3 after a plain draw of the same cell.
    void expectLikePlainDraw(const char* what) {
        draw(2);
        const int32_t mode = c->extMode;
        c->extMode = 0;
        draw(3);
        c->extMode = mode;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) ASSERT_EQ(px(2, x, y), px(3, x, y)) << what << " at " << x << "," << y;
    }
    // Every pixel of surface 2 is `expect(x, y)`, or the background where that gives 0.
    template <class F>
    static void expectPicture(F expect, const char* what) {
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) {
                const uint32_t e = expect(x, y);
                ASSERT_EQ(px(2, x, y), e ? e : kBack) << what << " at " << x << "," << y;
            }
    }
};

TEST_F(Rotate, TableSlots) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawRotate), &BLTrotate);
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawLine), &BLTline);
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawPolyline), &BLTpolyline);
}

TEST_F(Rotate, AngleZeroOnAnUnscaledCellIsThePlainDraw) {
    struct Case {
        int32_t pivotX, pivotY, blend, opacity, tone, flags, posX, posY;
        uint32_t key;
    } cases[] = {
        {0, 0, 0, 255, 255, 0x10003, 20, 20, 0xFFFFFFu},
        {3, 2, 1, 128, 255, 0x10001, 20, 20, 0xFFFFFFu},   // alpha mix, source alpha
        {-50, 100, 2, 200, 100, 0x10003, 20, 20, 0xFFFFFFu},  // add, toned, pivot far off
        {4, 3, 3, 90, 255, 0x10001, -3, 37, srcPx(5, 0)},  // subtract, keyed, half off the page
    };
    for (const Case& k : cases) {
        DXGLfillRect(2, nullptr, kBack);
        DXGLfillRect(3, nullptr, kBack);
        params({0, k.pivotX, k.pivotY});
        c->blendMode = k.blend;
        c->opacity = k.opacity;
        c->tone = k.tone;
        c->toneColour = 0x123456;
        c->drawFlags = (uint32_t)k.flags;
        c->posX = k.posX;
        c->posY = k.posY;
        c->colourKey = k.key;
        expectLikePlainDraw("case");
    }
}

TEST_F(Rotate, AngleZeroScaledSamplesNearest) {
    // Twice the size from (21, 19): 16 x 12 pixels, each source pixel on 2 x 2.
    c->scaleX = c->scaleY = 2.0f;
    c->posX = 21;
    c->posY = 19;
    params({0, 5, 5});
    draw(2);
    expectPicture([](int x, int y) -> uint32_t {
        if (x < 21 || x >= 37 || y < 19 || y >= 31) return 0;
        return srcPx((x - 21) / 2, (y - 19) / 2);
    }, "x2");
    // Three quarters across (8 source columns over 6 pixels): the column steps by
    // 8 * 65536 / 6 = 87381 units, so pixel i takes column floor(i * 87381 / 65536).
    DXGLfillRect(2, nullptr, kBack);
    c->scaleX = 0.75f;
    c->scaleY = 1.0f;
    draw(2);
    const int cols[6] = {0, 1, 2, 3, 5, 6};
    expectPicture([&](int x, int y) -> uint32_t {
        if (x < 21 || x >= 27 || y < 19 || y >= 25) return 0;
        return srcPx(cols[x - 21], y - 19);
    }, "x0.75");
}

TEST_F(Rotate, QuarterTurnsArePixelExact) {
    // About the top-left corner (pivot 0, 0) at (20, 20): each source pixel lands on
    // the pixel its centre turns onto, clockwise on the page.
    struct Turn {
        int32_t angle;
        int (*x)(int sx, int sy);
        int (*y)(int sx, int sy);
    } turns[] = {
        {16384, [](int, int sy) { return 19 - sy; }, [](int sx, int) { return 20 + sx; }},
        {32768, [](int sx, int) { return 19 - sx; }, [](int, int sy) { return 19 - sy; }},
        {49152, [](int, int sy) { return 20 + sy; }, [](int sx, int) { return 19 - sx; }},
        {-16384, [](int, int sy) { return 20 + sy; }, [](int sx, int) { return 19 - sx; }},
    };
    for (const Turn& t : turns) {
        DXGLfillRect(2, nullptr, kBack);
        params({t.angle, 0, 0});
        draw(2);
        std::vector<uint32_t> want(40 * 40, kBack);
        for (int sy = 0; sy < kSh; sy++)
            for (int sx = 0; sx < kSw; sx++) want[t.y(sx, sy) * 40 + t.x(sx, sy)] = srcPx(sx, sy);
        expectPicture([&](int x, int y) { return want[y * 40 + x]; }, std::to_string(t.angle).c_str());
    }
}

TEST_F(Rotate, AngleIdentities) {
    // Only the low 16 bits count: a + 65536, a - 65536 and a give the same picture.
    for (int32_t a : {0, 5000, 30000, 45000}) {
        DXGLfillRect(3, nullptr, kBack);
        params({a, 3, 2});
        draw(3);
        for (int32_t same : {a + 65536, a - 65536}) {
            DXGLfillRect(2, nullptr, kBack);
            params({same, 3, 2});
            draw(2);
            for (int y = 0; y < 40; y++)
                for (int x = 0; x < 40; x++) ASSERT_EQ(px(2, x, y), px(3, x, y)) << a << " / " << same;
        }
    }
    // A turn that is not a quarter still draws: some pixels change, and only source
    // pixels appear.
    DXGLfillRect(2, nullptr, kBack);
    params({5000, 3, 2});
    draw(2);
    int drawn = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            const uint32_t p = px(2, x, y);
            if (p == kBack) continue;
            drawn++;
            const int sx = (int)(p & 0xFF) - 1, sy = (int)((p >> 8) & 0xFF) - 1;
            ASSERT_TRUE(sx >= 0 && sx < kSw && sy >= 0 && sy < kSh && p == srcPx(sx, sy)) << x << "," << y;
        }
    EXPECT_GT(drawn, kSw * kSh / 2);
    EXPECT_LE(drawn, kSw * kSh + 16);
}

TEST_F(Rotate, MirroredCellAndEmptyRectanglesDrawNothing) {
    params({0, 0, 0});
    c->scaleX = -1.0f;
    draw(2);
    expectPicture([](int, int) { return 0u; }, "mirrored");
    // Direct calls: an empty destination returns 1 before any surface is looked at; a
    // missing surface returns 0; an empty source draws nothing (mended: no division).
    const int32_t prm[3] = {1000, 2, 2};
    const Rectangle d{5, 5, 13, 11}, empty{5, 5, 5, 11}, s{0, 0, 8, 6}, s0{3, 0, 3, 6};
    EXPECT_EQ(BLTrotate(99, &empty, nullptr, nullptr, 99, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    EXPECT_EQ(BLTrotate(2, &d, nullptr, nullptr, 99, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTrotate(99, &d, nullptr, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTrotate(2, &d, nullptr, nullptr, 1, &s0, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    expectPicture([](int, int) { return 0u; }, "empty source");
}

TEST_F(Rotate, SamplesStayInsideTheSourceSurface) {
    // A source rectangle reaching past the surface: only the surface's columns are
    // drawn (mended: the original read past the surface's pixels).
    const Rectangle d{10, 10, 22, 16}, s{4, 0, 16, 6}, clip{0, 0, 40, 40};
    const int32_t prm[3] = {0, 0, 0};
    EXPECT_EQ(BLTrotate(2, &d, &clip, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    expectPicture([](int x, int y) -> uint32_t {
        if (x < 10 || x >= 14 || y < 10 || y >= 16) return 0;
        return srcPx(x - 10 + 4, y - 10);
    }, "past the source");
}

TEST_F(Rotate, ClipLimitsTheTurnedImage) {
    params({16384, 0, 0});
    const Rectangle clip{15, 22, 18, 24};
    FRMdrawCell(2, 3, &clip);
    expectPicture([](int x, int y) -> uint32_t {
        if (x < 15 || x >= 18 || y < 22 || y >= 24) return 0;
        return srcPx(y - 20, 19 - x);
    }, "clipped quarter turn");
}

TEST_F(Rotate, HostileParametersStayInBounds) {
    std::mt19937 rng(7);
    const int32_t big[] = {0, 1, -1, 7, 40, -40, 65535, 1 << 20, -(1 << 20), INT32_MAX, INT32_MIN};
    auto pick = [&] { return WRAPadd(big[rng() % (sizeof big / sizeof big[0])], (int32_t)(rng() % 3) - 1); };
    for (int i = 0; i < 3000; i++) {
        const Rectangle d{pick(), pick(), pick(), pick()}, s{pick(), pick(), pick(), pick()};
        const Rectangle clip{pick(), pick(), pick(), pick()};
        const int32_t prm[3] = {(int32_t)rng(), pick(), pick()};
        c->blendMode = (int32_t)(rng() % 5);
        c->opacity = pick();
        c->tone = pick();
        BLTcurDraw = c;
        BLTrotate(2, &d, i % 2 ? &clip : nullptr, nullptr, i % 3 ? 1 : 2, &s, nullptr, nullptr, 0, 0, 0, prm,
                  nullptr, 0, 0xFFFFFF);
        BLTcurDraw = nullptr;
    }
}

// The fraction has 16 bits, so the change is reached exactly over up to 65536 advances.
TEST(QuadScanStep, ReachesItsChangeExactlyAndJumpsLikeSingleSteps) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 400; i++) {
        const int64_t n = (int64_t)(rng() % (1ull << 40)) - (1ll << 39), d = 1 + (int64_t)(rng() % 65536);  // exact up to 65536 advances
        QSstep a = QSstepMake(n, d), b = a;
        int64_t va = 0, vb = 0;
        for (int64_t k = 0; k < d; k++) QSadvance(va, a);
        EXPECT_EQ(va, n) << n << "/" << d;
        const int64_t part = (int64_t)(rng() % (uint64_t)d);
        QSadvanceBy(vb, b, part);
        QSadvanceBy(vb, b, d - part);
        EXPECT_EQ(vb, n) << n << "/" << d << " in " << part;
    }
    // Agrees with the graphics core's 32-bit stepper where that one does not wrap.
    for (auto [n, d] : {std::pair{7, 3}, {-7, 3}, {1, 65536}, {100, 65536}, {-65536, 16384}}) {
        BLTstep s;
        BLTstepInit(&s, n, d);
        const QSstep q = QSstepMake(n, d);
        EXPECT_EQ(q.sign, s.sign);
        EXPECT_EQ(q.step, s.step);
        EXPECT_EQ(q.frac, s.frac);
    }
}

}  // namespace
