#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "base/checked.h"
#include "calendar/freedb.h"
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/linetable.h"
#include "effects/palette.h"
#include "fixtures.h"
#include "floatbits.h"
#include "graphics/cell.h"
#include "script/vars.h"

namespace {

using Records = std::vector<std::vector<int32_t>>;

Records parse(const char* format, const char* text) {
    static FdbFormat fmt;
    FDBparseFormat(format, &fmt);
    uint32_t n = 99;
    bool failed = true;
    int32_t* w = FDBparseRecords(text, fmt, &n, &failed);
    EXPECT_FALSE(failed) << text;
    Records out;
    for (uint32_t r = 0; r < n; r++) out.emplace_back(w + fmt.words * r, w + fmt.words * (r + 1));
    std::free(w);
    return out;
}

std::vector<uint32_t> words(int32_t slot) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < TBLsize(slot) / 4; i++) out.push_back(RDu32(TBLat(slot, 4 * i, 4)));
    return out;
}

TEST(FreeDB, FormatFields) {
    struct Case {
        const char* format;
        std::vector<uint32_t> words;  // per field
        std::vector<FdbFieldKind> kinds;
    } cases[] = {
        {"%d,%f,%8s", {1, 1, 2}, {FDB_INT, FDB_FLOAT, FDB_TEXT}},
        {"%D %F %5S", {1, 1, 2}, {FDB_INT, FDB_FLOAT, FDB_TEXT}},
        {"%%d", {1}, {FDB_INT}},               // the first "%" makes nothing; the second starts %d
        {"%0x8s%010s", {2, 2}, {FDB_TEXT, FDB_TEXT}},  // sizes read with base 0: 8 and octal 8
        {"%s %x %8 s %q", {}, {}},
        {"%0s%-8s%d", {0, 0, 1}, {FDB_TEXT, FDB_TEXT, FDB_INT}},
        {"\x81%d", {}, {}},                    // "%" as a trail byte is no field start
        {"%d\x81", {1}, {FDB_INT}},
        {"\x81\x25" "d%d", {1}, {FDB_INT}},
    };
    for (const Case& c : cases) {
        FdbFormat fmt;
        FDBparseFormat(c.format, &fmt);
        ASSERT_EQ(fmt.count, (int32_t)c.words.size()) << c.format;
        uint64_t total = 0;
        for (int32_t i = 0; i < fmt.count; i++) {
            EXPECT_EQ(fmt.fields[i].words, c.words[i]) << c.format;
            EXPECT_EQ(fmt.fields[i].kind, c.kinds[i]) << c.format;
            total += c.words[i];
        }
        EXPECT_EQ(fmt.words, total) << c.format;
    }
    std::string many;
    for (int i = 0; i < 1100; i++) many += "%d";
    FdbFormat fmt;
    FDBparseFormat(many.c_str(), &fmt);
    EXPECT_EQ(fmt.count, 1024);
}

