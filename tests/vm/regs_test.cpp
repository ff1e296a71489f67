// The register commands and the formatter, through compiled scripts.
#include "floatbits.h"
#include "graphics/cell.h"
#include "script/format.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs one statement in a fresh game and gives the text of register 3000.
std::string afterStatement(const std::string& statement, void (*setup)() = nullptr) {
    if (!startSource(":Start\n" + statement + "\n")) return "<compile error>";
    if (setup) setup();
    runTicks(1);
    return regText(3000);
}

TEST(Registers, SetStrCutsToTheAreaByWholeCharacters) {
    struct Case {
        const char* statement;
        std::string expect;
    } cases[] = {
        {"RegSetStr 3000, 2, \"ABCDEFGH\"", "ABCDEFG"},
        {"RegSetStr 3000, 2, \"ABCDEF\x82\xA0\"", "ABCDEF"},         // the double-byte 7th and 8th go whole
        {"RegSetStr 3000, 2, \"A\x82\x82\x82\x82\x82\x82X\"", "A\x82\x82\x82\x82\x82\x82"},  // trail bytes in the lead range
        {"RegSetStr 3000, 1, \"\x82\xA0\x82\xA0\"", "\x82\xA0"},
        {"RegSetStr 3000, 0, \"AB\"", ""},
        {"RegSetStr 3000, 4, \"short\"", "short"},
    };
    for (const Case& c : cases) EXPECT_EQ(afterStatement(c.statement), c.expect) << c.statement;
    // An area past the end of the variables is cut there.
    startSource(":Start\nRegSetStr 4999, 100, \"WXYZ\"\n");
    runTicks(1);
    EXPECT_EQ(regText(4999), "WXY");
}

