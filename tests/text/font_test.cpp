// Font slots: which face each family takes from the machine's face list, and the width
// search that makes each slot's two fonts.
#include "fontrec.h"
#include "platform/text.h"
#include "text/font.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string sj(const char* utf8) { return SJISfromUtf8(utf8); }

struct RoleCase {
    const char* what;
    std::vector<const char*> faces;  // UTF-8
    int32_t roles[3];
    const char* gothic;              // the face of slot 0 (UTF-8, "" none)
    const char* mincho;              // slot 1
    const char* brush;               // slot 2
};

TEST(FontSlots, RolesFromTheFaceList) {
    const RoleCase cases[] = {
        {"include order wins over list order",
         {"IPAゴシック", "ＭＳ ゴシック", "ＭＳ 明朝", "ＤＦ行書体"},
         {0, 0, 0}, "ＭＳ ゴシック", "ＭＳ 明朝", "ＤＦ行書体"},
        {"another gothic face alone",
         {"IPAゴシック", "IPA明朝", "HG行書体"},
         {1, 1, 1}, "IPAゴシック", "IPA明朝", "HG行書体"},
        {"excluded faces are never taken",
         {"ＤＣゴシック", "DC明朝", "@ＭＳ 明朝", "HG行書体影付", "HG行書袋", "IPA明朝", "IPAゴシック"},
         {1, 1, -1}, "IPAゴシック", "IPA明朝", "IPA明朝"},
        {"no brush face: the mincho face",
         {"ＭＳ ゴシック", "ＭＳ 明朝"},
         {0, 0, -1}, "ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ 明朝"},
        {"only a gothic face: every family's second fallback",
         {"ＭＳ ゴシック"},
         {0, -2, -2}, "ＭＳ ゴシック", "ＭＳ ゴシック", "ＭＳ ゴシック"},
        {"no faces at all", {}, {-3, -3, -3}, "", "", ""},
        {"a trail byte 0x40 is no at sign: the ideographic space stays",
         {"IPA　ゴシック"},
         {1, -2, -2}, "IPA　ゴシック", "IPA　ゴシック", "IPA　ゴシック"},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFonts rec;
        for (const char* f : c.faces) RecordingFonts::addFace(sj(f).c_str());
        FNTsetup();
        EXPECT_EQ(FNTroleResult[0], c.roles[0]);
        EXPECT_EQ(FNTroleResult[1], c.roles[1]);
        EXPECT_EQ(FNTroleResult[2], c.roles[2]);
        const char* want[3] = {c.gothic, c.mincho, c.brush};
        for (int32_t slot = 0; slot < kFontSlots; slot++) {
            const FontSlot* s = FNTslot(slot);
            const std::string got = s->faceName ? SJIStoUtf8(s->faceName) : "";
            ASSERT_EQ(got, want[slot % 3]) << slot;
        }
        FNTrelease();
        EXPECT_EQ(RecordingFonts::liveFonts(), 0);
    }
}

TEST(FontSlots, OnlyFixedPitchOutlineFacesOfTheJapaneseSetAreListed) {
    RecordingFonts rec;
    RecordingFonts::addFace(sj("Pゴシック").c_str(), 128, 0x32);     // proportional
    RecordingFonts::addFace(sj("@縦ゴシック").c_str());               // vertical writing
    RecordingFonts::addFace(sj("点ゴシック").c_str(), 128, 0x31, 0);  // not an outline face
    RecordingFonts::addFace(sj("欧ゴシック").c_str(), 0);             // another character set
    RecordingFonts::addFace(sj("等幅ゴシック").c_str());
    FNTenumerate();
    ASSERT_EQ(FontFaceCount, 1);
    EXPECT_EQ(SJIStoUtf8(FontFaceList[0].name), "等幅ゴシック");
    FNTfreeList();
}

TEST(FontSlots, ContainsComparesWholeCharacters) {
    EXPECT_EQ(FNTcontains("abc", "bc"), 1);
    EXPECT_EQ(FNTcontains("abc", ""), 0);
    EXPECT_EQ(FNTcontains("", "a"), 0);
    // 0x81 0x40 is the ideographic space: its trail byte is no "@".
    EXPECT_EQ(FNTcontains("A\x81\x40", "@"), 0);
    EXPECT_EQ(FNTcontains("A\x81\x40@", "@"), 1);
    // "DC" in a double-byte name matches only at a character start.
    EXPECT_EQ(FNTcontains(sj("ＤＣ").c_str(), sj("ＤＣ").c_str()), 1);
}

