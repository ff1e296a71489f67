// The fixed-rate frame clock: 15 ms logic ticks, catch-up smoothed over 8 frames.
#pragma once
#include <cstdint>

struct FrameClockRec {
    uint32_t lastFrameTime;
    int32_t period;    // 15
    int32_t maxTicks;  // 8 at start; CfgCtrl sets 1, 4, 8 or 16
    int32_t lateness[8];
    int32_t latenessIndex;
    int32_t latenessSum;
    int32_t lastTicks;
    int32_t lastLogicMs;
    int32_t lastDrawMs;
};
extern FrameClockRec FrameClock;

void FCLKreset();             // start values (period 15, maxTicks 8, empty ring)
void FCLKrestart();           // lastFrameTime := now, ring cleared (SkipReset)
void FCLKafterModal();        // lastFrameTime := now (after a modal box)
// The decision alone, for a frame that is due with the given elapsed time.
int FCLKticksFor(int32_t elapsed);
