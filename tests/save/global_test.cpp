// Save file names and the global save: reading a file written from the byte layout,
// the round trip, the files refused, the write switch and the coalesced writes.
#include "save/global.h"
#include "save/savename.h"
#include "save/slotsave.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "savewriter.h"
#include "files/mask.h"
#include "platform/platform.h"
#include "base/appstate.h"
#include "script/vars.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct GlobalSaveTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = FIXgameFolder();
        FIXgameKeyWords();
        SAVresetNames();
        SAVresetGlobal();
        VARreset();
    }
    std::string file() const { return dir + "/Zam_gbl.dat"; }
    bool exists() const { return std::filesystem::exists(file()); }
};

GlobalSaveFields sample() {
    GlobalSaveFields f;
    f.readPages = {0, 31, 32, 19999};
    f.flags = {11, 21, 3199};
    f.values = {{11, 1000100}, {27, 1}, {31, 2}, {32, 0}, {399, -7}};
    f.selections = {{0, {12, 0x10003}}, {199, {19999, 0x8000}}};
    return f;
}
}  // namespace

TEST_F(GlobalSaveTest, ReadsAFileWrittenFieldByField) {
    FIXwrite(dir, "Zam_gbl.dat", SUPglobalSave(sample()));
    SAVsetGlobalFlag(5);  // a preset the file replaces
    ASSERT_EQ(SAVreadGlobal(), 1);
    for (int32_t p : {0, 31, 32, 19999}) EXPECT_EQ(SAVtestReadFlag(p), 1) << p;
    for (int32_t p : {1, 30, 33, 19998}) EXPECT_EQ(SAVtestReadFlag(p), 0) << p;
    EXPECT_EQ(SAVtestGlobalFlag(11) + SAVtestGlobalFlag(21) + SAVtestGlobalFlag(3199), 3);
    EXPECT_EQ(SAVtestGlobalFlag(5), 0);
    EXPECT_EQ(SAVgetGlobalValue(11), 1000100);
    EXPECT_EQ(SAVgetGlobalValue(399), -7);
    EXPECT_EQ(GlobalSave.selections[0].page, 12u);
    EXPECT_EQ(GlobalSave.selections[0].bits, 0x10003u);
    EXPECT_EQ(GlobalSave.selections[199].page, 19999u);
    EXPECT_EQ(SAVglobalWrites, 0);  // reading writes nothing
}

TEST_F(GlobalSaveTest, RoundTripIsByteExact) {
    GlobalSaveFields f = sample();
    PLTsystemTime now{};
    PLTlocalTime(&now);
    const uint16_t stamp[6] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    std::copy(stamp, stamp + 6, f.stamp);
    const Bytes original = SUPglobalSave(f);
    FIXwrite(dir, "Zam_gbl.dat", original);
    ASSERT_EQ(CALLcmd("ILoadGbl", {}), 0u);
    std::filesystem::remove(file());
    CALLcmd("ISaveGbl", {});
    ASSERT_TRUE(exists());
    EXPECT_EQ(FIXread(file()), original);
}

TEST_F(GlobalSaveTest, DamagedOrForeignFilesAreIgnored) {
    struct Case {
        const char* what;
        Bytes data;
    };
    Bytes good = SUPglobalSave(sample());
    Bytes shorter(good.begin(), good.end() - 1), longer = good, trailer = good;
    longer.push_back(0);
    trailer[21] ^= 0x40;  // the size in the trailer no longer checks
    GlobalSaveFields other = sample();
    other.magic = "ZAM1S100";
    const Case cases[] = {{"short", shorter}, {"long", longer}, {"trailer", trailer},
                          {"magic", SUPglobalSave(other)}, {"empty", {}}};
    for (const Case& c : cases) {
        SAVresetGlobal();
        SAVsetGlobalFlag(21);
        SAVsetGlobalValue(31, 4);
        FIXwrite(dir, "Zam_gbl.dat", c.data);
        EXPECT_EQ(SAVreadGlobal(), 0) << c.what;
        EXPECT_EQ(SAVtestGlobalFlag(21), 1) << c.what;  // the presets stay
        EXPECT_EQ(SAVtestGlobalFlag(11), 0) << c.what;
        EXPECT_EQ(SAVgetGlobalValue(31), 4) << c.what;
        EXPECT_EQ(SAVtestReadFlag(0), 0) << c.what;
    }
    std::filesystem::remove(file());
    EXPECT_EQ(SAVreadGlobal(), 0);
}

