// The --input file: each event kind parsed, comments and blank lines skipped, the first
// malformed line reported by number.
#include "platform/headless/inputfile.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Passes the length along, so a zero byte inside the text reaches the parser instead of ending it.
bool parse(const std::string& s, std::vector<HLinputEvent>* ev, HLinputError* err) {
    return HLparseInput(s.data(), s.size(), ev, err);
}

TEST(InputFile, EveryEventKind) {
    std::vector<HLinputEvent> ev;
    HLinputError err;
    // Ten lines give eight events. Leading blanks and a carriage return before the line end are
    // tolerated.
    ASSERT_TRUE(parse("# comment\n\n  1 move 400 300\r\n2 button down left\n2 button up right\n"
                      "3 key down Return\n3 key up 0x39\n4 wheel -2\n5 text a  b\n6 close\n",
                      &ev, &err))
        << err.line << " " << err.why;
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[0].kind, HLinputKind::Move);
    EXPECT_EQ(ev[0].a, 400);
    EXPECT_EQ(ev[0].b, 300);
    EXPECT_EQ(ev[1].kind, HLinputKind::Button);
    // Both fields in one number: button 0 with state 1 gives 1, button 1 with state 0 gives 10.
    EXPECT_EQ(ev[1].a * 10 + ev[1].b, 1);   // left, down
    EXPECT_EQ(ev[2].a * 10 + ev[2].b, 10);  // right, up
    EXPECT_EQ(ev[3].a, 0x1C);
    EXPECT_EQ(ev[3].b, 1);
    EXPECT_EQ(ev[4].a, 0x39);
    EXPECT_EQ(ev[5].a, -2);
    // Text is kept as written, with both blanks, not split into words.
    EXPECT_EQ(ev[6].text, "a  b");
    EXPECT_EQ(ev[7].kind, HLinputKind::Close);
    EXPECT_EQ(ev[7].frame, 6u);
    EXPECT_EQ(HLkeyCode("space"), 0x39);
    EXPECT_EQ(HLkeyCode("F12"), 0x58);
    // Zero means that no key has this name.
    EXPECT_EQ(HLkeyCode("Nope"), 0);
}

TEST(InputFile, MalformedLinesStopWithTheirNumber) {
    struct Case {
        std::string text;
        // Counted from 1 over all lines, comments included, so the bad line after a comment is 3.
        // The text with a zero byte needs its explicit length of 11, or the string would end at
        // that byte.
        size_t line;
    } cases[] = {
        {"1 move 1\n", 1},
        {"1 close\n# ok\nx key down A\n", 3},
        {"0 close\n", 1},                      // frames start at 1
        {"5 close\n4 close\n", 2},             // frames never go back
        {"1 key down Nokey\n", 1},
        {"1 key sideways A\n", 1},
        {"1 key down 0x100\n", 1},
        {"1 button down left extra\n", 1},
        {"1 wheel 0\n", 1},
        {"1 text\n", 1},
        {"1 jump\n", 1},
        {"99999999999999 close\n", 1},
        {std::string("1 text a\0b\n", 11), 1},
        {"1 close\n" + std::string(5000, ' ') + "\n", 2},
    };
    for (const Case& c : cases) {
        std::vector<HLinputEvent> ev;
        HLinputError err;
        EXPECT_FALSE(parse(c.text, &ev, &err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_FALSE(err.why.empty());
        // All or nothing: in the case of 5 close then 4 close the first line is valid, yet its
        // event is not handed out.
        EXPECT_TRUE(ev.empty());
    }
}

}  // namespace
