// Engine start-up, the per-frame driver and shut-down.
#pragma once
#include <cstdint>
#include "graphics/page.h"

int32_t ENGinit();              // 1 ready, 0 when the display or the start script failed
int32_t ENGframe(int32_t ticks);  // 0 after a drawn frame, 1 when it stopped early
void ENGterm();
// One step of the idle branch: sleeps, or decides the tick count and runs a frame.
// Returns the tick count the frame was asked to run, or -1 when it slept.
int FCLKstep();


void ENGresetState();

constexpr int32_t kEngineNoDisplay = 1;
constexpr int32_t kEngineNoStartScript = 2;

// The longest wait for the exit voice at shut-down, in ms.
constexpr uint32_t kExitVoiceWaitMs = 3000;
