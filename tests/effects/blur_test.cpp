// The recursive blur kernel: its lag table, worked rows in the three filter modes, the
// plain unkeyed draw when both filters are off, the factor of the source-alpha blends
// and the filters over a clipped row.
#include <random>
#include <utility>
#include <vector>
#include "effects/blur.h"
#include "graphics/blt.h"
#include "kernelcell.h"

namespace {

class Blur : public KernelCell {
protected:
    void SetUp() override { make(kExtDrawBlur, 32, 16, 64, 32); }
    // The source's first row of `blue` values (green, red and alpha 0) and a one-row cell.
    void row(std::initializer_list<int> blue) {
        int x = 0;
        for (int b : blue) px(1, x++, 0) = (uint32_t)b;
        c->srcW = x;
        c->srcH = 1;
    }
    std::vector<uint32_t> drawn(int n) {
        refill();
        draw();
        std::vector<uint32_t> v;
        for (int x = 0; x < n; x++) v.push_back(px(2, x, 0));
        return v;
    }
};

TEST(BlurLag, TableValues) {
    const std::pair<int32_t, int32_t> cases[] = {{1672, 0}, {1673, 1}, {1851, 2}, {1967, 5},  {2000, 8},
                                                 {2010, 10}, {2020, 14}, {2030, 22}, {2040, 51}, {2044, 103},
                                                 {2046, 207}, {2047, 415}, {1024, 0}, {1, 0},    {0, 0},
                                                 {-7, 0},     {2048, 415}, {1 << 30, 415}};
    for (auto [decay, lag] : cases) EXPECT_EQ(BLTblurLag(decay), lag) << decay;
    for (int32_t i = 2; i <= kBlurMaxDecay; i++) EXPECT_LE(BLTblurLag(i - 1), BLTblurLag(i)) << i;
}

TEST_F(Blur, TableSlotAndDecaysOffDrawPlainlyWithoutTheKey) {
    EXPECT_EQ(BLTkernelAt(kKernelExtBase + kExtDrawBlur), &BLTblur);
    c->posX = 5;
    c->posY = 3;
    c->drawFlags = 0x10001;
    c->colourKey = kcSrc(4, 4);
    for (auto [d, e] : {std::pair{0, 0}, {-5, 0}, {0, -2047}}) {
        params(1, {777, d, e});
        refill();
        draw();
        c->colourKey = 0xFFFFFF;
        drawPeer();
        c->colourKey = kcSrc(4, 4);
        EXPECT_EQ(same(), "") << d << " " << e;
        EXPECT_NE(px(2, 9, 7), kKcBack);  // the keyed pixel is drawn
    }
}

TEST_F(Blur, WorkedRows) {
    // Halves: the left-to-right mix starts at the first pixel exactly; constant opacity
    // gives every value alpha 255.
    row({200, 0, 100, 100});
    params(2, {1024, 0});
    EXPECT_EQ(drawn(5), (std::vector<uint32_t>{0xFF0000C8u, 0xFF000064u, 0xFF000064u, 0xFF000064u, kKcBack}));
    params(2, {0, 1024});
    EXPECT_EQ(drawn(4), (std::vector<uint32_t>{0xFF00007Du, 0xFF000032u, 0xFF000064u, 0xFF000064u}));
    // Both: lags 0, each column the average of the two mixes, rounded down.
    params(2, {1024, 1024});
    EXPECT_EQ(drawn(4), (std::vector<uint32_t>{0xFF0000A2u, 0xFF00004Bu, 0xFF000064u, 0xFF000064u}));
}

TEST_F(Blur, AUniformRowStaysItsColourInEveryMode) {
    for (int x = 0; x < 32; x++) px(1, x, 0) = 0x00336699u;  // alpha 0 comes out 255
    c->srcH = 1;
    for (auto [d, e] : {std::pair{1024, 0}, {0, 2047}, {2047, 2047}, {5000, 9000}, {1, -1}, {300, 2046}}) {
        params(2, {d, e});
        for (uint32_t v : drawn(32)) EXPECT_EQ(v, 0xFF336699u) << d << " " << e;
    }
}

TEST_F(Blur, TheTwoFilterModeLooksAhead) {
    // A step from black to white at column 24 of a 32-pixel row: with a lag of 51 (cut to
    // the row) the left-to-right filter meets the white from the first column on,
    // with a lag of 0 only at the step.
    for (int x = 0; x < 32; x++) px(1, x, 0) = x < 24 ? 0u : 0xFFFFFFFFu;
    c->srcH = 1;
    params(2, {2040, 1});
    std::vector<uint32_t> ahead = drawn(32);
    params(2, {1024, 1});
    std::vector<uint32_t> plain = drawn(32);
    EXPECT_EQ(plain[10] & 0xFFFFFF, 0u);
    EXPECT_NE(ahead[10] & 0xFFFFFF, 0u);
}

TEST_F(Blur, SourceAlphaBlendsWeighWithoutTheFinishsRounding) {
    for (int x = 0; x < 32; x++) px(1, x, 0) = 0xFF404040u;
    c->srcH = 1;
    c->drawFlags = 0x10001;
    c->blendMode = 2;  // add at opacity 255: the factor is 255, so 0x40 adds 0x40, not 0x3F
    params(2, {1024, 0});
    EXPECT_EQ(drawn(1)[0], 0xFF708090u);
    c->blendMode = 3;
    EXPECT_EQ(drawn(1)[0], 0x00000010u);
    // Source alpha, blend 0: the ordinary finish's factor, the alpha itself.
    for (int x = 0; x < 32; x++) px(1, x, 0) = 0x80FF0000u;
    c->blendMode = 0;
    EXPECT_EQ(drawn(1)[0], 0x50972028u);
}

TEST_F(Blur, ACellNarrowerThanTheClipBlursWithinItself) {
    c->posX = 20;
    c->posY = 2;
    c->srcX = 4;
    c->srcW = 12;
    params(2, {2030, 2000});
    draw();
    const Rectangle tight{20, 0, 32, 32};
    draw(4, &tight);
    EXPECT_EQ(same(), "");
    EXPECT_EQ(px(2, 19, 2), kKcBack);
    EXPECT_EQ(px(2, 32, 2), kKcBack);
    EXPECT_NE(px(2, 20, 2), kKcBack);
    // A clip inside the cell: the filters run over the part shown.
    refill();
    const Rectangle inner{24, 0, 28, 32};
    draw(2, &inner);
    for (int x = 0; x < 64; x++) EXPECT_EQ(px(2, x, 2) == kKcBack, x < 24 || x >= 28) << x;
    const int32_t prm[3] = {0, 1024, 1024};
    const Rectangle d{0, 0, 0, 0}, s{0, 0, 32, 16};
    EXPECT_EQ(BLTblur(9, &d, nullptr, nullptr, 1, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BLTblur(2, &d, nullptr, nullptr, 9, &s, nullptr, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 0);
    const Rectangle far{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(BLTblur(2, &far, &far, nullptr, 1, &far, &far, nullptr, 0, 0, 0, prm, nullptr, 0, 0xFFFFFF), 1);
}

// The filters' vector form against the scalar one: random pixels, each filter mode with
// short and long lags, constant and source alpha in each blend, at every SIMD level.
TEST_F(Blur, EverySimdLevelBlursAsTheScalarForm) {
    std::mt19937 rng(77);
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++) px(1, x, y) = (uint32_t)rng();
    const std::pair<int32_t, int32_t> decays[] = {{1024, 0}, {0, 2047}, {1960, 1850}, {2047, 2047}, {1, 1500}};
    for (auto [d, e] : decays)
        for (int32_t flags : {0x10003, 0x10001})
            for (int32_t blend : {1, 2, 3}) {
                c->srcH = sh - 2 * (blend % 2);  // rows in fours, and two over
                params(2, {d, e});
                c->drawFlags = flags;
                c->blendMode = blend;
                c->opacity = 200 + blend;
                c->tone = blend == 2 ? 255 : 180;
                BLTsetSimdLevel(kSimdScalar);
                refill();
                draw(4);
                for (int32_t level = kSimdSSE2; level <= BLTcpuLevel(); level++) {
                    BLTsetSimdLevel(level);
                    DXGLfillRect(2, nullptr, kKcBack);
                    draw();
                    EXPECT_EQ(same(), "") << "level " << level << " decays " << d << " " << e << " flags " << flags
                                          << " blend " << blend;
                }
            }
    BLTselectKernels();
}

// Drawn onto its own surface one row down, each row blurs the row drawn just before it:
// the same at every SIMD level.
TEST_F(Blur, OntoItsOwnRowsBelowAtEverySimdLevel) {
    params(2, {1960, 1850});
    c->posY = 1;
    c->srcH = sh - 1;
    std::vector<uint32_t> first;
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++) {
        BLTsetSimdLevel(level);
        for (int y = 0; y < sh; y++)
            for (int x = 0; x < sw; x++) px(1, x, y) = kcSrc(x, y);
        draw(1);
        std::vector<uint32_t> got;
        for (int y = 0; y < sh; y++)
            for (int x = 0; x < sw; x++) got.push_back(px(1, x, y));
        if (level == kSimdScalar) first = got;
        EXPECT_TRUE(got == first) << "level " << level;
        // The last row is a blur of a blur of ... the first.
        EXPECT_NE(got[(size_t)(sh - 1) * sw + 5], kcSrc(5, sh - 2));
    }
    BLTselectKernels();
}

}  // namespace
