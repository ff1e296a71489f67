// The page table: "PageInfo" taken when its size is right, else rebuilt from the
// registered scripts' compiled code.
#include "save/pagetable.h"
#include "save/registry.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "pagescript.h"
#include "savewriter.h"
#include "scripts.h"
#include "app/entry.h"
#include "script/cmdtable.h"
#include "script/scrcache.h"

#include <gtest/gtest.h>

namespace {
struct PageTableTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        APPresetAll();
        dir = FIXgameFolder();
    }
    // A script registered under id, with its source file and its compiled image.
    void script(int32_t id, const std::string& name, const TokenAsm& a, bool source = true) {
        CALLcmd("IFileSet", {id, (name + ".gks").c_str()});
        if (source) FIXwrite(dir, "Script/" + name + ".gks", FIXbytes("; source"));
        std::string upper = name;
        for (char& c : upper) c = (char)std::toupper((unsigned char)c);
        FIXwrite(dir, "ScrBin/" + upper + ".GKX", a.bytes());
    }
};

// [5][9][cmd 0 argc 2][;] [12][IPageStart][;] [7][0x20002][IPageStart argc 2][;] [30000][IPageStart]
TokenAsm pages() {
    TokenAsm a;
    a.integer(5).integer(9).cmd(0, 2).cmd(kEnd, 0);
    a.integer(12).cmd(kStart, 1).cmd(kEnd, 0);
    a.integer(7).integer(0x20002).cmd(kStart, 2).cmd(kEnd, 0);
    a.integer(30000).cmd(kStart, 1).cmd(kEnd, 0);  // no such page
    return a;
}
}  // namespace

TEST(PageTableCommand, IPageStartIsTheBlockCommand) {
    EXPECT_EQ(PAGEstartCommand(), kStart);
    EXPECT_STREQ(CmdTable[kStart].name, "IPageStart");
}

TEST_F(PageTableTest, RebuildFromTheScripts) {
    script(4, "main", pages());
    TokenAsm b;
    b.integer(7).integer(1).cmd(kStart, 2).cmd(kEnd, 0);  // page 7 again: the later scan wins
    script(6, "second", b);
    CALLcmd("IPageInit", {});
    EXPECT_EQ(PageTable.keys[12], 5u);
    EXPECT_EQ(PageTable.offsets[12], 4u * 8);  // the operand token, not the command
    EXPECT_EQ(PageTable.attributes[12], 0u);
    EXPECT_EQ(PageTable.keys[7], 7u);
    EXPECT_EQ(PageTable.offsets[7], 0u);
    EXPECT_EQ(PageTable.attributes[7], 1u);
    EXPECT_EQ(PageTable.keys[5] + PageTable.keys[9], 0u);  // operands of other commands
    // Scripts loaded only for the scan are unloaded again.
    EXPECT_EQ(SCRfindSlot(-1, "main.gks"), 0);
}

TEST_F(PageTableTest, CompiledSourceGivesOperandsBeforeTheCommand) {
    const std::vector<uint8_t> image = compile("IPageStart 44, 0x301\nIPageStart 45\n");
    ASSERT_FALSE(image.empty());
    CALLcmd("IFileSet", {0, "p.gks"});
    FIXwrite(dir, "Script/p.gks", FIXbytes("x"));
    FIXwrite(dir, "ScrBin/P.GKX", image);
    const int32_t slot = loadImage("p.gks", image);
    ASSERT_NE(slot, 0);
    PAGEloadInfo();
    EXPECT_EQ(PageTable.keys[44], 1u);
    EXPECT_EQ(PageTable.attributes[44], 0x301u);
    EXPECT_EQ(PageTable.keys[45], 1u);
    const ScriptSlot* s = SCRslot(slot);
    EXPECT_EQ(s->code[PageTable.offsets[44] / 8].value, 44u);
    EXPECT_EQ(s->code[PageTable.offsets[45] / 8].value, 45u);
    EXPECT_EQ(SCRfindSlot(-1, "p.gks"), slot);  // loaded before: stays loaded
    uint32_t attrs = 0;
    EXPECT_EQ(PAGEcodeOffset(slot, 44, &attrs), (int64_t)PageTable.offsets[44]);
    EXPECT_EQ(attrs, 0x301u);
}

