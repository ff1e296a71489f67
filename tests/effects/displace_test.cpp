// The displacement kernel: the record index of a map pixel, the forward walk laying each
// pixel down at its record's offset with the record's weight, and the reads kept inside
// the surfaces and the table.
#include "effects/displace.h"

#include <cstring>
#include <random>
#include <tuple>

#include "graphics/blt.h"
#include "kernelcell.h"

namespace {

class Displace : public KernelCell {
protected:
    uint8_t* t = nullptr;
    void SetUp() override {
        make(kExtDrawDisplace, 16, 8, 64, 32);
        c->posX = 10;
        c->posY = 10;
        ASSERT_EQ(DXGLcreateSurf(5, 16, 8, 0), 1);  // the map, all 0: record 0 everywhere
        t = TBLalloc(6, 8 * 4);
        CALLcmd("CExtPrm", {3, 0, 5, 0});
        params(1, {6, 1, 0, 0, 0, 0, 0});  // one blue bit: blue 128 and above take record 1
    }
    void rec(int i, uint8_t alpha, int16_t dx, int16_t dy) {
        t[8 * i + 3] = alpha;
        std::memcpy(t + 8 * i + 4, &dx, 2);
        std::memcpy(t + 8 * i + 6, &dy, 2);
    }
};

TEST(DisplaceIndex, BitsAndBiases) {
    const int32_t none[3] = {0, 0, 0};
    struct Case {
        uint32_t map;
        int32_t bits[3], bias[3];
        uint32_t index;
    } cases[] = {
        {0x008040C0u, {2, 3, 1}, {0, 0, 0}, 43},      // 3 + (2 << 2) + (1 << 5)
        {0xFF8040C0u, {2, 3, 1}, {0, 0, 0}, 43},      // the map's alpha is ignored
        {0x000000FAu, {8, 0, 0}, {10, 0, 0}, 255},    // 250 + 10 clamps to 255
        {0x000000FAu, {8, 0, 0}, {-300, 0, 0}, 0},    // and - 300 to 0
        {0x000000FAu, {8, 0, 0}, {0x10005, 0, 0}, 255},  // only the low 16 bits: + 5
        {0x00FFFFFFu, {0, 0, 0}, {0, 0, 0}, 0},       // nothing kept: record 0
        {0x00FFFF80u, {9, 12, -3}, {0, 0, 0}, 0x80 + (0xFF << 8)},  // bits clamped to 0-8
        {0x00123456u, {8, 8, 8}, {0, 0, 0}, 0x123456},
    };
    for (const Case& k : cases) EXPECT_EQ(BLTdisplaceIndex(k.map, k.bits, k.bias), k.index) << k.map;
    EXPECT_EQ(BLTdisplaceIndex(0x00000040u, none, none), 0u);
}

TEST_F(Displace, OneRecordMovesTheBlockAndIsNeverThePlainCopy) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawDisplace), &BLTdisplace);
    rec(0, 255, 0, 0);
    draw();
    drawPeer();
    EXPECT_NE(same(), "");
    // Constant opacity, blend 0, weight 255: floor(s * 127 / 128) + floor(d / 128).
    auto weighed = [](uint32_t s, uint32_t d) {
        uint32_t r = 0;
        for (int c = 0; c < 32; c += 8) r |= (((s >> c & 0xFF) * 127 / 128) + (d >> c & 0xFF) / 128) << c;
        return r;
    };
    EXPECT_EQ(px(2, 10, 10), weighed(kcSrc(0, 0), kKcBack));
    EXPECT_EQ(px(2, 25, 17), weighed(kcSrc(15, 7), kKcBack));
    refill();
    rec(0, 255, 3, -2);
    draw();
    EXPECT_EQ(px(2, 13, 8), weighed(kcSrc(0, 0), kKcBack));
    EXPECT_EQ(px(2, 12, 8), kKcBack);
    EXPECT_EQ(px(2, 13, 16), kKcBack);  // the block's own last rows are not reached
    // Source alpha 255 and record alpha 128, blend 0: a' = 127 and k = 126, where the
    // record alone (constant opacity) gives 127.
    for (int x = 0; x < 16; x++) px(1, x, 0) = 0xFF804000u;
    rec(0, 128, 3, -2);
    c->drawFlags = 0x10001;
    refill();
    draw();
    EXPECT_EQ(px(2, 13, 8), 0x8D573F28u);
    c->drawFlags = 0x10003;
    refill();
    draw();
    EXPECT_EQ(px(2, 13, 8), 0x8F584028u);
}

