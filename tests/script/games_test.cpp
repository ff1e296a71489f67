// The fixture games of tests/games, run by the headless harness until they quit.
#include "graphics/cell.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "app/entry.h"
#include "harness.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <algorithm>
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

TEST(Games, TasksThatRestartEachOtherEndTheirTicks) {
    EXPECT_EQ(HARNrun(HarnessRun{KESTREL_BINARY_DIR "/games/pingpong", 5, {}}), kExitNormal);
    // Both cells log once a tick, in some order.
    const int32_t n = GlobalVars[199];
    ASSERT_GT(n, 0);
    ASSERT_EQ(n % 2, 0);
    for (int32_t k = 0; k < n; k += 2) EXPECT_EQ(GlobalVars[200 + k] + GlobalVars[201 + k], 3) << k;
}

TEST(Games, ChaptersConnectAndCallAcrossFiles) {
    EXPECT_EQ(HARNrun(HarnessRun{KESTREL_BINARY_DIR "/games/chapters", 40, {}}), kExitNormal);
    EXPECT_EQ(regText(1000), "prologue");
    EXPECT_EQ(regText(1008), "Chapter 1 of 3");
    EXPECT_EQ(regText(1024), "Chapter 3 of 3");
    EXPECT_EQ(GlobalVars[31], 4);
    EXPECT_EQ(GlobalVars[10], 1);
}

TEST(Games, ComputesAndMovesItsSprite) {
    // Each frame runs a tick, from the first (the start-up's quiet ticks too). The sprite
    // moves 4 pixels a tick to the right for 150 ticks, then back for 150.
    std::vector<int32_t> xs;
    HarnessRun run{KESTREL_BINARY_DIR "/games/compute", 320, {}};
    run.afterFrame = [&](uint32_t) { xs.push_back(CELLget(1) ? CELLget(1)->posX : -1); };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(regText(1000), "fib=10946 mod3=2");
    EXPECT_EQ(GlobalVars[203], 2);
    EXPECT_EQ(GlobalVars[300], 1);
    EXPECT_EQ(GlobalVars[309], 100);
    ASSERT_EQ(xs.size(), 320u);
    EXPECT_EQ(xs[0], 100 + 4);          // tick 1
    EXPECT_EQ(xs[149], 100 + 4 * 150);  // tick 150, the furthest
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), 100 + 4 * 150);
    EXPECT_EQ(xs[299], 100);            // back at the start after tick 300
    EXPECT_EQ(xs[315], 100 + 4 * 16);   // and 16 ticks on to the right again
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
