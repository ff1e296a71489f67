// The text-input string helpers: measures, the caret over wrapped lines, filtering and
// escaping.
#include "input/textedit.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

std::string sj(const char* utf8) { return SJISfromUtf8(utf8); }

TEST(TextEdit, MeasuresCharacters) {
    const std::string t = sj("aｱあ");  // letter, half-width katakana, hiragana
    struct Case {
        int32_t pos, bytes, width, next;
    } cases[] = {{0, 1, 1, 1}, {1, 1, 1, 2}, {2, 2, 2, 4}, {4, 0, 0, 4}};
    for (const Case& c : cases) {
        int32_t b = -1, w = -1;
        EXPECT_EQ(EDTcharAt(&b, &w, t.c_str(), c.pos), c.next) << c.pos;
        EXPECT_EQ(b, c.bytes) << c.pos;
        EXPECT_EQ(w, c.width) << c.pos;
    }
    int32_t b, w;
    EXPECT_EQ(EDTcharBefore(&b, &w, t.c_str(), 4), 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(EDTcharBefore(&b, &w, t.c_str(), 2), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(EDTcharBefore(&b, &w, t.c_str(), 0), 0);
    EXPECT_EQ(b, 0);
    // A lead byte before the terminator is one byte, never two.
    EXPECT_EQ(EDTcharAt(&b, &w, "\x88", 0), 1);
    EXPECT_EQ(b, 1);
    // The trail byte 0x5C of 表 stays with its character when walking back.
    const std::string hyo = sj("表a");
    EXPECT_EQ(EDTcharBefore(&b, &w, hyo.c_str(), 2), 0);
    EXPECT_EQ(b, 2);
}

TEST(TextEdit, CaretWrapsAtTheLineWidth) {
    int32_t col, row, end;
    EDTcaretPos(&col, &row, &end, 1000, 10, "aaaaaaaaaa", 10);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(end, 1);
    // A double-byte character that does not fit at column 9 begins the next row.
    const std::string t = "aaaaaaaaa" + sj("漢") + "b";
    EDTcaretPos(&col, &row, &end, 1000, 10, t.c_str(), 11);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(end, 0);
    // Past wrapEnd nothing wraps.
    EDTcaretPos(&col, &row, &end, 5, 10, t.c_str(), 11);
    EXPECT_EQ(col, 11);
    EXPECT_EQ(row, 0);
    int32_t pos;
    EDTposFromCaret(&pos, &end, 1000, 10, t.c_str(), 1, 1);  // inside the wrapped 漢
    EXPECT_EQ(pos, 11);
    EDTposFromCaret(&pos, &end, 1000, 10, t.c_str(), 0, 5);
    EXPECT_EQ(pos, 12);
    EXPECT_EQ(end, 1);
}

// The caret of every character boundary leads back to that boundary, over random texts
// of single- and double-byte characters and line widths.
TEST(TextEdit, CaretAndPositionAreInverse) {
    std::mt19937 rng(14);
    const std::string pieces[] = {"a", " ", sj("ｱ"), sj("あ"), sj("表"), sj("漢"), "#", "\\"};
    for (int round = 0; round < 300; round++) {
        std::string t;
        const int n = (int)(rng() % 24);
        for (int i = 0; i < n; i++) t += pieces[rng() % 8];
        const int32_t width = 1 + (int32_t)(rng() % 12);
        const int32_t wrapEnd = (int32_t)(rng() % 40);
        for (int32_t pos = 0;;) {
            int32_t col, row, end, back, backEnd;
            EDTcaretPos(&col, &row, &end, wrapEnd, width, t.c_str(), pos);
            EDTposFromCaret(&back, &backEnd, wrapEnd, width, t.c_str(), col, row);
            ASSERT_EQ(back, pos) << t << " width " << width << " wrapEnd " << wrapEnd;
            ASSERT_EQ(backEnd, end);
            int32_t b;
            pos = EDTcharAt(&b, nullptr, t.c_str(), pos);
            if (b == 0) break;
        }
    }
}

TEST(TextEdit, FilterDropsControlsAndKeepsKatakana) {
    char out[64];
    const std::string in = sj("a\tｱ\nあ%") + "\x7F" + "\xFD" + "\x81";
    EXPECT_EQ(EDTfilterChars(out, sizeof out, in.c_str()), 5);  // the lone lead byte at the end goes too
    EXPECT_EQ(std::string(out), sj("aｱあ%"));
    // Bounded by the destination, cut at a whole character.
    EXPECT_EQ(EDTfilterChars(out, 3, sj("aあ").c_str()), 1);
    EXPECT_EQ(EDTcharClass[(uint8_t)'_'], 4);
    EXPECT_EQ(EDTcharClass[0xA0], 0);
    EXPECT_EQ(EDTcharClass[0xE0], 1);
    EXPECT_EQ(EDTcharClass[(uint8_t)'\\'], 2);
    EXPECT_EQ(EDTcharClass[(uint8_t)'~'], 3);
    EXPECT_EQ(EDTcharClass[(uint8_t)'q'], 6);
    EXPECT_EQ(EDTcharClass[(uint8_t)'7'], 7);
}

TEST(TextEdit, EscapingStepsByCharacters) {
    char out[64];
    struct Case {
        std::string in, out;
    } cases[] = {
        {"#name", "\\#name"},
        {"a\\b", "a\\\\b"},
        {sj("表#\\"), sj("表") + "\\#\\\\"},  // 表's trail byte 0x5C is left alone
        {"", ""},
        {"\x88", "\x88"},  // a lead byte before the terminator ends the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EDTescapeName(out, sizeof out, c.in.c_str()), (int32_t)c.out.size());
        EXPECT_EQ(std::string(out), c.out);
    }
    // An escape is never split from its character.
    EXPECT_EQ(EDTescapeTags(out, 3, "a#"), 1);
    EXPECT_EQ(std::string(out), "a");
}

}  // namespace
