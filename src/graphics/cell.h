// Cell records: one 248-byte record is both a drawable sprite and a script context.
// 1500 cells (0-1499) and the main script context (1500). The record is stored
// verbatim in the save state, so every field keeps its byte offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include "graphics/surface.h"
#include "script/vars.h"

struct CellRec {
    int32_t dstSurface;       // 0
    uint32_t groupMaskA;      // 4
    uint32_t groupMaskB;      // 8
    int32_t srcSurface;       // 12
    uint32_t drawFlags;       // 16: bit 1 set = constant opacity, clear = source alpha
    uint32_t reserved20;      // 20
    int32_t posX;             // 24
    int32_t posY;             // 28
    int32_t posZ;             // 32
    int32_t priority;         // 36
    float posScale;           // 40
    int32_t srcX;             // 44
    int32_t srcY;             // 48
    int32_t srcW;             // 52
    int32_t srcH;             // 56
    int32_t originX;          // 60
    int32_t originY;          // 64
    float scaleX;             // 68: negative mirrors
    float scaleY;             // 72
    float scaleZ;             // 76
    uint32_t reserved80;      // 80
    uint32_t reserved84;      // 84
    uint32_t reserved88;      // 88
    int32_t shown;            // 92
    int32_t dirty;            // 96
    int32_t extMode;          // 100: extended draw mode + 1, 0 = ordinary draw
    uint32_t extHandle;       // 104: extension-parameter record handle, 0 = none
    int32_t clipIndex;        // 108
    int32_t tone;             // 112: 255 = no tone
    int32_t opacity;          // 116
    int32_t blendMode;        // 120: 0 plain, 1 alpha, 2 add, 3 subtract
    uint32_t toneColour;      // 124: 0x00RRGGBB
    uint32_t colourKey;       // 128: 0xFFFFFF = no key
    int32_t work[4];          // 132
    uint32_t reserved148;     // 148
    uint32_t reserved152;     // 152
    char scriptName[32];      // 156
    int32_t scriptSlot;       // 188
    uint32_t nextToken;       // 192: code position as a 32-bit value, 0 = none (never a host pointer)
    uint32_t reserved196;     // 196
    uint32_t pendingText;     // 200: text position as a 32-bit value, 0 = none (never a host pointer)
    int32_t msgWindow;        // 204
    int32_t waitTimer;        // 208
    int32_t loopLabel;        // 212
    int32_t loopCount;        // 216
    int32_t showDepth;        // 220
    int32_t showStack[3];     // 224
    uint32_t reserved236;     // 236
    int32_t overlayMode;      // 240: 0 ordinary, 2 overlay sprite, 3 save-under
    int32_t overlayParent;    // 244
};
static_assert(sizeof(CellRec) == 248);
static_assert(offsetof(CellRec, dstSurface) == 0);
static_assert(offsetof(CellRec, groupMaskA) == 4);
static_assert(offsetof(CellRec, groupMaskB) == 8);
static_assert(offsetof(CellRec, srcSurface) == 12);
static_assert(offsetof(CellRec, drawFlags) == 16);
static_assert(offsetof(CellRec, reserved20) == 20);
static_assert(offsetof(CellRec, posX) == 24);
static_assert(offsetof(CellRec, posY) == 28);
static_assert(offsetof(CellRec, posZ) == 32);
static_assert(offsetof(CellRec, priority) == 36);
static_assert(offsetof(CellRec, posScale) == 40);
static_assert(offsetof(CellRec, srcX) == 44);
static_assert(offsetof(CellRec, srcY) == 48);
static_assert(offsetof(CellRec, srcW) == 52);
static_assert(offsetof(CellRec, srcH) == 56);
static_assert(offsetof(CellRec, originX) == 60);
static_assert(offsetof(CellRec, originY) == 64);
static_assert(offsetof(CellRec, scaleX) == 68);
static_assert(offsetof(CellRec, scaleY) == 72);
static_assert(offsetof(CellRec, scaleZ) == 76);
static_assert(offsetof(CellRec, reserved80) == 80);
static_assert(offsetof(CellRec, reserved84) == 84);
static_assert(offsetof(CellRec, reserved88) == 88);
static_assert(offsetof(CellRec, shown) == 92);
static_assert(offsetof(CellRec, dirty) == 96);
static_assert(offsetof(CellRec, extMode) == 100);
static_assert(offsetof(CellRec, extHandle) == 104);
static_assert(offsetof(CellRec, clipIndex) == 108);
static_assert(offsetof(CellRec, tone) == 112);
static_assert(offsetof(CellRec, opacity) == 116);
static_assert(offsetof(CellRec, blendMode) == 120);
static_assert(offsetof(CellRec, toneColour) == 124);
static_assert(offsetof(CellRec, colourKey) == 128);
static_assert(offsetof(CellRec, work) == 132);
static_assert(offsetof(CellRec, reserved148) == 148);
static_assert(offsetof(CellRec, reserved152) == 152);
static_assert(offsetof(CellRec, scriptName) == 156);
static_assert(offsetof(CellRec, scriptSlot) == 188);
static_assert(offsetof(CellRec, nextToken) == 192);
static_assert(offsetof(CellRec, reserved196) == 196);
static_assert(offsetof(CellRec, pendingText) == 200);
static_assert(offsetof(CellRec, msgWindow) == 204);
static_assert(offsetof(CellRec, waitTimer) == 208);
static_assert(offsetof(CellRec, loopLabel) == 212);
static_assert(offsetof(CellRec, loopCount) == 216);
static_assert(offsetof(CellRec, showDepth) == 220);
static_assert(offsetof(CellRec, showStack) == 224);
static_assert(offsetof(CellRec, reserved236) == 236);
static_assert(offsetof(CellRec, overlayMode) == 240);
static_assert(offsetof(CellRec, overlayParent) == 244);

