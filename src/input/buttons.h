// Virtual buttons and the per-tick input state: the 352 input codes mapped onto 32
// virtual buttons, the held/pressed/released and auto-repeat masks, the conflict
// filters, the skip and auto keys, the keyboard-driven pointer and the game-area test.
#pragma once
#include <cstdint>
#include "input/devices.h"

constexpr int32_t kButtonCount = 32;
constexpr int32_t kButtonCodes = 8;
using ButtonMapRec = uint16_t[kButtonCount][kButtonCodes];
extern const ButtonMapRec ButtonMap[2];

struct InputMasks {
    uint32_t held, pressed, released, fastRepeat, slowRepeat;
};
struct InputStateRec {
    InputMasks cur, unfiltered, prev, prevUnfiltered;
    uint32_t mousePressed, mouseReleased, mouseHeld, mouseRepeat;
    int32_t cursorX, cursorY;
    int32_t keyMouseMode;
    int32_t fastDelay, fastInterval, slowDelay, slowInterval, mouseDelay, mouseInterval;
    uint32_t fastSeen, slowSeen;
};
extern InputStateRec InputState;
// The presses, releases and repeats that INPconsumeTriggers took from this tick's current
// set (held stays empty): what the tick brought before a menu spent it. Empty again at the
// next tick and after every INPclearTriggers of the current set.
extern InputMasks InputSpent;
// The ticks INPtick began: a command waiting from one tick to the next can tell it was
// already waiting when this tick began.
extern uint32_t INPtickCount;
extern MouseStateRec MouseState;

uint32_t INPbuttonsOn(uint16_t table);
uint32_t INPbuttonsPressed(uint16_t table);
uint32_t INPbuttonsReleased(uint16_t table);
uint32_t INPbuttonsAsync(uint16_t table, uint32_t buttons, uint32_t keyMask);
void INPclearTriggers(int32_t current, int32_t unfiltered, int32_t previous, int32_t previousUnfiltered);
// The tick's presses, releases and repeats have been acted on (a menu decided or was
// cancelled): whatever runs later in the tick, a menu opened next above all, sees none
// of them. What is held stays held; what was taken is kept in InputSpent for the
// configurable menus that were open before the scripts ran.
void INPconsumeTriggers();
void INPresetRepeat();
// Clears a latched auto and skip key group: the modes they drive stop and their buttons
// leave the five input words.
void PAGEunlatchKeys();
void INPtick();

void INPresetState();
// How often the current group was cleared (tests).
extern int32_t INPcurrentClears;  // all words to their start values
