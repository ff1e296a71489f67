// The global save's memory: the read flag of every page, the global flags and values
// (the persisted settings among them) and the choice records, kept for the whole run.
// The cursor and the message system read the settings, so the record and its accessors
// live this low; the file that outlives every play-through and the commands are
// save/global.
#pragma once
#include <cstdint>

constexpr int32_t kPageCount = 20000;
constexpr int32_t kGlobalFlagCount = 3200;
constexpr int32_t kGlobalValueCount = 400;
constexpr int32_t kSelectionCount = 200;

struct SelectionEntry {
    uint32_t page;  // 0 = free
    uint32_t bits;  // 0-15 choices taken, 16-31 choices flagged by scripts
};
static_assert(sizeof(SelectionEntry) == 8);

struct GlobalSaveRec {
    uint32_t readFlags[kPageCount / 32];
    uint32_t flags[kGlobalFlagCount / 32];
    int32_t values[kGlobalValueCount];
    SelectionEntry selections[kSelectionCount];
};
static_assert(sizeof(GlobalSaveRec) == 6128 - 28);
extern GlobalSaveRec GlobalSave;

// Off at process start; ISaveGbl and ILoadGbl arm it. Until then nothing is written.
extern int32_t SAVglobalWriteEnabled;
// A change waits for SAVflushGlobal to write the file.
extern bool SAVglobalPending;

// Numbers outside their tables read 0 and change nothing.
int32_t SAVtestGlobalFlag(int32_t n);
void SAVsetGlobalFlag(int32_t n);
void SAVclearGlobalFlag(int32_t n);
int32_t SAVgetGlobalValue(int32_t n);
void SAVsetGlobalValue(int32_t n, int32_t v);
int32_t SAVtestReadFlag(int32_t page);
void SAVsetReadFlag(int32_t page);

// Asks for the file to be written: 1 when armed. Changes are gathered and written once
// by SAVflushGlobal (a deliberate difference: the original rewrote the whole file on
// every single change).
int32_t SAVwriteGlobal();