TEST_F(GlobalSaveTest, NothingIsWrittenUntilArmedAndOnlyChangesAreWritten) {
    SAVsetGlobalFlag(21);
    SAVsetGlobalValue(31, 1);
    EXPECT_EQ(SAVflushGlobal(), 0);
    EXPECT_FALSE(exists());
    // The first ISaveGbl of a run writes already (it is armed before it writes).
    CALLcmd("ISaveGbl", {});
    EXPECT_TRUE(exists());
    EXPECT_EQ(SAVglobalWrites, 1);
    // Setting what is already set, and a value to what it holds, writes nothing.
    CALLcmd("IGblFlgSet", {21});
    CALLcmd("IGblFlgSet", {21, 7});
    SAVsetGlobalValue(31, 1);
    EXPECT_EQ(SAVflushGlobal(), 0);
    // Many changes in one tick: one write.
    GlobalVars[100] = 5;
    GlobalVars[101] = 6;
    GlobalVars[102] = 7;
    CALLcmd("IGblValSet", {40, 100, 3});
    CALLcmd("IGblFlgSet", {22});
    SAVsetReadFlag(77);
    EXPECT_EQ(SAVflushGlobal(), 1);
    EXPECT_EQ(SAVflushGlobal(), 0);
    EXPECT_EQ(SAVglobalWrites, 2);
    // What was written reads back.
    SAVresetGlobal();
    ASSERT_EQ(SAVreadGlobal(), 1);
    EXPECT_EQ(SAVgetGlobalValue(41), 6);
    EXPECT_EQ(SAVtestGlobalFlag(22), 1);
    EXPECT_EQ(SAVtestReadFlag(77), 1);
}

TEST_F(GlobalSaveTest, LoadWritesWhatIsPendingBeforeItReads) {
    CALLcmd("ISaveGbl", {});
    SAVsetGlobalValue(200, 9);  // pending, not yet written
    SAVsetGlobalValue(200, 9);
    CALLcmd("ILoadGbl", {});
    EXPECT_EQ(SAVgetGlobalValue(200), 9);
    EXPECT_EQ(SAVglobalWrites, 2);
}

TEST_F(GlobalSaveTest, FlagAndValueCommands) {
    CALLcmd("IGblFlgSet", {3});
    CALLcmd("IGblFlgGet", {10, 3});
    EXPECT_EQ(GlobalVars[10], 1);
    CALLcmd("IGblFlgMsk", {3});
    CALLcmd("IGblFlgGet", {10, 3});
    EXPECT_EQ(GlobalVars[10], 0);
    CALLcmd("IGblFlgSet", {4, 1});
    CALLcmd("IGblFlgSet", {4, 0});
    EXPECT_EQ(SAVtestGlobalFlag(4), 0);

    for (int i = 0; i < 5; i++) SAVsetGlobalValue(395 + i, 10 + i);
    GlobalVars[20] = GlobalVars[21] = -1;
    CALLcmd("IGblValGet", {20, 395, 0});  // count 0 changes nothing
    EXPECT_EQ(GlobalVars[20], -1);
    CALLcmd("IGblValGet", {20, 398, 5});  // stops at the last value
    EXPECT_EQ(GlobalVars[20], 13);
    EXPECT_EQ(GlobalVars[21], 14);
    EXPECT_EQ(GlobalVars[22], 0);
    CALLcmd("IGblValGet", {4998, 395, -1});  // a negative count counts unsigned; bounded by the variables
    EXPECT_EQ(GlobalVars[4999], 11);
    // Out-of-range numbers change nothing and read 0.
    SAVsetGlobalFlag(3200);
    SAVsetGlobalValue(-1, 5);
    SAVsetReadFlag(20000);
    EXPECT_EQ(SAVtestGlobalFlag(3200) + SAVgetGlobalValue(-1) + SAVtestReadFlag(20000) + SAVtestReadFlag(-1), 0);
}