// Slot 9 (size 3, 12/6) of the model face, made: its words and its two fonts.
void expectSizeThreeFonts() {
    const FontSlot* s = FNTslot(9);
    EXPECT_EQ(s->height, 12);
    EXPECT_EQ(s->width, 11);
    EXPECT_EQ(s->nominalHeight, 12);
    EXPECT_EQ(s->nominalWidth, 6);
    const FontCall& normal = RecordingFonts::fonts[FNTfont(9, 1) - 1];
    const FontCall& twice = RecordingFonts::fonts[FNTfont(9, 2) - 1];
    EXPECT_EQ(normal.width, 5);
    EXPECT_EQ(normal.height, 12);
    EXPECT_EQ(twice.width, 10);
    EXPECT_EQ(twice.height, 24);
    EXPECT_EQ(RecordingFonts::liveFonts(), 2 * kFontSlots);
}

// The model face measures 2 x width + 1 (bold): the normal font of size 3 (12/6) ends
// at width 5 (11 <= 12), the double one at width 10 (21 <= 24); every superseded font is
// gone and the slot keeps the measured height and widest glyph.
TEST(FontSlots, WidthSearchEndsAtTheWidestFittingFont) {
    RecordingFonts rec;
    RecordingFonts::addFace(sj("ＭＳ ゴシック").c_str());
    FNTsetup();
    expectSizeThreeFonts();
    EXPECT_EQ(FNTslot(9)->weight, 600);
    EXPECT_EQ(FNTslot(24)->weight, 900);
    EXPECT_EQ(FNTfont(39, 1), 0);
    EXPECT_EQ(FNTfont(-1, 2), 0);
    EXPECT_EQ(FNTslot(39), nullptr);
    FNTrelease();
}

// Making a slot leaves the measured size in its words 0 and 1; making it again (as after
// a mode switch) must start from the nominal size all the same. Three times over, the
// model face gives the fonts of a single making: 5 and 10 wide for size 3 (12/6).
TEST(FontSlots, MadeAgainGivesTheSameFonts) {
    RecordingFonts rec;
    RecordingFonts::addFace(sj("ＭＳ ゴシック").c_str());
    FNTsetup();
    for (int round = 1; round <= 3; round++) {
        SCOPED_TRACE(round);
        if (round > 1) FNTcreateSlot(9);
        expectSizeThreeFonts();
    }
    FNTrelease();
}

// The same with the machine's fonts: the glyph of 24/12 gothic (slot 18) drawn by a slot
// made once, twice and three times has the same advance and the same ink at both sizes.
TEST(FontSlots, MadeAgainDrawsTheSameGlyphs) {
    if (PLTfontFaces(nullptr, 0) <= 0) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string kan = sj("漢");
    // The glyph's advance, then the columns and rows of its ink, at size factor f.
    auto glyphOf = [&](int32_t f) {
        constexpr int W = 200, H = 120;
        std::vector<uint32_t> px((size_t)W * H, 0);
        std::vector<int> box = {PLTfontDraw(FNTfont(18, f), kan.c_str(), 2, px.data(), W, W, H, 0, 0, 1, 0, 0), W, H,
                                -1, -1};
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (px[(size_t)y * W + x]) {
                    box[1] = std::min(box[1], x), box[2] = std::min(box[2], y);
                    box[3] = std::max(box[3], x), box[4] = std::max(box[4], y);
                }
        return box;
    };
    FNTsetup();
    const std::vector<int> normal = glyphOf(1), twice = glyphOf(2);
    ASSERT_GT(normal[3], normal[1]);  // ink at all
    EXPECT_LE(normal[0], 24);         // within a full-width cell of 2 x 12
    EXPECT_LE(twice[0], 48);
    for (int round = 2; round <= 3; round++) {
        FNTcreateSlot(18);
        EXPECT_EQ(glyphOf(1), normal) << round;
        EXPECT_EQ(glyphOf(2), twice) << round;
    }
    FNTrelease();
}

// A face that never fits narrows down to width 1 and stops there.
TEST(FontSlots, WidthSearchStopsAtOne) {
    RecordingFonts rec;
    RecordingFonts::addFace(sj("ＭＳ ゴシック").c_str());
    RecordingFonts::fixedMaxWidth = 100000;
    FNTsetup();
    EXPECT_EQ(RecordingFonts::fonts[FNTfont(0, 1) - 1].width, 1);  // 9, 8, ... 1
    EXPECT_EQ(RecordingFonts::fonts[FNTfont(0, 2) - 1].width, 2);  // 18, 16, ... 2
    EXPECT_EQ(RecordingFonts::fonts[FNTfont(36, 2) - 1].width, 2);
    EXPECT_EQ(RecordingFonts::liveFonts(), 2 * kFontSlots);
    FNTrelease();
}

}  // namespace
