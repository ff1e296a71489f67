// Engine start-up, the per-frame driver and shut-down.
#pragma once
#include <cstdint>

int32_t ENGinit();              // 1 ready, 0 when the display or the start script failed
int32_t ENGframe(int32_t ticks);  // 0 after a drawn frame, 1 when it stopped early
void ENGterm();

struct EngineStateRec {
    uint32_t frameStart;
    int32_t requestedTicks;  // the cursor animation advances by it
    int32_t quietCountdown;
    int32_t quietRequest;    // start value 1
    int32_t active;          // written from every application-activation message
    int32_t previouslyActive;  // start value 1
    int32_t frameDrawn;
    int32_t initFailure;  // why ENGinit returned 0: kEngineNoDisplay or kEngineNoStartScript
};
extern EngineStateRec EngineState;

void ENGresetState();

constexpr int32_t kEngineNoDisplay = 1;
constexpr int32_t kEngineNoStartScript = 2;

// The longest wait for the exit voice at shut-down, in ms.
constexpr uint32_t kExitVoiceWaitMs = 3000;