TEST_F(PageTableTest, ScriptsWithoutSourceOrNotScriptsContributeNothing) {
    script(0, "nosrc", pages(), false);  // the compiled image alone is not enough
    CALLcmd("IFileSet", {1, "pic.png"});
    FIXwrite(dir, "Script/pic.png", FIXbytes("x"));
    FIXwrite(dir, "ScrBin/PIC.GKX", pages().bytes());
    CALLcmd("IFileSet", {2, "gone.gks"});  // a source without an image
    FIXwrite(dir, "Script/gone.gks", FIXbytes("x"));
    PAGEloadInfo();
    EXPECT_EQ(PageTable.keys[12], 0u);
    EXPECT_EQ(PageTable.keys[7], 0u);
}

TEST_F(PageTableTest, PageInfoOfTheRightSizeIsTakenOtherSizesRebuilt) {
    script(0, "main", pages());
    const Bytes info = SUPpageInfo({{3, {9, 16, 0x100}}, {19999, {2, 8, 0x20001}}});
    FIXwrite(dir, "ScrBin/PageInfo.GKX", info);
    PAGEloadInfo();
    EXPECT_EQ(PageTable.keys[3], 9u);
    EXPECT_EQ(PageTable.offsets[3], 16u);
    EXPECT_EQ(PageTable.attributes[3], 0x100u);
    EXPECT_EQ(PageTable.attributes[19999], 0x20001u);
    EXPECT_EQ(PageTable.keys[12], 0u);  // no rebuild
    for (int32_t delta : {-1, 1}) {
        Bytes other = info;
        other.resize(info.size() + delta);
        FIXwrite(dir, "ScrBin/PageInfo.GKX", other);
        PAGEloadInfo();
        EXPECT_EQ(PageTable.keys[3], 0u) << delta;
        EXPECT_EQ(PageTable.keys[12], 1u) << delta;
    }
}

TEST_F(PageTableTest, CodeOffsetsAreChecked) {
    const int32_t slot = loadImage("main.gks", pages().bytes());
    ASSERT_NE(slot, 0);
    struct Case {
        int32_t page;
        uint32_t offset;
        int64_t expect;
    } cases[] = {
        {12, 32, 32},  // [12][IPageStart]
        {7, 56, 56},   // [7][attrs][IPageStart]
        {12, 36, -1},  // not a token boundary
        {12, 0, -1},   // [5][9][cmd 0]: no IPageStart after it
        {12, 1u << 30, -1},  // outside the code
        {-1, 32, -1}, {20000, 32, -1},
    };
    for (const Case& c : cases) {
        if (c.page >= 0 && c.page < kPageCount) PageTable.offsets[c.page] = c.offset;
        EXPECT_EQ(PAGEcodeOffset(slot, c.page, nullptr), c.expect) << c.page << " " << c.offset;
    }
    EXPECT_EQ(PAGEcodeOffset(0, 12, nullptr), -1);  // no such slot
}

// KESTREL_WRITE_SEEDS=<fuzz/corpus> writes the page-table rebuild's seeds.
TEST(PageTableSeeds, WriteFuzzSeedsWhenAsked) {
    const char* d = std::getenv("KESTREL_WRITE_SEEDS");
    if (!d || !*d) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    FIXwrite(std::string(d) + "/pagetable", "pages.gkx", pages().bytes());
    FIXwrite(std::string(d) + "/pagetable", "compiled.gkx", compile("IPageStart 44, 0x301\nIPageStart 45\n"));
}