TEST(FreeDB, TextRecords) {
    struct Case {
        const char* format;
        const char* text;
        Records records;
    } cases[] = {
        // An integer, a float and an 8-byte text: the text is passed over and stays zero.
        {"%d,%f,%8s", "1, 2.5, \"text\"\n", {{1, floatBits(2.5f), 0, 0}}},
        // A short line after a complete record takes the rest from it; "*" copies one field.
        {"%d%d%d", "1,2,3\n4\n", {{1, 2, 3}, {4, 2, 3}}},
        {"%d%d%d", "1,2,3\n4,*,6\n", {{1, 2, 3}, {4, 2, 6}}},
        {"%d%d", "*,5\n", {{0, 5}}},
        // Octal: "08" reads 0 and leaves 8 for the next field.
        {"%d%d", "08\n", {{0, 8}}},
        // The first record reads on across line ends, blank lines included.
        {"%d%d%d", "1,\n2\n3\n4,5,6", {{1, 2, 3}, {4, 5, 6}}},
        {"%d%d%d", "// head\n\n1 2\n\n5 6 7 8 9", {{1, 2, 5}, {6, 7, 8}, {9, 7, 8}}},
        // A text field at a line end of the first record finds nothing there.
        {"%d%4s%d", "5\n9\n", {{5, 0, 9}}},
        // The text ends inside the first record: no record; inside a later one: completed.
        {"%d%d%d", "1,2", {}},
        {"%d%d%d", "1 2 3 4", {{1, 2, 3}, {4, 2, 3}}},
        {"%d%d%d", "1,2,3 // c\n4 // d\n\n", {{1, 2, 3}, {4, 2, 3}}},
        {"%d%d", "1 2 3 4", {{1, 2}, {3, 4}}},
        {"%d%d", "1,2\r\n3,4\r\n", {{1, 2}, {3, 4}}},
        {"%d%d%d", "0x10,-5,4294967295\n+7,-2147483648,0X7fffffff", {{16, -5, -1}, {7, INT32_MIN, INT32_MAX}}},
        {"%f", "1e3\n-0.5\n.25\n", {{floatBits(1000.0f)}, {floatBits(-0.5f)}, {floatBits(0.25f)}}},
        // Numbers without digits store 0 and move on to the next comma or line end.
        {"%d%d%d", "x,2,3\nabc def,5\n", {{0, 2, 3}, {0, 5, 3}}},
        {"%f%d", "-,7\n", {{0, 7}}},
        {"%d%d", "1 -\n", {{1, 0}}},
        // Quoted texts: a backslash escapes a quote, commas inside do not count.
        {"%4s%d", "\"a\\\"b,c\",5\n", {{0, 5}}},
        {"%4s%d", "\x95\x5c,3\n\"\x95\x5c\",4", {{0, 3}, {0, 4}}},
        {"%4s%d", ",6\n", {{0, 6}}},
        // A format of no words reads nothing, whatever the text.
        {"", "1,2,3\n", {}},
        {"%0s", "1,2,3\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.format, c.text), c.records) << c.format << " | " << c.text;
}

TEST(FreeDB, GrowsPastOneStepOfRecords) {
    std::string text;
    for (int i = 0; i < 5000; i++) text += std::to_string(i) + "," + std::to_string(-i) + "\n";
    const Records r = parse("%d%d", text.c_str());
    ASSERT_EQ(r.size(), 5000u);
    EXPECT_EQ(r[4096], (std::vector<int32_t>{4096, -4096}));
    EXPECT_EQ(r[4999], (std::vector<int32_t>{4999, -4999}));
}

TEST(FreeDB, RecordsBeyondTheTableCapFail) {
    // A record of more than 2^26 words is larger than any table.
    FdbFormat fmt;
    FDBparseFormat("%268435460s", &fmt);
    uint32_t n = 9;
    bool failed = false;
    EXPECT_EQ(FDBparseRecords("a\nb\n", fmt, &n, &failed), nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(n, 0u);
}

TEST(FreeDB, AllocAndElements) {
    // Type 7, elements of 6 bytes raised to 8, sizes 3 and 4: 12 zero elements.
    EXPECT_EQ(CALLcmd("FreeDBCtrl", {100, 3, 0, 7, 6, 2, 3, 4}), 0u);
    EXPECT_EQ(GlobalVars[100], 12);
    ASSERT_EQ(TBLsize(3), 12u + 8u + 96u);
    const std::vector<uint32_t> w = words(3);
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 5), (std::vector<uint32_t>{7, 8, 2, 3, 4}));
    const int32_t at21[2] = {2, 1};
    EXPECT_EQ(FDBelement(3, at21, 2), TBLat(3, 20 + 8 * 5, 8));  // element number 5
    const int32_t outside[3][2] = {{3, 0}, {0, 4}, {-1, 0}};
    for (const auto& i : outside) EXPECT_EQ(FDBelement(3, i, 2), nullptr);

    // Words to and from variables: element (2, 1) has two words.
    GlobalVars[10] = 11;
    GlobalVars[11] = 22;
    CALLcmd("FreeDBCtrl", {101, 3, 257, 10, 0, 5, 2, 1});
    EXPECT_EQ(GlobalVars[101], 2);
    EXPECT_EQ(RDi32(TBLat(3, 60, 4)), 11);
    EXPECT_EQ(RDi32(TBLat(3, 64, 4)), 22);
    // Variables 4998 and 4999, then the end of the variables.
    CALLcmd("FreeDBCtrl", {102, 3, 256, 4998, 0, 5, 2, 1});
    EXPECT_EQ(GlobalVars[102], 2);
    EXPECT_EQ(GlobalVars[4998], 11);
    EXPECT_EQ(GlobalVars[4999], 22);
    // From variable -2: k = 0 and 1 are passed over, word 2 is beyond the element.
    CALLcmd("FreeDBCtrl", {103, 3, 256, -2, 0, 5, 2, 1});
    EXPECT_EQ(GlobalVars[103], 0);
    GlobalVars[0] = GlobalVars[1] = 5;
    CALLcmd("FreeDBCtrl", {103, 3, 256, -2, -1, 5, 2, 1});  // word -1 + 2 = 1 into variable 0
    EXPECT_EQ(GlobalVars[103], 1);
    EXPECT_EQ(GlobalVars[0], 22);
    EXPECT_EQ(GlobalVars[1], 5);
    // An index equal to its size: no element, 0 words.
    CALLcmd("FreeDBCtrl", {104, 3, 256, 10, 0, 2, 3, 1});
    EXPECT_EQ(GlobalVars[104], 0);
    CALLcmd("FreeDBCtrl", {105, 3, 256, 10, INT32_MIN, INT32_MAX, 0, 0});
    EXPECT_EQ(GlobalVars[105], 0);

    // No dimensions: one element, found by an empty index list.
    CALLcmd("FreeDBCtrl", {106, 4, 0, 1, 4, 0});
    EXPECT_EQ(GlobalVars[106], 1);
    EXPECT_EQ(FDBelement(4, nullptr, 0), TBLat(4, 12, 4));
    // Free: the slot is empty and ops on it give 0; the result is -1.
    CALLcmd("FreeDBCtrl", {107, 3, 0xFFFF});
    EXPECT_EQ(GlobalVars[107], -1);
    EXPECT_FALSE(TBLholds(3));
    CALLcmd("FreeDBCtrl", {108, 3, 256, 10, 0, 1, 0, 0});
    EXPECT_EQ(GlobalVars[108], 0);
    GlobalVars[109] = 5;
    CALLcmd("FreeDBCtrl", {109, 3, 0x1234});
    EXPECT_EQ(GlobalVars[109], -1);
    CALLcmd("FreeDBCtrl", {5000, 4, 0xFFFF});  // a result variable outside the variables
    EXPECT_FALSE(TBLholds(4));
}

TEST(FreeDB, RefusedAllocationsEmptyTheSlot) {
    struct Case {
        std::initializer_list<CmdArg> args;
    } cases[] = {
        {{100, 2, 0, 1, 4, 2, 3, -1}},             // a negative size
        {{100, 2, 0, 1, -4, 1, 3}},                // a negative element size
        {{100, 2, 0, 1, 4, -1}},                   // a negative dimension count
        {{100, 2, 0, 1, 4, 1000}},                 // more dimensions than can be passed
        {{100, 2, 0, 1, 4, 2, 65536, 65536}},      // 2^32 elements: the product does not wrap
        {{100, 2, 0, 1, 0, 2, 65536, 32768}},      // 2^31 elements of no bytes
        {{100, 2, 0, 1, 1 << 20, 1, 1024}},        // a gigabyte
    };
    for (const Case& c : cases) {
        ASSERT_NE(TBLallocWords(2, 3), nullptr);
        GlobalVars[100] = 9;
        CALLcmd("FreeDBCtrl", c.args);
        EXPECT_EQ(GlobalVars[100], 0);
        EXPECT_FALSE(TBLholds(2));
    }
    // Elements of no bytes are a table all the same.
    CALLcmd("FreeDBCtrl", {100, 2, 0, 1, 0, 2, 1000, 1000});
    EXPECT_EQ(GlobalVars[100], 1000000);
    EXPECT_EQ(TBLsize(2), 20u);
}

TEST(FreeDB, LoadCommand) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Dat/five.txt", FIXbytes("// id, value\n1, 1.5\n2, 2.5\n3, 3.5\n4, 4.5\n5, 5.5\n"));
    FIXwrite(dir, "Dat/empty.txt", Bytes{});
    ASSERT_NE(TBLallocLines(5, 2), nullptr);  // a line table first: replaced
    // Five records in rows of 2: the last is repeated once, the second size becomes 3.
    CALLcmd("FreeDBCtrl", {100, 5, 1, "five", 9, "%d,%f", 2, 2, 0});
    EXPECT_EQ(GlobalVars[100], 6);
    const std::vector<uint32_t> w = words(5);
    ASSERT_EQ(w.size(), 5u + 12u);
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 5), (std::vector<uint32_t>{9, 8, 2, 2, 3}));
    const int32_t last[2] = {1, 2}, fifth[2] = {0, 2};
    EXPECT_EQ(RDi32(FDBelement(5, fifth, 2)), 5);
    EXPECT_EQ(RDi32(FDBelement(5, last, 2)), 5);
    EXPECT_EQ(asFloat(RDu32(FDBelement(5, last, 2) + 4)), 5.5f);
    CALLcmd("FreeDBCtrl", {101, 5, 256, 20, 0, 2, 1, 0});
    EXPECT_EQ(GlobalVars[20], 2);
    EXPECT_EQ(asFloat((uint32_t)GlobalVars[21]), 2.5f);
    // The name with its extension; a text field passes over the second column.
    CALLcmd("FreeDBCtrl", {102, 6, 1, "five.txt", 0, "%d%4s", 1, 0});
    EXPECT_EQ(GlobalVars[102], 5);
    EXPECT_EQ(TBLsize(6), 16u + 40u);
    CALLcmd("FreeDBCtrl", {102, 40, 0, 1, 4, 1, 1});  // no such slot
    EXPECT_EQ(GlobalVars[102], 0);

    // Nothing to load, or sizes that leave no row: 0, the slot as it was.
    struct Case {
        std::initializer_list<CmdArg> args;
    } refused[] = {
        {{103, 5, 1, "missing", 9, "%d", 1, 0}},
        {{103, 5, 1, "five", 9, "%d", 2, -2, 0}},
        {{103, 5, 1, "five", 9, "%d", 3, 4, 0, 0}},
        {{103, 5, 1, "five", 9, "%d", -1}},
        {{103, 40, 1, "five", 9, "%d", 1, 0}},
    };
    for (const Case& c : refused) {
        GlobalVars[103] = 7;
        CALLcmd("FreeDBCtrl", c.args);
        EXPECT_EQ(GlobalVars[103], 0);
        EXPECT_EQ(TBLsize(5), 68u);
    }
    // An empty file is an empty text: a table of no rows. The last size passed is only a
    // placeholder and may be anything.
    CALLcmd("FreeDBCtrl", {104, 5, 1, "empty", 1, "%d", 2, 4, -1});
    EXPECT_EQ(GlobalVars[104], 0);
    EXPECT_EQ(words(5), (std::vector<uint32_t>{1, 4, 2, 4, 0}));
    // No dimensions: the records all stay, one element is addressed.
    CALLcmd("FreeDBCtrl", {105, 5, 1, "five", 1, "%d%f", 0});
    EXPECT_EQ(GlobalVars[105], 1);
    EXPECT_EQ(TBLsize(5), 12u + 40u);
    EXPECT_EQ(RDi32(FDBelement(5, nullptr, 0)), 1);
}

