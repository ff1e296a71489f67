// The page's drawing switches, which drawing commands, text and saves set and the
// compositor reads, and the frame driver's record.
#pragma once
#include <cstdint>

extern int32_t ForceRedraw;  // redraw everything this frame
extern int32_t OverlaysOff;  // overlay sprites drawn as ordinary cells, save-under cells left out
extern int32_t NoDraw;       // nothing is listed, drawn or presented
extern int32_t CurrentPage;  // the back page is 1001 + CurrentPage
extern int32_t SpriteDrawnFlag;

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