TEST_F(GlobalSaveTest, ReplayedPagesChangeNothing) {
    HARNsetReplaying(true);
    CALLcmd("IGblFlgSet", {9});
    CALLcmd("ISaveGbl", {});
    HARNsetReplaying(false);
    EXPECT_EQ(SAVtestGlobalFlag(9), 0);
    EXPECT_FALSE(exists());
}

TEST(SaveNames, NamesOfTheThreeSets) {
    SAVresetNames();
    struct Case {
        int32_t slot;
        const char* path;
        const char* magic;
    } cases[] = {
        {-1, "Zam_gbl.dat", "ZAM1G100"}, {5, "Save\\Zam_s05.dat", "ZAM1S100"},
        {0x12A, "Save\\Zam_s2A.dat", "ZAM1S100"}, {-5, "Save\\Zam_sFB.dat", "ZAM1S100"},
        {0x10003, "03", ""},  // the memory-ring set: no folder, no name, no dot without an extension
    };
    for (const Case& c : cases) {
        char path[kSavePathMax];
        uint8_t magic[9] = {};
        EXPECT_EQ(SAVmakeName(path, magic, c.slot, 0), 1);
        EXPECT_STREQ(path, c.path) << c.slot;
        EXPECT_STREQ((const char*)magic, c.magic) << c.slot;
    }
}

TEST(SaveNames, NameSetCommand) {
    SAVresetNames();
    struct Case {
        const char* folder;
        const char* expect;  // slot 7's file; null: refused, the set stays as it was
    } cases[] = {
        {"", "Zam_s07.dat"},                 // the game folder, no leading backslash
        {"Save\\", "Save\\Zam_s07.dat"},     // no second backslash
        {"A\\B", "A\\B\\Zam_s07.dat"},
        {"\x83\x5C", "\x83\x5C\\Zam_s07.dat"},  // a trail byte 0x5C is no backslash
        {"..\\up", nullptr},
        {"a\\..", nullptr},
        {"C:\\x", nullptr},
        {"\\root", nullptr},
    };
    for (const Case& c : cases) {
        SAVresetNames();
        CALLcmd("IFNameSet", {1, c.folder, "Zam_s", "dat", "ZAM1S100"});
        char path[kSavePathMax];
        SAVmakeName(path, nullptr, 7, 0);
        EXPECT_STREQ(path, c.expect ? c.expect : "Save\\Zam_s07.dat") << c.folder;
    }
    // The magic: its first 8 bytes, zero-padded; a name too long for a path is refused.
    CALLcmd("IFNameSet", {0, "", "g", "sav", "AB"});
    char path[kSavePathMax];
    uint8_t magic[8];
    SAVmakeName(path, magic, -1, 0);
    EXPECT_STREQ(path, "g.sav");
    EXPECT_EQ(std::string((const char*)magic, 8), std::string("AB\0\0\0\0\0\0", 8));
    const std::string longName(250, 'n');
    CALLcmd("IFNameSet", {0, std::string(20, 'f').c_str(), longName.c_str(), "dat", "X"});
    CALLcmd("IFNameSet", {0, "", "g", "long", "X"});  // an extension of 4 does not fit
    CALLcmd("IFNameSet", {3, "", "z", "dat", "X"});   // no such set
    SAVmakeName(path, nullptr, -1, 0);
    EXPECT_STREQ(path, "g.sav");
}