// A table that does not load is named once: a missing file in the game's own words, a
// file that cannot become a table with why.
TEST(FreeDB, ATableThatFailsToLoadIsNamedOnce) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Dat/five.txt", FIXbytes("1\n2\n3\n4\n5\n"));
    std::string out = FIXdebugOutput([] { CALLcmd("FreeDBCtrl", {100, 5, 1, "missing", 9, "%d", 1, 0}); });
    EXPECT_EQ(out, "GLine Load Error:[missing]\n");
    out = FIXdebugOutput([] { CALLcmd("FreeDBCtrl", {100, 5, 1, "five", 9, "%268435460s", 1, 0}); });
    EXPECT_FALSE(TBLholds(5));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("GLine Load Error:[five] ", 0), 0u) << out;
}

TEST(FreeDB, PairProfiles) {
    CALLcmd("FreeDBCtrl", {100, 1, 0, 0, 8, 1, 12});  // 12 pairs
    CELLallocContext(3);
    CellRec* cell = CELLget(3);
    cell->originX = 10;
    cell->originY = 20;
    cell->srcW = 100;
    cell->srcH = 50;  // edge distances 10, 20, 90, 30
    auto pairs = [] {
        std::vector<float> v;
        for (int32_t p = 0; p < 12; p++) {
            const uint8_t* e = TBLat(1, 16 + 8 * p, 8);
            v.push_back(RDu32(e + 4) == 0xEEEEEEEEu ? -99.0f : asFloat(RDu32(e)));
        }
        return v;
    };
    auto mark = [] {
        for (int32_t p = 0; p < 12; p++) {
            WRu32(TBLat(1, 16 + 8 * p, 4), 0);
            WRu32(TBLat(1, 20 + 8 * p, 4), 0xEEEEEEEEu);
        }
    };
    const float k = 1.0f / (1.0f + std::sqrt(2.0f));  // the ramp's floor for a = 100
    const float X = -99.0f;                             // not written
    struct Case {
        std::initializer_list<CmdArg> args;
        std::vector<float> expect;
    } cases[] = {
        // n = 10: four quarters of 2 pairs, from pair 1 on.
        {{-1, 1, 0x8000, 16, 1, 10, 3, 100, 0}, {X, 1, 1, 1, 1, 1, 1, 1, 1, X, X, X}},
        // m = 1: the first pair of each quarter rises from the floor.
        {{-1, 1, 0x8000, 16, 0, 8, 3, 100, 1}, {k, 1, k, 1, k, 1, k, 1, X, X, X, X}},
        // Four lobes: theta 0 and pi/4 in each quarter.
        {{-1, 1, 0x8000, 32, 0, 8, 3, 0, 0}, {0, std::sqrt(2.0f) - 1, 0, std::sqrt(2.0f) - 1, 0, std::sqrt(2.0f) - 1, 0, std::sqrt(2.0f) - 1, X, X, X, X}},
        // A fitting scale: a' = 1 unless 90 a' passes c or 10 a' falls short of b.
        {{-1, 1, 0x8000, 0, 4, 4, 3, 100, 0, 1000}, {X, X, X, X, 1, 1, 1, 1, X, X, X, X}},
        {{-1, 1, 0x8000, 0, 4, 4, 3, 100, 0, 45}, {X, X, X, X, 0.5f, 0.5f, 0.5f, 0.5f, X, X, X, X}},
        {{-1, 1, 0x8000, 0, 4, 4, 3, 100, 20, 1000}, {X, X, X, X, 2, 2, 2, 2, X, X, X, X}},
        // Only the pairs inside the table are written.
        {{-1, 1, 0x8000, 0, 10, 8, 3, 100, 0, 1000}, {X, X, X, X, X, X, X, X, X, X, 1, 1}},
        {{-1, 1, 0x8000, 0, -3, 8, 3, 100, 0, 1000}, {1, 1, 1, 1, 1, X, X, X, X, X, X, X}},
        {{-1, 1, 0x8000, 0, INT32_MIN, INT32_MAX, 3, 100, 0, 1000}, {X, X, X, X, X, X, X, X, X, X, X, X}},
        // A missing cell writes nothing, nor does a count below 4.
        {{-1, 1, 0x8000, 0, 0, 8, 4, 100, 0, 1000}, {X, X, X, X, X, X, X, X, X, X, X, X}},
        {{-1, 1, 0x8000, 0, 0, 3, 3, 100, 0, 1000}, {X, X, X, X, X, X, X, X, X, X, X, X}},
    };
    for (const Case& c : cases) {
        mark();
        GlobalVars[50] = 0;
        CALLcmd("FreeDBCtrl", c.args);
        const std::vector<float> got = pairs();
        for (size_t i = 0; i < 12; i++) EXPECT_NEAR(got[i], c.expect[i], 1e-5) << i;
    }
    CALLcmd("FreeDBCtrl", {50, 1, 0x8000, 16, 0, 8, 3, 100, 0});
    EXPECT_EQ(GlobalVars[50], -1);
    // A slot that holds no table is left alone.
    TBLallocWords(1, 3);
    CALLcmd("FreeDBCtrl", {-1, 1, 0x8000, 16, 0, 8, 3, 100, 0});
    EXPECT_EQ(words(1), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(FreeDB, TablesOfOtherKindsAreNoTables) {
    // A palette whose words would name 2^20 dimensions, one with a negative size, and one
    // whose elements do not fit the block.
    const std::vector<std::vector<uint32_t>> blocks = {
        {0, 4, 1u << 20}, {0, 4, 1, 0xFFFFFFFFu}, {0, 8, 1, 2, 0, 0, 0}, {0, 0x80000000u, 0}, {0},
    };
    for (const auto& b : blocks) {
        uint32_t* p = reinterpret_cast<uint32_t*>(TBLallocWords(1, (int32_t)b.size()));
        std::copy(b.begin(), b.end(), p);
        FdbView v;
        EXPECT_FALSE(FDBview(1, &v)) << b.size();
        GlobalVars[100] = 9;
        CALLcmd("FreeDBCtrl", {100, 1, 256, 10, 0, 4, 0, 0});
        EXPECT_EQ(GlobalVars[100], 0);
    }
}

}  // namespace
