// The fixture games of tests/games, run by the headless harness until they quit.
#include "graphics/cell.h"
#include "script/interp.h"
#include "script/vars.h"
#include "app/entry.h"
#include "harness.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace {

TEST(Games, TasksRunAfterTheMainScriptInTheirOrder) {
    EXPECT_EQ(HARNrun(HarnessRun{KESTREL_BINARY_DIR "/games/tasks", 40, {}}), kExitNormal);
    EXPECT_EQ(GlobalVars[10], 1);
    std::vector<int32_t> log(GlobalVars + 200, GlobalVars + 206);
    EXPECT_EQ(log, (std::vector<int32_t>{1500, 1, 2, 1, 1, 2}));
    EXPECT_EQ(GlobalVars[21], 5);  // stopped by the main script at its sixth tick, before running
    EXPECT_EQ(GlobalVars[22], 3);
    EXPECT_EQ(GlobalVars[23], 0);  // erased its own cell: the task ended there
}

TEST(Games, ChaptersConnectAndCallAcrossFiles) {
    EXPECT_EQ(HARNrun(HarnessRun{KESTREL_BINARY_DIR "/games/chapters", 40, {}}), kExitNormal);
    EXPECT_EQ(regText(1000), "prologue");
    EXPECT_EQ(regText(1008), "Chapter 1 of 3");
    EXPECT_EQ(regText(1024), "Chapter 3 of 3");
    EXPECT_EQ(GlobalVars[31], 4);
    EXPECT_EQ(GlobalVars[10], 1);
}

TEST(Games, DemoComputesAndEnds) {
    EXPECT_EQ(HARNrun(HarnessRun{KESTREL_BINARY_DIR "/demo", 40, {}}), kExitNormal);
    EXPECT_EQ(regText(1000), "fib=10946 mod3=2");
    EXPECT_EQ(GlobalVars[203], 2);
    EXPECT_EQ(GlobalVars[300], 1);
    EXPECT_EQ(GlobalVars[309], 100);
    EXPECT_EQ(GlobalVars[10], 1);
}

TEST(Games, ExecutableRunsACompiledGameHeadless) {
    std::string dir = HARNtempDir();
    std::string cmd = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames 50 " +
                      KESTREL_BINARY_DIR "/games/tasks 2>" + dir + "/err";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
