// Cell tables in script form and animation tasks, through compiled scripts.
#include "graphics/cell.h"
#include "vm/celltask.h"
#include "graphics/surface.h"
#include "platform/headless/headless.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The scripts here make cells, give them tables or tasks and query them, and the tests then
// inspect CellTable, TaskList, CallDepths and the variables. A task is a cell running script code
// of its own; it takes its first step in the tick that starts it, and its place in TaskList also
// selects its call stack. The main script runs as context 1500 on a separate stack. Surfaces are
// created after loading and before the first tick, since that tick already runs the commands that
// need them.
const char kIdleTail[] = ":Idle\nWait 1\nJump \"Idle\"\n";

// CellTSet calls the label as a subroutine and CellI adds one row per call. The row of zeros
// closes the table and returns to the statement after CellTSet, so both tables are built within
// one tick and the call depth is back at 0.
TEST(CellTasks, CellTableFromASubroutine) {
    ASSERT_TRUE(startSource(":Start\nCellTSet 5, \"Tbl\"\n@1 = 1\nCellTSet 5, \"Two\"\n@2 = 1\n" +
                            std::string(kIdleTail) +
                            ":Tbl\nCellI 0, 0, 10, 20, 1, 2\nCellI 10, 0, 10, 20, 3, 4\nCellI 20, 0, 10, 20, 5, 6\n"
                            "CellI 0, 0, 0, 0, 0, 0\n"
                            ":Two\nCellI 1, 1, 4, 4, 0, 0\nCellI 0, 0, 0, 0, 0, 0\n"));
    ASSERT_EQ(DXGLcreateSurf(5, 64, 64, 0), 1);
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(GlobalVars[2], 1);
    const DXGLSurface* s = DXGLsurf(5);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->cellCount, 1);  // the second table replaced the first
    EXPECT_EQ(s->cellTable[0].srcX, 1);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
}

TEST(CellTasks, CellTableOfThreeFrames) {
    ASSERT_TRUE(startSource(":Start\nCellTSet 5, \"Tbl\"\n@1 = 1\n" + std::string(kIdleTail) +
                            ":Tbl\nCellI 0, 0, 10, 20, 1, 2\nCellI 10, 0, 10, 20, 3, 4\nCellI 20, 0, 10, 20, 5, 6\n"
                            "CellI 0, 0, 0, 0, 0, 0\n"));
    ASSERT_EQ(DXGLcreateSurf(5, 64, 64, 0), 1);
    EXPECT_EQ(runTicks(1), 0);
    const DXGLSurface* s = DXGLsurf(5);
    // The closing row of zeros is not counted as a frame.
    ASSERT_EQ(s->cellCount, 3);
    EXPECT_EQ(s->cellTable[2].srcX, 20);
    EXPECT_EQ(s->cellTable[2].originY, 6);
    EXPECT_EQ(GlobalVars[1], 1);
}

// The closing row acts as a return, so outside a CellTSet call it finds no frame to go back to.
// runTicks gives 1 for a fatal stop.
TEST(CellTasks, ClosingCellIOnAnEmptyStackIsFatal) {
    ASSERT_TRUE(startSource(":Start\nCellI 0, 0, 0, 0, 0, 0\n"));
    EXPECT_EQ(runTicks(1), 1);
    ASSERT_FALSE(HLmessageBoxes().empty());
    EXPECT_EQ(HLmessageBoxes().back().text, "Call stack under");
}

TEST(CellTasks, QueriesAndStops) {
    ASSERT_TRUE(startSource(":Start\nCMake 4\nCMake 6\nCAnime 4, \"T\"\nCChk 1, 0 - 1\nCChk 2, 4\nCChk 3, 5\n"
                            "CChk 4, 1500\nCAChk 5, 4\nCAChk 6, 6\nCAChk 7, 1500\n" +
                            std::string(kIdleTail) + ":T\nCChk 8, 0 - 1\nWait 1\nCAStop\n@9 = 1\nWait 100\n"));
    EXPECT_EQ(runTicks(1), 0);
    // A cell number of -1 means the context that asks: 1500 for the main script here, and 4 for
    // the task further down. CChk gives the number of an existing cell and -1 for a missing one.
    EXPECT_EQ(GlobalVars[1], 1500);
    EXPECT_EQ(GlobalVars[2], 4);
    EXPECT_EQ(GlobalVars[3], -1);
    EXPECT_EQ(GlobalVars[4], 1500);
    // CAChk asks for a task, not a cell: cell 4 counts as soon as CAnime has run, before its first
    // step, while cell 6 exists without one.
    EXPECT_EQ(GlobalVars[5], 1);
    EXPECT_EQ(GlobalVars[6], 0);
    EXPECT_EQ(GlobalVars[7], 0);
    EXPECT_EQ(GlobalVars[8], 4);
    EXPECT_EQ(runTicks(1), 0);
    // CAStop without self = 1 stops the task but lets its step run to the next yield.
    EXPECT_EQ(GlobalVars[9], 1);
    EXPECT_EQ(TaskList.count, 0);
    ASSERT_NE(CellTable[4], nullptr);  // the cell stays
    EXPECT_STREQ(CellTable[4]->scriptName, "");
    EXPECT_EQ(CellTable[4]->nextToken, 0u);
}

