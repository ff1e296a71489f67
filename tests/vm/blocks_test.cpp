// Waits, conditional blocks and loops, through compiled scripts.
#include "base/frameclock.h"
#include "graphics/cell.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test loads script source, plants any global state it needs, runs logic ticks and then reads
// the variables the script wrote. No statement has run yet when startSource returns, so state set
// before runTicks is in force from the first one. GlobalVars, CellTable and FrameClock are globals
// shared by the tests, which count on loading to zero the variables. The idle tail parks a script
// in one-tick waits once its checked statements are done.
const char kIdleTail[] = ":Idle\nWait 1\nJump \"Idle\"\n";

TEST(Blocks, WaitHoldsForItsTicks) {
    ASSERT_TRUE(startSource(":Start\n@1 = 1\nWait 3\n@2 = 1\nWait 0\n@3 = 1\nWait 0 - 1\n@4 = 1\n" +
                            std::string(kIdleTail)));
    // The tick that reaches Wait 3 counts as the first of the three, so @2 must still be 0 after
    // ticks 1, 2 and 3.
    for (int tick = 1; tick <= 3; tick++) {
        EXPECT_EQ(runTicks(1), 0);
        EXPECT_EQ(GlobalVars[2], 0) << tick;
    }
    EXPECT_EQ(runTicks(1), 0);  // goes on in the fourth tick, through both short waits
    EXPECT_EQ(GlobalVars[2], 1);
    EXPECT_EQ(GlobalVars[4], 1);
}

TEST(Blocks, WaitDuringAReplayPassesOnlyInTheReplayingContext) {
    ASSERT_TRUE(startSource(":Start\nCMake 2\nCAnime 2, \"T\"\nWait 3\n@1 = 1\nJump \"Hold\"\n"
                            ":T\nWait 3\n@2 = 1\nWait 100\n:Hold\n"));
    // Set after loading but before the first tick, so the main script is already replaying when it
    // meets Wait 3; @1 is then set in tick 1 instead of tick 4.
    VmModeFlags = 0x800;
    ReplayContext = kMainContext;
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(GlobalVars[2], 0);
    EXPECT_EQ(CellTable[kMainContext]->waitTimer, 0);
}

// A source whose variables are checked after a few ticks.
struct Case {
    const char* what;
    std::string source;
    std::vector<std::pair<int, int32_t>> expect;
};

// A failed ASSERT leaves only this helper, so the remaining cases are dropped while the calling
// test goes on. Cases reuse variable numbers: the second block case expects @1 to be 0 although
// the first set it to 5.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startSource(c.source));
        EXPECT_EQ(runTicks(3), 0);
        for (auto [var, value] : c.expect) EXPECT_EQ(GlobalVars[var], value) << "variable " << var;
    }
}

