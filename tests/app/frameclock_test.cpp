/*
 * Checks how elapsed time becomes game ticks of 15 ms. The first tests hand elapsed times straight
 * to FCLKticksFor and read back the tick count and the eight-slot ring of lateness; the later ones
 * drive FCLKstep and FCLKrestart from the headless clock. The state is the global FrameClock, so a
 * test begins with FCLKreset or APPresetAll, and PLTinit comes before the clock is read.
 */
#include "base/appstate.h"
#include "app/entry.h"
#include "base/frameclock.h"
#include "app/engine.h"
#include "platform/headless/headless.h"
#include "harness.h"

#include <gtest/gtest.h>

namespace {

struct ClockCase {
    const char* what;
    int32_t elapsed;
    int32_t maxTicks;
    // The frame before: 30 ms of logic over 2 ticks is 15 a tick, dearer than 10 ms of drawing, so
    // one tick runs; against 15 ms it is not dearer and the rule stays off.
    int32_t lastTicks, lastLogicMs, lastDrawMs;
    int expectTicks;
    int32_t expectKept;  // what stays in the slot just written
};

TEST(FrameClock, TickDecisionTable) {
    const ClockCase cases[] = {
        {"on time", 15, 8, 0, 0, 0, 1, 0},
        {"16 late: two ticks, 1 kept", 31, 8, 0, 0, 0, 2, 1},
        {"22 late: n = 1, 7 kept", 37, 8, 0, 0, 0, 2, 7},
        {"23 late: n = 2, -7 kept", 38, 8, 0, 0, 0, 3, -7},
        {"catch-up of 20 cut to 8", 15 + 19 * 15, 8, 0, 0, 0, 8, 0},
        {"catch-up of 20 cut to 1", 15 + 19 * 15, 1, 0, 0, 0, 1, 0},
        {"logic dearer than drawing: one tick", 60, 8, 2, 30, 10, 1, 0},
        {"logic cheaper than drawing", 60, 8, 2, 30, 15, 4, 0},
        {"0 ticks last frame: rule off", 60, 8, 0, 30, 0, 4, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.what);
        FCLKreset();
        FrameClock.maxTicks = c.maxTicks;
        FrameClock.lastTicks = c.lastTicks;
        FrameClock.lastLogicMs = c.lastLogicMs;
        FrameClock.lastDrawMs = c.lastDrawMs;
        // 38 ms is 23 late, nearest to 2 periods: 1 + 2 ticks, and 23 - 30 = -7 is kept.
        EXPECT_EQ(FCLKticksFor(c.elapsed), c.expectTicks);
        EXPECT_EQ(FrameClock.lateness[0], c.expectKept);
        EXPECT_EQ(FrameClock.latenessIndex, 1);
    }
}

TEST(FrameClock, LatenessBelowAPeriodStaysInTheRingUntilItAddsUp) {
    FCLKreset();
    EXPECT_EQ(FCLKticksFor(20), 1);  // 5 late
    EXPECT_EQ(FCLKticksFor(20), 1);  // 10
    EXPECT_EQ(FrameClock.latenessSum, 10);
    EXPECT_EQ(FCLKticksFor(20), 2);  // 15: one period, ring cleared, 0 kept
    for (int v : FrameClock.lateness) EXPECT_EQ(v, 0);
    // After eight frames the slot of a stall is written again.
    FCLKreset();
    EXPECT_EQ(FCLKticksFor(15 + 7), 1);
    // Slot 0 holds the 7; these frames fill slots 1 to 7, and the next one comes round to slot 0.
    for (int i = 0; i < 7; i++) FCLKticksFor(15);
    EXPECT_EQ(FrameClock.latenessSum, 7);
    FCLKticksFor(15);
    EXPECT_EQ(FrameClock.latenessSum, 0);
}

// The idle branch with the headless clock: a machine that keeps up runs one tick a
// frame, sleeping between frames; the clock's wrap-around is a plain difference.
TEST(FrameClock, StepSleepsThenRunsOneTickFrames) {
    APPresetAll();
    ASSERT_TRUE(PLTinit(HLbackend()));
    AppState.drawing = 1;
    FrameClock.lastFrameTime = PLTnowMs();
    int frames = 0, sleeps = 0;
    uint32_t start = PLTnowMs();
    while (frames < 10) {
        int t = FCLKstep();
        if (t < 0) sleeps++;
        else {
            EXPECT_EQ(t, 1);
            frames++;
        }
    }
    EXPECT_GT(sleeps, 0);
    // Ten frames of 15 ms: the sleeps neither overshoot nor lose time.
    EXPECT_EQ(PLTnowMs() - start, 150u);
}

TEST(FrameClock, ThirtyTwoBitWrap) {
    APPresetAll();
    ASSERT_TRUE(PLTinit(HLbackend()));
    AppState.drawing = 1;
    FrameClock.lastFrameTime = 0xFFFFFFF0u;
    HLsetTimeMs(0x0000000Fu);  // 31 ms later across the wrap
    EXPECT_EQ(FCLKstep(), 2);
    EXPECT_EQ(FrameClock.lateness[0], 1);
}

TEST(FrameClock, RestartClearsTheRing) {
    APPresetAll();
    ASSERT_TRUE(PLTinit(HLbackend()));
    // 100 late is nearest to 7 periods, so -5 stays in the ring for the restart to clear.
    FCLKticksFor(15 + 100);
    HLadvanceMs(5000);
    FCLKrestart();
    EXPECT_EQ(FrameClock.lastFrameTime, PLTnowMs());
    EXPECT_EQ(FrameClock.latenessSum, 0);
    EXPECT_EQ(FrameClock.latenessIndex, 0);
    for (int v : FrameClock.lateness) EXPECT_EQ(v, 0);
    HLadvanceMs(15);
    EXPECT_EQ(FCLKstep(), 1);
}

}  // namespace
