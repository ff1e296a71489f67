#include <gtest/gtest.h>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "effects/palette.h"
#include "fixtures.h"
#include "script/vars.h"

namespace {

uint32_t entry(int32_t slot, int32_t i) {
    const uint8_t* p = TBLat(slot, 4 * i, 4);
    return p ? *reinterpret_cast<const uint32_t*>(p) : 0xDEADBEEFu;
}

TEST(Palette, SetModes) {
    // Entry A 0x80 R 0x10 G 0x20 B 0x30; colour A 0x40 R 0xFF G 0x80 B 0x00.
    const uint32_t e = 0x80102030u, colour = 0x40FF8000u;
    struct Case {
        int32_t mode, amount;
        uint32_t colour, expect;
    } cases[] = {
        {0, 0, colour, colour},            // a plain store keeps the colour's alpha byte
        {4, 77, colour, colour},
        {-1, 0, colour, colour},
        {1, 0, colour, 0x00102030u},       // blend by 0: the entry's colour, alpha cleared
        {1, 255, colour, 0x00FF8000u},     // blend by 255: the colour's R, G, B
        {1, 128, colour, 0x00875017u},     // (16*127 + 255*128) / 255 = 135, ...
        {2, 128, colour, 0x00906030u},     // 16 + 128, 32 + 64, 48 + 0
        {3, 128, colour, 0x00000030u},     // clamped at 0
        {2, 255, 0xFFFFFFu, 0x00FFFFFFu},  // add white: white
        {3, 255, 0xFFFFFFu, 0x00000000u},  // subtract white: black
        {1, 300, colour, 0x00FF8000u},     // amounts outside 0-255 are clamped
        {1, -5, colour, 0x00102030u},
        {2, 1000, 0xFFFFFFu, 0x00FFFFFFu},
    };
    ASSERT_NE(TBLallocWords(2, 4), nullptr);
    for (const Case& c : cases) {
        *reinterpret_cast<uint32_t*>(TBLat(2, 4, 4)) = e;
        CALLcmd("PalSet", {2, 1, (int32_t)c.colour, c.mode, c.amount});
        EXPECT_EQ(entry(2, 1), c.expect) << c.mode << " " << c.amount;
        EXPECT_EQ(entry(2, 0), 0u);
        EXPECT_EQ(entry(2, 2), 0u);
    }
    // Entries outside the table and slots outside 0-31: nothing.
    CALLcmd("PalSet", {2, 4, 1, 0, 0});
    CALLcmd("PalSet", {2, -1, 1, 0, 0});
    CALLcmd("PalSet", {40, 0, 1, 0, 0});
    EXPECT_EQ(TBLsize(2), 16u);
}

TEST(Palette, GroupsSelectByIndex) {
    struct Case {
        int32_t andMask, orValue, equalValue;
        bool (*selected)(int32_t i);
    } cases[] = {
        {0, 0, 0, [](int32_t) { return true; }},
        {1, 0, 1, [](int32_t i) { return (i & 1) == 1; }},
        {0xF0, 0, 0x20, [](int32_t i) { return i >= 32 && i < 48; }},
        {0, 5, 5, [](int32_t) { return true; }},
        {0, 5, 4, [](int32_t) { return false; }},
    };
    for (const Case& c : cases) {
        CALLcmd("PalAlloc", {7, 256});
        CALLcmd("PalSetGroup", {7, c.andMask, c.orValue, c.equalValue, 0x123456, 0, 0});
        for (int32_t i = 0; i < 256; i++) EXPECT_EQ(entry(7, i), c.selected(i) ? 0x123456u : 0u) << i;
    }
    // An empty table: nothing to change.
    CALLcmd("PalAlloc", {7, 0});
    EXPECT_TRUE(TBLholds(7));
    EXPECT_EQ(TBLsize(7), 0u);
    CALLcmd("PalSetGroup", {7, 0, 0, 0, 0x123456, 0, 0});
    EXPECT_EQ(TBLsize(7), 0u);
    // A palette allocated over a line table replaces it whole.
    CALLcmd("LTblAlloc", {7, 2});
    CALLcmd("LTblSet2", {7, 0, 2, 0, 5});
    CALLcmd("PalAlloc", {7, 3});
    EXPECT_EQ(TBLsize(7), 12u);
    EXPECT_EQ(entry(7, 0), 0u);
    // A negative count is refused: the slot is emptied.
    CALLcmd("PalAlloc", {7, -1});
    EXPECT_FALSE(TBLholds(7));
}

TEST(Palette, LoadTakesWholeEntriesAndFailureWritesZero) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Graph/pal.bin", Bytes{1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 0xAA, 0xBB});
    FIXwrite(dir, "Graph/empty.bin", Bytes{});
    GlobalVars[50] = -7;
    CALLcmd("PalLoad", {3, "pal.bin", 50});
    EXPECT_EQ(GlobalVars[50], 2);
    EXPECT_EQ(TBLsize(3), 8u);
    EXPECT_EQ(entry(3, 0), 0x04030201u);
    EXPECT_EQ(entry(3, 1), 0x40302010u);
    // A missing or empty file leaves the slot as it was; the variable gets 0.
    for (const char* name : {"missing.bin", "empty.bin"}) {
        GlobalVars[51] = -7;
        CALLcmd("PalLoad", {3, name, 51});
        EXPECT_EQ(GlobalVars[51], 0) << name;
        EXPECT_EQ(entry(3, 1), 0x40302010u) << name;
    }
    CALLcmd("PalLoad", {3, "pal.bin", -1});  // no variable
    EXPECT_EQ(TBLsize(3), 8u);
    int32_t count = -1;
    EXPECT_EQ(TBLloadFile(40, "pal.bin", &count), nullptr);  // no such slot
    EXPECT_EQ(count, -1);
}

TEST(Palette, GetCopiesOnlyWhatLiesInsideTableAndVariables) {
    ASSERT_NE(TBLallocWords(1, 4), nullptr);
    for (int32_t i = 0; i < 4; i++) *reinterpret_cast<int32_t*>(TBLat(1, 4 * i, 4)) = -(i + 1);
    struct Case {
        int32_t first, count, var;
        std::vector<std::pair<int32_t, int32_t>> expect;  // variable, value
    } cases[] = {
        {0, 4, 100, {{100, -1}, {101, -2}, {102, -3}, {103, -4}, {104, 99}}},
        {2, 10, 100, {{100, -3}, {101, -4}, {102, 99}}},
        {-1, 3, 100, {{100, 99}, {101, -1}, {102, -2}, {103, 99}}},
        {0, 4, 4998, {{4998, -1}, {4999, -2}}},
        {0, 4, -2, {{0, -3}, {1, -4}, {2, 99}}},
        {0, -3, 100, {{100, 99}}},
        {INT32_MAX, INT32_MAX, INT32_MAX, {}},
        {INT32_MIN, INT32_MAX, 100, {{100, 99}}},
    };
    for (const Case& c : cases) {
        for (int32_t v : {0, 1, 2, 100, 101, 102, 103, 104, 4998, 4999}) GlobalVars[v] = 99;
        CALLcmd("PalGet", {1, c.first, c.count, c.var});
        for (auto [v, value] : c.expect) EXPECT_EQ(GlobalVars[v], value) << c.first << " " << c.var << " @" << v;
    }
}

}  // namespace