// In tick 1 the task of cell 1 calls Sub and waits there, at depth 1. Tick 2 restarts it at C: it
// keeps position 0, ahead of cell 2, its old frame is dropped, and the unfinished Wait 100 does
// not hold back the new code, so @1 is already 1.
TEST(CellTasks, RestartKeepsTheListPositionWithAnEmptyStack) {
    ASSERT_TRUE(startSource(":Start\nCMake 1\nCMake 2\nCAnime 1, \"A\"\nCAnime 2, \"B\"\nWait 1\nCAnime 1, \"C\"\n" +
                            std::string(kIdleTail) + ":A\nCall \"Sub\"\n:B\nWait 100\n:Sub\nWait 100\n:C\n@1 = @1 + 1\n"
                            "Wait 100\n"));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(CallDepths[0], 1);
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(TaskList.cells[0], 1);
    EXPECT_EQ(TaskList.cells[1], 2);
    EXPECT_EQ(CallDepths[0], 0);
    EXPECT_EQ(GlobalVars[1], 1);
}

TEST(CellTasks, MissingLabelsAndScripts) {
    ASSERT_TRUE(startSource(":Start\nCMake 1\nCMake 2\nCAnime 1, \"Nope\"\nCExtAnime 2, \"gone\", \"L\"\n"
                            "CExtAnime 2, \"_system\", \"Nope\"\nCAnime 9, \"T\"\n@1 = 1\n" +
                            std::string(kIdleTail) + ":T\n@2 = 1\n"));
    EXPECT_EQ(runTicks(2), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    EXPECT_EQ(GlobalVars[2], 0);
    // The missing label is reported and leaves a task with no position, never stepped.
    ASSERT_EQ(HLmessageBoxes().size(), 1u);
    EXPECT_EQ(HLmessageBoxes()[0].text, "Label Nope not found");
    EXPECT_EQ(VMtaskPosition(1), 0);
    EXPECT_EQ(CellTable[1]->nextToken, 0u);
    EXPECT_EQ(VMtaskPosition(2), -1);
}

TEST(CellTasks, ExtAnimeRunsAnotherScript) {
    ASSERT_TRUE(startGame(writeGame({{"_system", ":Start\nCMake 3\nCExtAnime 3, \"anim.txt\", \"Go\"\n" +
                                                     std::string(kIdleTail)},
                                     {"anim", ":Go\n@1 = @1 + 1\nWait 1\nJump \"Go\"\n"}})));
    EXPECT_EQ(runTicks(3), 0);
    // One pass per tick. The plain Jump finds "Go" in the task's own script, not in the main one.
    EXPECT_EQ(GlobalVars[1], 3);
    EXPECT_STREQ(CellTable[3]->scriptName, "anim");  // base name after its own jump
}

TEST(CellTasks, StoppingClearsThePendingTextButNotTheTimer) {
    ASSERT_TRUE(startSource(":Start\nCMake 3\nCAnime 3, \"T\"\n" + std::string(kIdleTail) + ":T\nWait 5\n"));
    EXPECT_EQ(runTicks(1), 0);
    CellTable[3]->pendingText = 3;
    CELLstopTask(3);
    EXPECT_EQ(CellTable[3]->pendingText, 0u);
    // Wait 5 set the timer to 75, 15 for each tick, and stopping the task leaves it there.
    EXPECT_EQ(CellTable[3]->waitTimer, 75);
}

TEST(CellTasks, MakeAndEraseKeepToTheCells) {
    ASSERT_TRUE(startSource(":Start\nCMake 7, 12, 1, 2, 3, 4, 5, 6, 7, 8\nCMake 1500\nCErase 1500\nCMake 1501\n"
                            "CMake 8\nCErase 8\n@1 = 1\n" + std::string(kIdleTail)));
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(GlobalVars[1], 1);
    const CellRec* c = CellTable[7];
    ASSERT_NE(c, nullptr);
    // The arguments after the cell number are the surface, the source rectangle (1, 2, 3, 4), the
    // position (5, 6, 7) and the priority. Opacity and the shown flag are not among them and take
    // their defaults.
    EXPECT_EQ(c->srcSurface, 12);
    EXPECT_EQ(c->srcW, 3);
    EXPECT_EQ(c->posZ, 7);
    EXPECT_EQ(c->priority, 8);
    EXPECT_EQ(c->opacity, 256);
    EXPECT_EQ(c->shown, 0);
    // CMake and CErase on 1500 must spare the main script's own cell, or @1 would not be reached.
    EXPECT_NE(CellTable[kMainContext], nullptr);
    EXPECT_EQ(CellTable[8], nullptr);
}

TEST(CellTasks, GuardedDuringAReplay) {
    ASSERT_TRUE(startSource(":Start\nCMake 7\nCAnime 7, \"T\"\nCChk 1, 7\nJump \"Hold\"\n:T\nWait 100\n:Hold\n"));
    VmModeFlags = 0x800;
    ReplayContext = kMainContext;
    // A marker that no answer of CChk could equal: it would give 7 or -1, so 99 proves that the
    // query wrote nothing during the replay.
    GlobalVars[1] = 99;
    EXPECT_EQ(runTicks(1), 0);
    EXPECT_EQ(CellTable[7], nullptr);
    EXPECT_EQ(TaskList.count, 0);
    EXPECT_EQ(GlobalVars[1], 99);
}

}  // namespace