TEST_F(GlobalSaveTest, FoldersAreCreatedWhenWriting) {
    CALLcmd("IFNameSet", {0, "Data\\Sys", "gbl", "dat", "ZAM1G100"});
    CALLcmd("ISaveGbl", {});
    EXPECT_TRUE(std::filesystem::exists(dir + "/Data/Sys/gbl.dat"));
}

// Each way a save file cannot be written: the write fails, the file as it was stays
// byte for byte, and the debug printer names the file and the system's reason.
TEST_F(GlobalSaveTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(SAVwriteSlot(9));
    const Bytes earlier = FIXread(dir + "/Save/Zam_s09.dat");
    ASSERT_EQ(earlier.size(), kSlotFileSize);

    // Save a file: nothing can be made in it.
    FIXwrite(dir, "Other", FIXbytes("not a folder"));
    CALLcmd("IFNameSet", {1, "Other", "Zam_s", "dat", "ZAM1S100"});
    std::string out = FIXdebugOutput([] { EXPECT_FALSE(SAVwriteSlot(9)); });
    EXPECT_EQ(out, std::string("Save Write Error:[Other\\Zam_s09.dat] ") + std::strerror(ENOTDIR) + "\n");
    EXPECT_EQ(FIXread(dir + "/Other"), FIXbytes("not a folder"));

    // A read-only folder (root writes into it all the same).
    SAVresetNames();
    if (geteuid() != 0) {
        chmod((dir + "/Save").c_str(), 0555);
        out = FIXdebugOutput([] { CALLcmd("ISave", {9}); });
        chmod((dir + "/Save").c_str(), 0755);
        EXPECT_EQ(out, std::string("Save Write Error:[Save\\Zam_s09.dat] ") + std::strerror(EACCES) + "\n");
    }
    EXPECT_EQ(FIXread(dir + "/Save/Zam_s09.dat"), earlier);
    EXPECT_TRUE(SAVwriteSlot(9));
}

// The global save is written once a tick while a change is pending: a write that keeps
// failing is named once, stays pending and is written once it can be.
TEST_F(GlobalSaveTest, AGlobalSaveThatCannotBeWrittenIsNamedOnceAndWrittenLater) {
    std::filesystem::create_directories(dir + "/Zam_gbl.dat");
    std::string out = FIXdebugOutput([] {
        CALLcmd("ISaveGbl", {});
        for (int32_t n = 0; n < 3; n++) {
            SAVsetGlobalValue(40, n + 1);
            EXPECT_EQ(SAVflushGlobal(), 0);
        }
    });
    EXPECT_EQ(out, std::string("Save Write Error:[Zam_gbl.dat] ") + std::strerror(EISDIR) + "\n");
    std::filesystem::remove(dir + "/Zam_gbl.dat");
    out = FIXdebugOutput([] { EXPECT_EQ(SAVflushGlobal(), 1); });
    EXPECT_EQ(out, "");
    SAVresetGlobal();
    ASSERT_EQ(SAVreadGlobal(), 1);
    EXPECT_EQ(SAVgetGlobalValue(40), 3);
}

