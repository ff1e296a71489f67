/*
 * Decides how many logic ticks a frame runs, from the summed lateness of the last eight frames.
 */
#include "base/frameclock.h"
#include "platform/platform.h"
#include <cstring>

FrameClockRec FrameClock;

void FCLKreset() {
    std::memset(&FrameClock, 0, sizeof FrameClock);
    FrameClock.period = 15;
    FrameClock.maxTicks = 8;
}

void FCLKrestart() {
    FrameClock.lastFrameTime = PLTnowMs();
    std::memset(FrameClock.lateness, 0, sizeof FrameClock.lateness);
    FrameClock.latenessIndex = 0;
    FrameClock.latenessSum = 0;
}

void FCLKafterModal() { FrameClock.lastFrameTime = PLTnowMs(); }

int FCLKticksFor(int32_t elapsed) {
    FrameClockRec& c = FrameClock;
    const int32_t period = c.period;
    int i = c.latenessIndex & 7;
    c.lateness[i] = elapsed - period;
    int32_t sum = 0;
    for (int k = 0; k < 8; k++) sum += c.lateness[k];
    c.latenessSum = sum;
    int ticks = 1;
    if (sum >= period) {
        std::memset(c.lateness, 0, sizeof c.lateness);
        // Rounds to the nearest whole period and carries the rest over: with period 15 and sum 40,
        // n = 47 / 15 = 3, so 4 ticks run and -5 stays in the ring.
        int32_t n = (period / 2 + sum) / period;
        ticks = n + 1;
        c.lateness[i] = sum - n * period;
    }
    c.latenessIndex = (i + 1) & 7;
    if (ticks > c.maxTicks) ticks = c.maxTicks;
    // When an average tick costs more than drawing, extra ticks would only add to the delay.
    if (c.lastTicks > 0 && c.lastLogicMs / c.lastTicks > c.lastDrawMs) ticks = 1;
    return ticks;
}