constexpr int32_t kCellCount = 1500;          // drawable cells 0-1499
constexpr int32_t kCellTableSize = kContextCount;  // and kMainContext (1500), in script/vars.h
extern CellRec* CellTable[kCellTableSize];

// Checked access: null for numbers outside 0-1500 and for cells that do not exist.
CellRec* CELLget(int32_t i);
// The drawing defaults every new record gets (the rest of it is zero).
void CELLsetDefaults(CellRec* c);
// Frees an existing record i, then allocates a fresh one with the defaults; null for
// numbers outside 0-1500.
CellRec* CELLallocContext(int32_t i);
// Ends the cell's task and frees its record; returns 0.
int32_t CELLfreeContext(int32_t i);
// Called with the number of a record about to be freed: the script machine ends the
// task on it and forgets it as the running context (filled at start-up; unset, a record
// goes without telling anyone, as when no script has run).
extern void (*CELLfreedHook)(int32_t i);
// Group mask A of the cells freed since the last drawn frame while they were shown or
// had a change still to draw: the next frame redraws the page where they stood, as it
// does for a changed cell. The compositor takes and clears it.
extern uint32_t CellFreedMask;
void CELLfreeAll();  // start-up, shut-down and tests

// The clip rectangles shared by all cells; entries are only ever added.
constexpr int32_t kClipTableSize = 16;
struct ClipTableRec {
    Rectangle rects[kClipTableSize];
    int32_t count;
};
extern ClipTableRec ClipTable;
void CELLresetClips();  // one entry: the whole 800x600 screen
// Index of the entry equal to rect (appended when new) stored in the cell's clipIndex;
// -1 when the table is full and holds no equal entry (the cell is left unchanged).
int32_t CELLsetClip(int32_t cell, const Rectangle* rect);
// The clip entry of a cell's clipIndex; an index outside the filled entries reads entry 0.
const Rectangle& CELLclipOf(const CellRec* c);
