// The file registry: registration, the filter, lookups by key, path and script name,
// and the snapshot lists.
#include "save/registry.h"
#include "cmdcall.h"
#include "harness.h"
#include "graphics/picture.h"
#include "script/vars.h"

#include <gtest/gtest.h>

namespace {
struct Registry : ::testing::Test {
    void SetUp() override {
        PAGEresetRegistry();
        PICresetHistory();
        VARreset();
    }
};
}  // namespace

TEST_F(Registry, SetResetAndKeys) {
    CALLcmd("IFileSet", {7, "a.gks", 1, 2, 3, 4, 5, 6, 7, 8, "t0", "t1"});
    CALLcmd("IFileSet", {7, "b.gks"});  // a repeated id makes a second entry
    EXPECT_STREQ(PAGEfileNameById(8), "a.gks");
    EXPECT_EQ(PAGEfileNameById(0), nullptr);
    EXPECT_EQ(PAGEfileNameById(9), nullptr);
    CALLcmd("IFileReset", {7});
    EXPECT_EQ(PAGEfileNameById(8), nullptr);
    CALLcmd("IFileSet", {3, "c.gks"});
    CALLcmd("IFileSet", {4, "d.gks"});
    CALLcmd("IFileReset", {-1});
    EXPECT_EQ(PAGEfileNameById(4) == nullptr && PAGEfileNameById(5) == nullptr, true);
    // A reset entry keeps its values and texts for a registration that omits them.
    CALLcmd("IFileSet", {1, "e.gks", 9});
    EXPECT_EQ(ScriptFiles[0].values[0], 9);
    EXPECT_EQ(ScriptFiles[0].values[1], 2);
    EXPECT_STREQ(ScriptFiles[0].texts[1], "t1");
    // A name too long for its field is not registered.
    CALLcmd("IFileSet", {2, std::string(32, 'x').c_str()});
    EXPECT_EQ(PAGEfileNameById(3), nullptr);
    // Registration also runs while a past page is replayed.
    HARNsetReplaying(true);
    CALLcmd("IFileSet", {5, "f.gks"});
    CALLcmd("IFileReset", {5});
    HARNsetReplaying(false);
    EXPECT_STREQ(PAGEfileNameById(6), "f.gks");
}

TEST_F(Registry, FilterCountsValuesAndTexts) {
    const int32_t v0[] = {5, 0, 6, 4, 9};
    for (int i = 0; i < 5; i++) CALLcmd("IFileSet", {i, "p.png", v0[i], 10 * i, 0, 0, 0, 0, 0, 0, "", "txt"});
    struct Case {
        int32_t mask, c0;
        int32_t count;
    } cases[] = {
        {0, 0, 5},
        {0x1, 5, 1},           // equal
        {0x100, 0, 4},         // not equal
        {0x10000, 5, 3},       // at least
        {0x1000000, 6, 3},     // shares a bit with 6: 5, 6 and 4
        {0x10100, 5, 2},       // at least 5 and not 5
    };
    for (const Case& c : cases) {
        GlobalVars[10] = -1;
        CALLcmd("IFileNum", {10, c.mask, c.c0});
        EXPECT_EQ(GlobalVars[10], c.count) << std::hex << c.mask;
    }
    // The n-th passing entry in table order.
    CALLcmd("IFileVal", {20, 1, 0x10000, 5});  // passing: 5, 6, 9 -> the second is entry 2
    EXPECT_EQ(GlobalVars[20], 6);
    EXPECT_EQ(GlobalVars[21], 20);
    GlobalVars[30] = 77;
    CALLcmd("IFileVal", {30, 3, 0x10000, 5});  // beyond the passing entries: nothing
    EXPECT_EQ(GlobalVars[30], 77);
    CALLcmd("IFileVal", {4995, 0, 0});  // values past the variables are not written
    EXPECT_EQ(GlobalVars[4999], 0);
    CALLcmd("IFileStr", {100, 4, 1, 0});
    EXPECT_EQ(CALLregister(100), "txt");
    CALLcmd("IFileStr", {200, 0, 4, 0});  // no text 4
    EXPECT_EQ(CALLregister(200), "");
    CALLcmd("IFileStr", {4999, 0, 1, 0});  // does not fit below the end of the variables
    EXPECT_EQ(GlobalVars[4999], 0);
}

TEST_F(Registry, LookupByPathNeedsTheWholeStem) {
    CALLcmd("IFileSet", {0, "Graph\\\x83\x41.png"});  // a double-byte character whose trail byte is 'A'
    CALLcmd("IFileSet", {1, "graph\\BG01.png"});
    CALLcmd("IFileSet", {2, "bgm10.ogg"});
    CALLcmd("IFileSet", {3, "BGM1.ogg"});
    struct Case {
        const char* path;
        uint32_t key;
    } cases[] = {
        {"GRAPH\\bg01", 2}, {"Graph\\\x83\x41", 1}, {"Graph\\\x83\x61", 0}, {"Graph\\bg02", 0},
        {"bgm1.ogg", 4}, {"bgm10.WAV", 3}, {"bgm1.", 4}, {"bgm", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PAGEfileIdByPath(c.path), c.key) << c.path;
    EXPECT_EQ(PAGEfileIdByPath(nullptr), 0u);
}

TEST_F(Registry, ScriptEntryByGivenName) {
    CALLcmd("IFileSet", {0, "ab.gks"});
    CALLcmd("IFileSet", {1, "A.GKS"});
    CALLcmd("IFileSet", {2, "\x83\x5C" "x.gks"});
    struct Case {
        const char* given;
        uint32_t key;
    } cases[] = {
        {"a", 2},       // the whole name, then the dot: not "ab.gks"
        {"a.gks", 2}, {"A.txt", 2},  // up to and including the dot
        {"ab", 1}, {"b", 0}, {"", 0},
        {"\x83\x5C" "x", 3}, {"\x83\x5C", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PAGEscriptKey(c.given), c.key) << c.given;
}

TEST_F(Registry, SnapshotLists) {
    CALLcmd("ISurfSet", {5});
    CALLcmd("ISurfSet", {9});
    CALLcmd("ISurfSet", {5});  // no duplicate check
    EXPECT_EQ(PicHistory.slots[0], 6u);
    EXPECT_EQ(PicHistory.slots[2], 6u);
    PicHistory.counts[0] = 2;
    PicHistory.fileIds[0][0] = 4;
    CALLcmd("ISurfReset", {5});
    EXPECT_EQ(PicHistory.slots[0] + PicHistory.slots[2], 0u);
    EXPECT_EQ(PicHistory.counts[0], 0);
    EXPECT_EQ(PicHistory.fileIds[0][0], 0u);
    EXPECT_EQ(PicHistory.entries[0][0].key, 0xFFFFFFu);
    EXPECT_EQ(PicHistory.slots[1], 10u);
    for (int i = 0; i < 81; i++) CALLcmd("IChrSet", {i});  // the 81st finds no room
    EXPECT_EQ(SnapshotCellList[79], 80u);
    CALLcmd("IChrReset", {3});
    EXPECT_EQ(SnapshotCellList[3], 0u);
    CALLcmd("IChrSet", {1500});
    EXPECT_EQ(SnapshotCellList[3], 1501u);
    HARNsetReplaying(true);
    CALLcmd("IChrReset", {-1});
    HARNsetReplaying(false);
    EXPECT_EQ(SnapshotCellList[0], 1u);
    CALLcmd("IChrReset", {-1});
    EXPECT_EQ(SnapshotCellList[0] + SnapshotCellList[79], 0u);
}