TEST_F(Displace, RecordsWithoutWeightTheMapAndTheOrderOfTheWalk) {
    rec(0, 0, 0, 0);
    const int32_t prm[7] = {6, 1, 0, 0, 0, 0, 0};
    const Rectangle d{10, 10, 0, 0}, s{0, 0, 16, 8}, clip{0, 0, 64, 32};
    EXPECT_EQ(BLTdisplace(2, &d, &clip, nullptr, 1, &s, nullptr, nullptr, 5, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    drawPeer();
    EXPECT_EQ(px(2, 10, 10), kKcBack);
    EXPECT_NE(px(4, 10, 10), kKcBack);
    // Column 1's map pixel picks record 1, which moves it onto column 0: it is laid over
    // what column 0 left there.
    rec(0, 255, 0, 0);
    rec(1, 255, -1, 0);
    px(5, 1, 0) = 0x000000FFu;
    px(1, 0, 0) = 0x00000028u;  // blue 40
    px(1, 1, 0) = 0x00000014u;  // blue 20
    draw();
    EXPECT_EQ(px(2, 10, 10) & 0xFF, 19u);  // 20 * 127 / 128 over 39 / 128; the other way round 39
    EXPECT_EQ(px(2, 11, 10), kKcBack);      // nothing reached column 1
    // Add and subtract with the record weight.
    c->blendMode = 2;
    c->opacity = 255;
    refill();
    draw();
    EXPECT_EQ(px(2, 10, 10) & 0xFF, 0x50u + 39 + 19);
    // A keyed source pixel stays where it is.
    c->blendMode = 0;
    c->colourKey = 0x00000014u;
    refill();
    draw();
    EXPECT_EQ(px(2, 10, 10) & 0xFF, 39u);
}

TEST_F(Displace, ReadsStayInsideTheSurfacesAndTheTable) {
    rec(0, 255, 0, 0);
    params(2, {8, 8, 8});  // indexes up to 2^24 - 1; the table holds 4 records
    for (int x = 0; x < 16; x++) px(5, x, 0) = (uint32_t)x;  // blue 0-15: records 0-3 exist
    draw();
    EXPECT_NE(px(2, 10, 10), kKcBack);
    EXPECT_EQ(px(2, 14, 10), kKcBack);  // index 4: past the table, not drawn
    // A map smaller than the source rectangle: only the pixels it covers move.
    DXGLfreeSurf(5);
    ASSERT_EQ(DXGLcreateSurf(5, 4, 2, 0), 1);
    params(2, {0, 0, 0});
    refill();
    draw();
    EXPECT_NE(px(2, 13, 11), kKcBack);
    EXPECT_EQ(px(2, 14, 11), kKcBack);
    EXPECT_EQ(px(2, 13, 12), kKcBack);
    const int32_t prm[7] = {6, 0, 0, 0, 0, 0, 0};
    const Rectangle d{10, 10, 0, 0}, s{0, 0, 16, 8}, far{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    const Rectangle mirrored{15, 0, -1, 8}, clip{0, 0, 64, 32};
    EXPECT_EQ(BLTdisplace(2, &far, &far, nullptr, 1, &far, nullptr, nullptr, 5, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
    EXPECT_EQ(BLTdisplace(2, &d, &clip, nullptr, 1, &mirrored, nullptr, nullptr, 5, 0, 0, prm, nullptr, 0, 0xFFFFFF),
              1);
    for (int32_t slot : {-1, 7, 32}) {
        const int32_t p2[7] = {slot, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(BLTdisplace(2, &d, &clip, nullptr, 1, &s, nullptr, nullptr, 5, 0, 0, p2, nullptr, 0, 0xFFFFFF), 1);
    }
    // A missing map, source or destination: nothing drawn, 0.
    for (auto [dst, src, map] : {std::tuple{2, 1, 9}, {2, 9, 5}, {9, 1, 5}})
        EXPECT_EQ(BLTdisplace(dst, &d, &clip, nullptr, src, &s, nullptr, nullptr, map, 0, 0, prm, nullptr, 0, 0xFFFFFF),
                  0);
}

// Eight pixels at once against one at a time, at every SIMD level: a map of runs of one
// colour (some shorter than eight, some crossing the groups), sixteen records that move
// up to five pixels each way, some without weight and some off the clip, source pixels
// that are the key, every place of the clip's right edge in a group, in every alpha
// source, blend and tone.
TEST_F(Displace, EverySimdLevelLaysAsOnePixelAtATime) {
    make(kExtDrawDisplace, 48, 16, 64, 32);
    c->posX = 6;
    c->posY = 7;
    ASSERT_EQ(DXGLcreateSurf(5, 48, 16, 0), 1);
    std::mt19937 rng(18);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 48;) {
            const uint32_t colour = (uint32_t)rng() & 0xC0C0u;
            for (int n = 1 + (int)(rng() % 20); n > 0 && x < 48; n--) px(5, x++, y) = colour;
        }
    c->colourKey = kcSrc(9, 3);
    for (int i = 0; i < 48 * 16 / 6; i++) px(1, (int)(rng() % 48), (int)(rng() % 16)) = c->colourKey;
    t = TBLalloc(6, 8 * 16);
    for (int i = 0; i < 16; i++)
        rec(i, (uint8_t)(i % 5 == 0 ? 0 : rng() % 256), (int16_t)(rng() % 11 - 5), (int16_t)(rng() % 11 - 5));
    CALLcmd("CExtPrm", {3, 0, 5, 0});
    params(1, {6, 2, 2, 0, 0, 0, 0});
    for (int32_t right = 40; right < 48; right++) {
        const Rectangle clip{9, 8, right, 20};
        for (int32_t flags : {0x10003, 0x10001})
            for (int32_t blend : {0, 1, 2, 3})
                for (int32_t tone : {255, 150}) {
                    c->drawFlags = flags;
                    c->blendMode = blend;
                    c->opacity = 190;
                    c->tone = tone;
                    BLTsetSimdLevel(kSimdScalar);
                    refill();
                    draw(4, &clip);
                    for (int32_t level = kSimdSSE2; level <= BLTcpuLevel(); level++) {
                        BLTsetSimdLevel(level);
                        DXGLfillRect(2, nullptr, kKcBack);
                        draw(2, &clip);
                        EXPECT_EQ(same(), "") << "level " << level << " flags " << flags << " blend " << blend
                                              << " tone " << tone << " clip right " << right;
                    }
                }
    }
    BLTselectKernels();
}

// The map is the destination itself: each pixel reads its record from the map as the
// pixels laid before it left it. Every map pixel starts on record 1, which lays its
// pixel one to the right with a blue below 128 (record 0, which lays nothing): so
// pixel 0 lays column 1, pixel 1 then finds record 0, pixel 2 lays column 3, and so on.
TEST_F(Displace, AMapThatIsTheDestinationIsReadAsItIsLaid) {
    constexpr uint32_t kMap = 0xFF0000FFu;
    rec(0, 0, 0, 0);
    rec(1, 255, 1, 0);
    c->posX = 0;
    c->posY = 0;
    CALLcmd("CExtPrm", {3, 0, 2, 0});
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++) {
        BLTsetSimdLevel(level);
        DXGLfillRect(2, nullptr, kMap);
        draw();
        for (int y = 0; y < 8; y++)
            for (int x = 0; x <= 16; x++)
                EXPECT_EQ(px(2, x, y) != kMap, x % 2 == 1) << "level " << level << " at " << x << "," << y;
    }
    BLTselectKernels();
}

}  // namespace
