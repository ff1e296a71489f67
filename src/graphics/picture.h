// Picture loading (BMP and PNG from the "Graph" category) into numbered surfaces,
// compositing pictures over surfaces, and the picture history of registered surfaces
// that the save system stores and replays.
#pragma once
#include <cstddef>
#include <cstdint>
#include "graphics/picdecode.h"

// ------------------------------------------------------------------ picture history
constexpr int32_t kPicSlots = 80;
constexpr int32_t kPicEntries = 4;

struct PicHistoryEntry {
    uint32_t w0;  // width, or x | added width << 16
    uint32_t w1;  // height, or y | added height << 16
    uint32_t flags;
    uint32_t key;        // 0xFFFFFF
    uint32_t alphaSlot;  // LoadPicAddA: history slot of the alpha surface
    uint32_t alphaId;    // LoadPicAddA: file id of the alpha picture
};
static_assert(sizeof(PicHistoryEntry) == 24);

// Stored verbatim in the state image: slots at 0, counts at 320, file ids at 640,
// entries at 1920 (relative to the block).
struct PicHistoryRec {
    uint32_t slots[kPicSlots];  // surface number + 1, 0 = free
    int32_t counts[kPicSlots];
    uint32_t fileIds[kPicSlots][kPicEntries];
    PicHistoryEntry entries[kPicSlots][kPicEntries];
};
static_assert(sizeof(PicHistoryRec) == 9600);
static_assert(offsetof(PicHistoryRec, counts) == 320);
static_assert(offsetof(PicHistoryRec, fileIds) == 640);
static_assert(offsetof(PicHistoryRec, entries) == 1920);
extern PicHistoryRec PicHistory;

constexpr PicHistoryEntry kPicBlankEntry = {0, 0, 0, 0xFFFFFF, 0, 0};

// The history slot of a surface, or -1 (always -1 while a display-mode switch runs).
int32_t PICslotOf(int32_t surface);
// Appends an entry to the surface's history: false when the surface has no slot, a
// display-mode switch runs, or the slot already holds 4 entries (nothing is written).
bool PIChistoryAppend(int32_t surface, const PicHistoryEntry& e, uint32_t fileId);
// Called by surface creation and freeing.
void PIChistoryCreated(int32_t surface, int32_t width, int32_t height, uint32_t kind);
void PIChistoryFreed(int32_t surface);
void PICresetHistory();

// The names of the pictures recorded for each script surface, one sub-record per
// history entry; run-time only. Each sub-record holds a whole name (the original's
// 16-byte sub-records let long names run into the next ones and be overwritten).
constexpr int32_t kPicNameSurfaces = 1000;
constexpr int32_t kPicNameSubs = 8;
constexpr int32_t kPicNameLength = 260;
extern char PicNames[kPicNameSurfaces][kPicNameSubs][kPicNameLength];
// Stores the file-name part of path (after the last '\' or ':') in sub-record k.
void PICnameSet(int32_t surface, int32_t k, const char* path);
void PICnameClear(int32_t surface);  // a negative surface clears every record
const char* PICnameGet(int32_t surface, int32_t k);  // "" when out of range

// ------------------------------------------------------------------ loading
// Loads picture `name` into the surface (created anew). 1 ok, 0 on failure.
int DXGLloadSurf(uint32_t indexAndHints, const char* name, uint32_t flags);
// Composites picture `name` over surface `index` at (x, y).
int DXGLloadSurfAdd(int32_t index, int32_t x, int32_t y, const char* name, uint32_t flags, uint32_t spare);
// Composites a colour picture over one surface and its alpha picture (read as grey)
// over another, both at (x, y).
int DXGLloadSurfAddA(int32_t colourIndex, int32_t alphaIndex, int32_t x, int32_t y, const char* colourName,
                     const char* alphaName, uint32_t flags);
