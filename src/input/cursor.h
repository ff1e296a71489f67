// The cursor model: the Windows cursor the system pointer shows, the switches that
// show it, and the cursor block a saved state keeps.
#pragma once
#include <cstdint>

struct CursorModelRec {
    char cursorName[260];  // path of the loaded cursor file, "_arrow_", or empty
    int32_t winCursor;     // platform cursor handle, PLTCURSOR_ARROW, or 0 for none
    int32_t mouseShown;    // Mouse's switch
    int32_t cursorForced;  // shown whatever the other switches say
    int32_t chosen;        // a choice was made: the two below hold it
    int32_t lastShown, lastFrame;
};
extern CursorModelRec CursorModel;

// The saved state's cursor block: the name's first 32 bytes, mouseShown, cursorForced.
constexpr int32_t kCursorBlockSize = 40;
constexpr int32_t kCursorBlockName = 32;
void INPsaveCursorBlock(uint8_t out[kCursorBlockSize]);
void INPrestoreCursorBlock(const uint8_t in[kCursorBlockSize]);

// Larger cursor files are not read.
constexpr int64_t kCursorFileMax = 1 << 20;

void INPloadCursor(const char* name);  // null or "" drops the cursor
int32_t INPupdateCursor(int32_t force);  // the pointer shown (1) or not
int32_t INPsetMousePos(int32_t x, int32_t y);
void INPresetCursor();
