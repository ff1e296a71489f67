#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/linetable.h"
#include "effects/palette.h"
#include "fixtures.h"
#include "script/vars.h"

namespace {

using Rows = std::vector<std::vector<int32_t>>;

Rows parse(const char* text) {
    uint32_t n = 12345;
    int32_t* w = TBLparseLines(text, &n);
    Rows out;
    for (uint32_t r = 0; r < n; r++) out.emplace_back(w + 8 * r, w + 8 * r + 8);
    std::free(w);
    return out;
}

std::vector<int32_t> row(std::initializer_list<int32_t> v) {
    std::vector<int32_t> r(v);
    r.resize(8, 0);
    return r;
}

TEST(LineTable, NumberReader) {
    struct Case {
        const char* text;
        int32_t value;
        int consumed;
    } cases[] = {
        {"123,", 123, 3},
        {"-5 ", -5, 2},
        {"+5", 5, 2},
        {"0x1F;", 31, 4},
        {"0XfF", 255, 4},
        {"-0x10", -16, 5},
        {"010", 8, 3},
        {"08", 0, 1},        // octal: the 8 is left for the next value
        {"0x", 0, 1},        // no hexadecimal digit: the 0 alone
        {"0", 0, 1},
        {"2147483647", INT32_MAX, 10},
        {"-2147483648", INT32_MIN, 11},
        {"2147483648", INT32_MIN, 10},          // above the signed range: its 32 bits
        {"0xFFFFFFFF", -1, 10},
        {"4294967295", -1, 10},
        {"4294967296", -1, 10},                 // beyond 32 bits: 0xFFFFFFFF
        {"99999999999999999999999", -1, 23},
        {"-2147483649", INT32_MAX, 11},         // as strtoul negates: 0x7FFFFFFF
        {"-4294967295", 1, 11},
        {"-4294967296", -1, 11},
        {"", 0, 0},
        {"x1", 0, 0},
        {"-", 0, 0},
        {"- 5", 0, 0},      // no blank is skipped, not even after the sign
        {" 5", 0, 0},
        {"--5", 0, 0},
        {"+-5", 0, 0},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(TBLreadNumber(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
}

TEST(LineTable, TextFormat) {
    struct Case {
        const char* text;
        Rows rows;
    } cases[] = {
        {"1,2,3\n*,5\n", {row({1, 2, 3}), row({1, 5, 3})}},
        {"10 20 30 40 50 60 70 80 90", {row({10, 20, 30, 40, 50, 60, 70, 80}), row({90, 20, 30, 40, 50, 60, 70, 80})}},
        {"// only comments\n\n   \t\n// and blank lines\n", {}},
        {"", {}},
        {"1 2 3 4 5 6 7 8\n\n\n", {row({1, 2, 3, 4, 5, 6, 7, 8})}},
        {"1,,3", {row({1, 0, 3})}},
        {"1 2 // a comment\n3", {row({1, 2}), row({3, 2})}},
        {"*,7\n", {row({0, 7})}},
        {"0xFFFFFFFF -1 4294967296", {row({-1, -1, -1})}},
        {"1 2 3 4 5 6 7 8\n9 10 11", {row({1, 2, 3, 4, 5, 6, 7, 8}), row({9, 10, 11, 4, 5, 6, 7, 8})}},
        {"1 2\r\n3\r\n", {row({1, 2}), row({3, 2})}},
        {"1 2\r3\n\r", {row({1, 2}), row({3, 2})}},
        {"08", {row({0, 8})}},
        {"1,2,\n3,\n", {row({1, 2}), row({3, 2})}},
        {", ,\n", {row({0, 0})}},
        {"1 , 2\t,\t3", {row({1, 2, 3})}},
        {"1 2 3 4 5 6 7 8 *", {row({1, 2, 3, 4, 5, 6, 7, 8}), row({1, 2, 3, 4, 5, 6, 7, 8})}},
        {"5 6\n* * 7\n", {row({5, 6}), row({5, 6, 7})}},
        // Characters that start no number are passed over.
        {"a1b2 - 3 x\n", {row({1, 2, 3})}},
        {"-\n+", {}},
        // A double-byte character in a comment is skipped whole; a lead byte before a
        // line end is a byte of its own, so the line end still counts.
        {"1 // \x81\x5c\n2 //\x82\n3 //\x82", {row({1}), row({2}), row({3})}},
        {"4\x82\x60" "5", {row({4, 5})}},
        {"1/2", {row({1, 2})}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.rows) << c.text;
}

TEST(LineTable, GrowsPastOneStepOfRows) {
    std::string text;
    for (int i = 0; i < 5000; i++) text += std::to_string(i) + "\n";
    const Rows rows = parse(text.c_str());
    ASSERT_EQ(rows.size(), 5000u);
    EXPECT_EQ(rows[4096], row({4096}));
    EXPECT_EQ(rows[4999], row({4999}));
}

TEST(LineTable, LoadCommand) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Dat/wave.txt", FIXbytes("// header\n1,2,3\n*,5\n"));
    // The text ends at its first NUL.
    FIXwrite(dir, "Dat/nul.txt", Bytes{'7', '\n', 0, '8', '\n'});
    FIXwrite(dir, "Dat/empty.txt", Bytes{});
    ASSERT_NE(TBLallocWords(6, 3), nullptr);  // a palette first: replaced whole
    CALLcmd("LTblLoad", {6, "wave", 40});
    EXPECT_EQ(GlobalVars[40], 2);
    ASSERT_EQ(TBLsize(6), 64u);
    const int32_t* w = reinterpret_cast<const int32_t*>(TBLat(6, 0, 64));
    EXPECT_EQ(std::vector<int32_t>(w, w + 16), std::vector<int32_t>({1, 2, 3, 0, 0, 0, 0, 0, 1, 5, 3, 0, 0, 0, 0, 0}));
    CALLcmd("LTblLoad", {7, "nul.txt", 41});
    EXPECT_EQ(GlobalVars[41], 1);
    EXPECT_EQ(TBLsize(7), 32u);
    // Nothing to load: the slot keeps its table and the variable gets 0.
    for (const char* name : {"missing", "empty"}) {
        GlobalVars[42] = 9;
        const std::string out = FIXdebugOutput([&] { CALLcmd("LTblLoad", {6, name, 42}); });
        EXPECT_EQ(out.rfind(std::string("LTbl Load Error:[") + name + "] ", 0), 0u) << out;  // named once
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(GlobalVars[42], 0) << name;
        EXPECT_EQ(TBLsize(6), 64u) << name;
    }
    // A file of only comments gives a table of no rows.
    FIXwrite(dir, "Dat/none.txt", FIXbytes("// nothing\n"));
    CALLcmd("LTblLoad", {6, "none", -1});
    EXPECT_TRUE(TBLholds(6));
    EXPECT_EQ(TBLsize(6), 0u);
    CALLcmd("LTblLoad", {32, "wave", 43});  // no such slot
    EXPECT_EQ(GlobalVars[43], 0);
}

TEST(LineTable, SetCommandsStayInsideTheTable) {
    CALLcmd("LTblAlloc", {2, 3});
    ASSERT_EQ(TBLsize(2), 96u);
    for (int32_t c = 0; c < 8; c++) GlobalVars[100 + c] = 10 + c;
    CALLcmd("LTblSet", {2, 1, 100});
    const int32_t* w = reinterpret_cast<const int32_t*>(TBLat(2, 0, 96));
    for (int32_t c = 0; c < 8; c++) {
        EXPECT_EQ(w[c], 0);
        EXPECT_EQ(w[8 + c], 10 + c);
    }
    CALLcmd("LTblSet", {2, 3, 100});   // past the last row
    CALLcmd("LTblSet", {2, -1, 100});
    GlobalVars[4999] = 77;
    CALLcmd("LTblSet", {2, 2, 4996});  // variables past 4999 read 0
    EXPECT_EQ(std::vector<int32_t>(w + 16, w + 24), std::vector<int32_t>({0, 0, 0, 77, 0, 0, 0, 0}));
    CALLcmd("LTblSet2", {2, 0, 3, 5, -9});
    for (int32_t r = 0; r < 3; r++) EXPECT_EQ(w[8 * r + 5], -9);
    CALLcmd("LTblSet2", {2, -5, 7, 0, 4});  // rows -5 ... 1: only 0 and 1
    EXPECT_EQ(w[0], 4);
    EXPECT_EQ(w[8], 4);
    EXPECT_EQ(w[16], 0);
    CALLcmd("LTblSet2", {2, 1, INT32_MAX, 7, 6});
    EXPECT_EQ(w[7], 0);
    EXPECT_EQ(w[15], 6);
    EXPECT_EQ(w[23], 6);
    for (std::initializer_list<CmdArg> args : {std::initializer_list<CmdArg>{2, 0, 3, 8, 1}, {2, 0, 3, -1, 1}, {2, 0, 0, 1, 1}, {2, 0, -4, 1, 1}})
        CALLcmd("LTblSet2", args);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(TBLsize(2), 96u);
    // A negative count is refused and the slot emptied.
    CALLcmd("LTblAlloc", {2, -1});
    EXPECT_FALSE(TBLholds(2));
    CALLcmd("LTblSet", {2, 0, 100});
}

}  // namespace