TEST(Blocks, ConditionalBlocks) {
    // On counts its labels from 0: On 1 picks "B", so @9 and @1 stay 0, and On 3 is past the last
    // label and runs on. Continue goes back to test its own If2 again, so @1 climbs from 0 to 5
    // before the block is left.
    runCases({
        {"nested If2 and Else",
         ":Start\n@1 = 5\nIf2 @1 > 3\nIf2 @1 > 10\n@2 = 1\nElse\n@2 = 2\nEndIf\n@3 = 1\nElse\n@3 = 2\nEndIf\n@4 = 1\n",
         {{2, 2}, {3, 1}, {4, 1}}},
        {"false without Else", ":Start\nIf2 0\n@1 = 1\nEndIf\n@2 = 1\n", {{1, 0}, {2, 1}}},
        {"true passes EndIf", ":Start\nIf2 1\n@1 = 1\nEndIf\n@2 = 1\n", {{1, 1}, {2, 1}}},
        {"switch without fall-through",
         ":Start\n@1 = 2\nSwitch @1\nCase 1\n@2 = @2 + 1\nCase 2\n@2 = @2 + 10\nCase 3\n@2 = @2 + 100\nEndSwitch\n"
         "@3 = 1\n",
         {{2, 10}, {3, 1}}},
        {"switch without a match", ":Start\nSwitch 9\nCase 1\n@2 = 1\nCase 2\n@2 = 2\nEndSwitch\n@3 = 1\n",
         {{2, 0}, {3, 1}}},
        {"Break in a case",
         ":Start\nSwitch 1\nCase 1\n@5 = 1\nBreak\n@6 = 1\nCase 2\n@7 = 1\nEndSwitch\n@8 = 1\n",
         {{5, 1}, {6, 0}, {7, 0}, {8, 1}}},
        {"Break just before EndIf stays in its block",
         ":Start\nIf2 1\n@1 = 1\nBreak\nEndIf\n@2 = 1\nIf2 1\n@3 = 1\nEndIf\n@4 = 1\n",
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"Continue loops an If2", ":Start\nIf2 @1 < 5\n@1 = @1 + 1\nContinue\nEndIf\n@2 = @1\n", {{1, 5}, {2, 5}}},
        {"Continue in a nested block loops that block",
         ":Start\nIf2 1\nIf2 @1 < 3\n@1 = @1 + 1\nContinue\nEndIf\n@2 = @1\nEndIf\n", {{1, 3}, {2, 3}}},
        {"On picks by number",
         ":Start\nOn 1, \"A\", \"B\", \"C\"\n@9 = 1\n:A\n@1 = 1\n:B\n@2 = 1\nOn 3, \"A\", \"B\", \"C\"\n@3 = 1\n",
         {{9, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"If jumps when true", ":Start\nIf 0, \"X\"\n@1 = 1\nIf 7, \"X\"\n@2 = 1\n:X\n@3 = 1\n", {{1, 1}, {2, 0}, {3, 1}}},
    });
}

TEST(Blocks, CountedLoops) {
    // The count is the total number of passes, so Loop 3 leaves @1 at 3. The @9 = 0 before :L only
    // moves that label off code offset 0, which has a case of its own. A count of -1 ends the
    // loop, so the Loop 5 after it does not jump.
    runCases({
        {"Loop 3", ":Start\n@9 = 0\n:L\n@1 = @1 + 1\nLoop 3, \"L\"\n@2 = 1\n", {{1, 3}, {2, 1}}},
        {"Loop 0 runs once", ":Start\n@9 = 0\n:L\n@1 = @1 + 1\nLoop 0, \"L\"\n", {{1, 1}}},
        {"Loop 1 runs once", ":Start\n@9 = 0\n:L\n@1 = @1 + 1\nLoop 1, \"L\"\n", {{1, 1}}},
        {"Loop -1 ends a loop early",
         ":Start\n@9 = 0\n:L\n@1 = @1 + 1\nIf2 @1 == 2\nLoop 0 - 1, \"L\"\nEndIf\nLoop 5, \"L\"\n@2 = 1\n", {{1, 2}, {2, 1}}},
        {"a finished loop runs again", ":Start\n@9 = 0\n:L\n@1 = @1 + 1\nLoop 2, \"L\"\n@2 = @2 + 1\nIf @2 < 3, \"L\"\n",
         {{1, 6}, {2, 3}}},
        {"Loop at a label at code offset 0", ":L\n@1 = @1 + 1\nLoop 3, \"L\"\n@2 = 1\n", {{1, 3}, {2, 1}}},
        {"Loop to a missing label runs on", ":Start\nLoop 3, \"Nope\"\n@1 = 1\n", {{1, 1}}},
    });
    // Looks at the last case alone: a Loop whose label is missing must not leave a loop open.
    EXPECT_EQ(CellTable[kMainContext]->loopLabel, 0);
}

TEST(Blocks, SkipResetRestartsTheFrameClock) {
    ASSERT_TRUE(startSource(":Start\nSkipReset\n" + std::string(kIdleTail)));
    FrameClock.latenessSum = 40;
    FrameClock.lateness[3] = 40;
    FrameClock.latenessIndex = 4;
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(FrameClock.latenessSum, 0);
    EXPECT_EQ(FrameClock.lateness[3], 0);
    EXPECT_EQ(FrameClock.latenessIndex, 0);
}

TEST(Blocks, FileExist) {
    std::string dir = writeGame({{"_system", ":Start\nFileExist 1, 0, \"Dat\", \"table\"\nFileExist 2, 1, \"Dat\", "
                                             "\"table\"\nFileExist 3, 0, \"Dat\", \"nothing\"\n@3 = @3 + 10\n"
                                             "FileExist 5000, 0, \"Dat\", \"table\"\n" +
                                                 std::string(kIdleTail)}});
    std::filesystem::create_directories(dir + "/Dat");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game starts. The script asks for "table", so the lookup has to ignore case and supply the
    // extension.
    std::ofstream(dir + "/Dat/TABLE.DAT") << "x";
    ASSERT_TRUE(startGame(dir));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_NE(GlobalVars[2], 0);
    EXPECT_EQ(GlobalVars[2] & 0x100, 0);  // found in a folder, not an archive
    EXPECT_EQ(GlobalVars[3], 10);
}

}  // namespace