TEST(Registers, SetNumTable) {
    struct Case {
        const char* args;  // zenkaku, width, radix, signed, value
        std::string expect;
    } cases[] = {
        {"0, 5, 10, 1, 0 - 42", "  -42"},
        {"0, 0 - 5, 10, 0, 42", "00042"},
        {"1, 0, 10, 0, 42", "\x82\x53\x82\x51"},
        {"0, 0, 16, 0, 255", "ff"},
        {"0, 0, 10, 0, 0 - 1", "4294967295"},
        {"0, 0 - 3, 10, 1, 0 - 5", "4294967291"},  // signed only with a width of 0 or more
        {"0, 0, 2, 0, 5", "101"},
        {"0, 0, 36, 0, 35", "z"},
        {"1, 3, 16, 0, 10", "\x81\x40\x81\x40\x82\x81"},
        {"1, 0, 10, 1, 0 - 7", "\x81\x7C\x82\x56"},
        {"0, 1000, 10, 0, 1", std::string(65, ' ') + "1"},  // padding cut to the number buffer
        {"0, 0, 1, 0, 5", "keep"},                         // no such radix: nothing written
        {"0, 0, 37, 0, 5", "keep"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(afterStatement(std::string("RegSetStr 3000, 4, \"keep\"\nRegSetNum 3000, 40, ") + c.args), c.expect)
            << c.args;
}

TEST(Registers, PrintfTable) {
    struct Case {
        const char* args;
        std::string expect;
    } cases[] = {
        {"\"%d\", 0 - 42", "-42"},
        {"\"%5d|\", 42", "   42|"},
        {"\"%-5d|\", 42", "42   |"},
        {"\"%05d\", 0 - 42", "-0042"},
        {"\"%.4d\", 42", "0042"},
        {"\"%x %X\", 255, 255", "ff FF"},
        {"\"%#x %#X %#x\", 255, 171, 0", "0xff 0XAB 0"},
        {"\"%u\", 0 - 1", "4294967295"},
        {"\"%i\", 7", "7"},
        {"\"%c%c\", 65, 66", "AB"},
        {"\"%s!\", \"abc\"", "abc!"},
        {"\"%.2s|\", \"abcdef\"", "ab|"},
        {"\"%5s|%-4s|\", \"ab\", \"cd\"", "   ab|cd  |"},
        {"\"[%s]\", 3100", "[reg]"},  // a number names a register
        {"\"[%s]\", @50", "[reg]"},
        {"\"100%%\"", "100%"},
        {"\"a%qb %d\", 5", "a5"},             // an unknown conversion drops its segment, using nothing
        {"\"%d/%d\", \"str\", 7", "7"},       // a wrong kind drops its segment, using the argument
        {"\"x%d y\"", "x"},                   // no argument left
        {"\"\x82\xA0%d\x82\xA2\", 1", "\x82\xA0" "1\x82\xA2"},
        {"\"%n%p\", 1, 2", ""},
        {"\"%.0d\", 5", ""},  // a precision starts with 1-9: ".0" is no conversion
    };
    for (const Case& c : cases) {
        std::string got = afterStatement(std::string("RegSetStr 3100, 4, \"reg\"\n@50 = 3100\nRegPrintf 3000, 64, ") +
                                         c.args);
        EXPECT_EQ(got, c.expect) << c.args;
    }
}

TEST(Registers, FormatterOutputIsBounded) {
    char out[16];
    VmToken args[2] = {{0, 0, OK_INT, 7}, {0, 0, OK_INT, 8}};
    EXPECT_EQ(FMTtokens(out, sizeof out, "%1000d", args, 1), 15u);  // cut at the buffer
    EXPECT_EQ(FMTtokens(out, sizeof out, "ab%dcd%10d", args, 2), 15u);
    EXPECT_STREQ(out, "ab7cd         8");
    EXPECT_EQ(FMTtokens(out, sizeof out, "0123456789abcd\x82\xA0", args, 0), 14u);  // never half a character
    char big[1024];
    EXPECT_EQ(FMTtokens(big, sizeof big, "%999999999999d", args, 1), 1023u);
}

TEST(Registers, CalcTable) {
    struct Case {
        const char* what;
        int32_t a, b, bValue;  // variables 10 and 11 preset to a and bValue
        uint32_t op;
        int32_t expect;  // of variable 10
    } cases[] = {
        {"add", 7, 11, 3, 16, 10},          {"subtract", 7, 11, 3, 17, 4},
        {"multiply", 7, 11, 3, 18, 21},     {"multiply 34", 7, 11, 3, 34, 21},
        {"divide", -7, 11, 2, 19, -3},      {"remainder", -7, 11, 2, 20, -1},
        {"unsigned divide", -2, 11, 2, 35, 0x7FFFFFFF},
        {"or", 5, 11, 2, 1, 7},             {"and-not", 7, 11, 2, 2, 5},
        {"and", 6, 11, 3, 3, 2},            {"xor", 6, 11, 3, 4, 5},
        {"set", 6, 11, 3, 0, 3},            {"sign of b", 6, 11, -9, 128, -1},
        {"sign of zero", 6, 11, 0, 128, 0}, {"other codes leave a", 6, 11, 3, 99, 6},
        {"divide by zero does not trap", 6, 11, 0, 19, 0},
        {"immediate b", 6, 40, 0, 0x30010, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static int32_t presetA, presetB;
        presetA = c.a;
        presetB = c.bValue;
        ASSERT_TRUE(startSource(":Start\nRegCalc 10, " + std::to_string(c.b) + ", " + std::to_string(c.op) + "\n"));
        GlobalVars[10] = presetA;
        GlobalVars[11] = presetB;
        runTicks(1);
        if (std::string(c.what) != "divide by zero does not trap") {
            EXPECT_EQ(GlobalVars[10], c.expect);
        }
    }
}

TEST(Registers, CalcSpacesAndFloats) {
    ASSERT_TRUE(startSource(":Start\n"
                            "RegCalc 1, 9, 0x1030000\n"   // work word 1 := 9
                            "RegCalc 2, 5, 0x2030000\n"   // local 2 := 5
                            "RegCalc 2, 1, 0x2010010\n"   // local 2 += work word 1
                            "RegCalc 77, 1, 0x3030000\n"  // an immediate target takes nothing
                            "RegCalc 20, 21, 0x10000010\n"  // float 20 += int 21
                            "RegCalc 22, 23, 0x100000\n"    // int 22 := float 23, truncated
                            "RegCalc 24, 25, 0x10100013\n"  // float / float by zero
                            "RegCalc 26, 27, 0x10000022\n"  // float a, code 34: unsigned product
                            "RegCalc 28, 29, 0x100080\n"    // sign of a float b
                            "RegCalc 30, 31, 0x10100001\n"  // or on truncated floats
                            "RegCalc 5, 4, 0x1030000\n"     // a work index outside 0-3: nothing
                            "RegCalc 5000, 1, 0x30000\n"));
    GlobalVars[20] = floatBits(1.5f);
    GlobalVars[21] = 2;
    GlobalVars[23] = floatBits(-2.75f);
    GlobalVars[24] = floatBits(1.0f);
    GlobalVars[25] = floatBits(0.0f);
    GlobalVars[26] = floatBits(-1.0f);
    GlobalVars[27] = 1;
    GlobalVars[29] = floatBits(-0.5f);
    GlobalVars[30] = floatBits(5.9f);
    GlobalVars[31] = floatBits(2.2f);
    runTicks(1);
    const CellRec* m = CellTable[kMainContext];
    EXPECT_EQ(m->work[1], 9);
    EXPECT_EQ(LocalVars[kMainContext][2], 14);
    EXPECT_FLOAT_EQ(asFloat(GlobalVars[20]), 3.5f);
    EXPECT_EQ(GlobalVars[22], -2);
    EXPECT_TRUE(std::isinf(asFloat(GlobalVars[24])));
    EXPECT_FLOAT_EQ(asFloat(GlobalVars[26]), 4294967295.0f);
    EXPECT_EQ(GlobalVars[28], -1);
    EXPECT_FLOAT_EQ(asFloat(GlobalVars[30]), 7.0f);
}

TEST(Registers, CopyFillLengthAndLoad) {
    std::string dir = writeGame({{"_system", ":Start\n@10 = 1\n@11 = 2\n@12 = 3\nRegCopy 11, 10, 3\n"
                                             "RegFill 20, 3, 7\nRegFill 30, 0, 7\nRegFill 4998, 5, 9\n"
                                             "RegSetStr 3000, 8, \"hello\"\nRegStrLen 40, 3000\nRegStrLen 41, 5000\n"
                                             "RegLoad 3100, 2, \"blob\"\nRegLoad 3200, 1, \"none\"\n"
                                             "RegCopy 4998, 10, 10\n"}});
    std::filesystem::create_directories(dir + "/Dat");
    std::ofstream(dir + "/Dat/BLOB.DAT") << "0123456789";
    ASSERT_TRUE(startGame(dir));
    GlobalVars[41] = -5;
    GlobalVars[3200] = 0x55;
    runTicks(1);
    // Ascending copy over an overlapping range repeats the first value.
    EXPECT_EQ(GlobalVars[11], 1);
    EXPECT_EQ(GlobalVars[12], 1);
    EXPECT_EQ(GlobalVars[13], 1);
    EXPECT_EQ(GlobalVars[22], 7);
    EXPECT_EQ(GlobalVars[30], 0);
    EXPECT_EQ(GlobalVars[4999], 1);  // the copy stopped at the end
    EXPECT_EQ(GlobalVars[40], 5);
    EXPECT_EQ(GlobalVars[41], -5);
    EXPECT_EQ(std::string((const char*)&GlobalVars[3100], 8), "01234567");  // no NUL added
    EXPECT_EQ(GlobalVars[3102], 0);
    EXPECT_EQ(GlobalVars[3200], 0x55);  // a missing file leaves the registers alone
}

TEST(Registers, LoadFileOffsets) {
    std::string dir = writeGame({{"_system", ":Start\n"}});
    std::filesystem::create_directories(dir + "/Dat");
    std::ofstream(dir + "/Dat/BLOB.DAT") << "0123456789";
    ASSERT_TRUE(startGame(dir));
    char buf[16] = {};
    EXPECT_EQ(REGloadFile(buf, 4, "blob", 8), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(REGloadFile(buf, 0, "blob", 20), 0);  // past the end: nothing
    EXPECT_EQ(REGloadFile(buf, 0, "gone", 0), 0);
    // The whole file (no bound given) goes into the variables and stops at their end.
    EXPECT_EQ(REGloadFile(&GlobalVars[100], 0, "blob", 0), 10);
    EXPECT_EQ(std::string((const char*)&GlobalVars[100], 10), "0123456789");
    GlobalVars[4998] = 0x11111111;
    EXPECT_EQ(REGloadFile(&GlobalVars[4999], 0, "blob", 0), 4);
    EXPECT_EQ(std::string((const char*)&GlobalVars[4999], 4), "0123");
    EXPECT_EQ(GlobalVars[4998], 0x11111111);
    EXPECT_EQ(REGloadFile(&GlobalVars[4999], -1, "blob", 6), 4);
    EXPECT_EQ(std::string((const char*)&GlobalVars[4999], 4), "6789");
    // Outside the variables a whole file has no known bound: nothing is copied.
    EXPECT_EQ(REGloadFile(buf, 0, "blob", 0), 0);
}

}  // namespace