// KESTREL_WRITE_SEEDS=<fuzz/corpus> writes the global-save reader's seeds.
TEST(SaveSeeds, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("KESTREL_WRITE_SEEDS");
    if (!dir || !*dir) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    FIXgameKeyWords();
    const std::string d = std::string(dir) + "/globalsave";
    std::filesystem::create_directories(d);
    FIXwrite(d, "sample.dat", SUPglobalSave(sample()));
    FIXwrite(d, "empty.dat", SUPglobalSave(GlobalSaveFields{}));

    // Near a file the engine writes after a little play: its clock's stamp, a few pages
    // read, some settings and one choice.
    const uint16_t now[6] = {2026, 12, 19, 9, 40, 2};
    GlobalSaveFields settings;
    std::copy(now, now + 6, settings.stamp);
    settings.readPages = {0, 1, 2, 31, 32, 999, 19999};
    settings.flags = {11, 21};
    settings.values = {{11, 120}, {12, 80}, {27, 3}, {32, 1}};
    settings.selections = {{0, {1234, 0x10003}}};
    FIXwrite(d, "settings.dat", SUPglobalSave(settings));
    // Every bit set, the extreme values, all the choice records in use.
    GlobalSaveFields full;
    std::copy(now, now + 6, full.stamp);
    for (int32_t p = 0; p < kPageCount; p++) full.readPages.push_back(p);
    for (int32_t n = 0; n < kGlobalFlagCount; n++) full.flags.push_back(n);
    const int32_t extremes[3] = {INT32_MIN, -1, INT32_MAX};
    for (int32_t n = 0; n < kGlobalValueCount; n++) full.values[n] = extremes[n % 3];
    for (int32_t n = 0; n < kSelectionCount; n++) full.selections[n] = {(uint32_t)(kPageCount - 1 - n), 0xFFFFFFFFu};
    FIXwrite(d, "full.dat", SUPglobalSave(full));
    // Refused: the slot saves' magic; a plain head without a trailer. Taken: a key word 2,
    // which lands in the trailer and is never checked.
    GlobalSaveFields refused;
    std::copy(now, now + 6, refused.stamp);
    refused.flags = {21};
    refused.magic = "ZAM1S100";
    FIXwrite(d, "foreign-magic.dat", SUPglobalSave(refused));
    GlobalSaveFields plain;
    plain.flags = {21};
    plain.plainHead = true;
    FIXwrite(d, "plain-head.dat", SUPglobalSave(plain));
    GlobalSaveFields keyWord2 = refused;
    keyWord2.magic = "ZAM1G100";
    MASKsetMode2(0);
    MASKsetWord2(0x5A5A1234);
    FIXwrite(d, "keyword2.dat", SUPglobalSave(keyWord2));
    FIXgameKeyWords();
}

TEST(GlobalSaveRestart, SettingsSurviveARestart) {
    const std::string dir = HARNtempDir();
    std::filesystem::copy(KESTREL_BINARY_DIR "/games/idle", dir, std::filesystem::copy_options::recursive);
    // First run: a script arms the global save; the player picks text size 2 and no smoothing.
    // The choice comes in the last frame: only the shut-down's flush can write it.
    int32_t writesBeforeEnd = -1;
    HARNrun(HarnessRun{dir, 3, [&](uint32_t frame) {
                           if (frame == 1) CALLcmd("ISaveGbl", {});
                           if (frame != 3) return;
                           SAVsetGlobalValue(31, 2);
                           SAVsetGlobalValue(32, 0);
                           writesBeforeEnd = SAVglobalWrites;
                       }});
    EXPECT_EQ(writesBeforeEnd, 1);
    EXPECT_EQ(SAVglobalWrites, 2);
    ASSERT_TRUE(std::filesystem::exists(dir + "/Zam_gbl.dat"));
    HARNrun(HarnessRun{dir, 2, {}});
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);
    EXPECT_EQ(GlobalVars[8], 2);
    EXPECT_EQ(GlobalVars[9], 0);
    EXPECT_EQ(SAVglobalWrites, 0);  // not armed in this run: nothing written
    // A save that says windowed starts windowed.
    FIXgameKeyWords();
    GlobalSaveFields f;
    f.flags = {11};
    f.values = {{31, 1}, {32, 1}};
    FIXwrite(dir, "Zam_gbl.dat", SUPglobalSave(f));
    bool windowed = false;
    HARNrun(HarnessRun{dir, 2, [&](uint32_t) { windowed = AppState.fullscreen == 0; }});
    EXPECT_TRUE(windowed);
    EXPECT_EQ(GlobalVars[8], 1);
}
