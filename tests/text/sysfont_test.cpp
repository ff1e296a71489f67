// The machine's fonts through fontconfig and FreeType: the faces listed, the cell
// height kept, the widest glyph growing with the width asked, bi-level glyphs and the
// opaque cell.
#include "platform/platform.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

std::string gothicFace() {
    std::vector<PLTfontFace> faces((size_t)PLTfontFaces(nullptr, 0));
    PLTfontFaces(faces.data(), (int)faces.size());
    for (const PLTfontFace& f : faces) {
        EXPECT_EQ(f.charset, 128);
        EXPECT_EQ(f.pitchAndFamily & 3, 1);
        EXPECT_EQ(f.outline, 1);
        EXPECT_NE(f.name[0], '@');
        if (SJIStoUtf8(f.name).find("ゴシック") != std::string::npos) return f.name;
    }
    return "";
}

TEST(SystemFonts, FacesAndMetrics) {
    const std::string face = gothicFace();
    if (face.empty()) GTEST_SKIP() << "no Japanese gothic face installed (scripts/deps.sh)";
    int lastMax = 0;
    for (int width = 1; width <= 30; width++) {
        const int f = PLTfontCreate(face.c_str(), 24, width, 600);
        ASSERT_GT(f, 0);
        PLTfontMetrics m{};
        ASSERT_EQ(PLTfontGetMetrics(f, &m), 1);
        EXPECT_EQ(m.height, 24);
        EXPECT_GT(m.ascent, 12);
        EXPECT_LT(m.ascent, 24);
        EXPECT_GE(m.maxCharWidth, lastMax) << width;  // monotone in the width asked
        EXPECT_GE(m.maxCharWidth, 2 * width);
        EXPECT_LE(m.maxCharWidth, 2 * width + 2);
        lastMax = m.maxCharWidth;
        PLTfontDestroy(f);
    }
    // An unknown face makes a font that keeps its size and draws nothing.
    const int none = PLTfontCreate("no such face", 16, 8, 400);
    ASSERT_GT(none, 0);
    std::vector<uint32_t> px(32 * 32, 7);
    PLTfontDraw(none, "A", 1, px.data(), 32, 32, 32, 0, 0, 1, 0, 0);
    EXPECT_EQ(std::set<uint32_t>(px.begin(), px.end()), std::set<uint32_t>{7});
    PLTfontDestroy(none);
}

TEST(SystemFonts, BiLevelGlyphsAndTheOpaqueCell) {
    const std::string face = gothicFace();
    if (face.empty()) GTEST_SKIP() << "no Japanese gothic face installed (scripts/deps.sh)";
    const int f = PLTfontCreate(face.c_str(), 24, 12, 400);
    const std::string kan = SJISfromUtf8("漢");
    std::vector<uint32_t> px(40 * 30, 7);
    const int adv = PLTfontDraw(f, kan.c_str(), 2, px.data(), 40, 40, 30, 4, 3, 0xABCDEF, 0, 0);
    EXPECT_EQ(adv, 24);
    size_t set = 0;
    for (size_t i = 0; i < px.size(); i++) {
        ASSERT_TRUE(px[i] == 7 || px[i] == 0xABCDEF) << i;  // never a grey edge
        if (px[i] == 0xABCDEF) {
            set++;
            EXPECT_GE(i % 40, 4u);
            EXPECT_LT(i % 40, 28u);
            EXPECT_GE(i / 40, 3u);
            EXPECT_LT(i / 40, 27u);
        }
    }
    EXPECT_GT(set, 40u);
    // Opaque: the cell (advance by height) is filled first; half-width glyphs step 12.
    std::fill(px.begin(), px.end(), 7);
    EXPECT_EQ(PLTfontDraw(f, "A", 1, px.data(), 40, 40, 30, 0, 0, 1, 1, 2), 12);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            const uint32_t p = px[(size_t)y * 40 + x];
            if (x < 12 && y < 24) EXPECT_TRUE(p == 1 || p == 2);
            else EXPECT_EQ(p, 7u);
        }
    // Clipped at every edge, even far outside.
    PLTfontDraw(f, kan.c_str(), 2, px.data(), 40, 40, 30, -10, -10, 1, 1, 2);
    PLTfontDraw(f, kan.c_str(), 2, px.data(), 40, 40, 30, 30, 20, 1, 1, 2);
    PLTfontDraw(f, kan.c_str(), 2, px.data(), 40, 40, 30, -100000, 100000, 1, 1, 2);
    PLTfontDestroy(f);
}

// A glyph drawn at a list of offsets in one pass is the glyph drawn transparently at
// each offset in turn: glyphs of many 64-pixel words, offsets out to the reach of 32
// each way, the buffer's edges cut through the union, and lists that share the glyph
// (each kept apart, the first again after the others).
TEST(SystemFonts, AUnionOfOffsetsIsTheGlyphDrawnAtEachOffset) {
    const std::string face = gothicFace();
    if (face.empty()) GTEST_SKIP() << "no Japanese gothic face installed (scripts/deps.sh)";
    const std::vector<int16_t> lists[] = {
        {1, 1, 1, 0, 0, 1},
        {-32, 0, 32, 0, 0, -32, 0, 32, 31, -31, -1, 1},
        {2, 2, -2, -2, 2, -2, -2, 2, 0, 0},
        {1, 1, 1, 0, 0, 1},
    };
    const std::string glyphs[] = {SJISfromUtf8("漢"), SJISfromUtf8("鬱"), "W"};
    struct Place {
        int x, y;
    } places[] = {{40, 40}, {-70, -50}, {230, 150}, {-5, 200}};
    constexpr int W = 300, H = 260;
    for (const int height : {24, 120, 240}) {
        const int f = PLTfontCreate(face.c_str(), height, height / 2, 600);
        ASSERT_GT(f, 0);
        for (const std::string& g : glyphs)
            for (const std::vector<int16_t>& offsets : lists)
                for (const Place& at : places) {
                    std::vector<uint32_t> one((size_t)W * H, 7), each((size_t)W * H, 7);
                    const int n = (int)offsets.size() / 2;
                    ASSERT_EQ(PLTfontDrawUnion(f, g.c_str(), (int)g.size(), one.data(), W, W, H, at.x, at.y, 0xABCDEF,
                                               offsets.data(), n),
                              1);
                    for (int k = 0; k < n; k++)
                        PLTfontDraw(f, g.c_str(), (int)g.size(), each.data(), W, W, H, at.x + offsets[2 * k],
                                    at.y + offsets[2 * k + 1], 0xABCDEF, 0, 0);
                    ASSERT_EQ(one, each) << "height " << height << " glyph " << g << " offsets " << n << " at "
                                         << at.x << "," << at.y;
                }
        PLTfontDestroy(f);
    }
}

}  // namespace
