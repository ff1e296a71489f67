// The global save: the read flag of every page, the global flags and values (the
// persisted settings among them) and the choice records, kept in memory for the whole
// run and written to the one file that outlives every play-through.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;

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

// The file: a scrambled time stamp and magic (bytes 0-19, the scrambler's trailer at
// 20), then the four blocks plain from byte 28.
constexpr uint32_t kGlobalFileSize = 6128;
constexpr uint32_t kGlobalPlainAt = 28;
static_assert(offsetof(GlobalSaveRec, flags) == 2528 - 28 && offsetof(GlobalSaveRec, values) == 2928 - 28);
static_assert(offsetof(GlobalSaveRec, selections) == 4528 - 28);

// Off at process start; ISaveGbl and ILoadGbl arm it. Until then nothing is written.
extern int32_t SAVglobalWriteEnabled;
extern int32_t SAVglobalWrites;  // files handed to the file layer this run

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
// Writes the file when a change is pending: at ISaveGbl, before ILoadGbl reads, at the
// end of every logic tick and at shut-down. 1 when a file was written; a failed write
// stays pending and is tried again at the next flush.
int32_t SAVflushGlobal();
int32_t SAVreadGlobal();  // 1 when a valid global save was loaded over the memory

// The file's bytes as they would be written now (kGlobalFileSize bytes), and the check
// and load of such bytes: 1 when they were taken, else 0 and nothing changed.
int32_t SAVencodeGlobal(uint8_t* out);
int32_t SAVdecodeGlobal(const uint8_t* data, uint32_t size);

void SAVresetGlobal();

void ISaveGbl(VmToken* t);
void ILoadGbl(VmToken* t);
void IGblFlgGet(VmToken* t);
void IGblFlgSet(VmToken* t);
void IGblFlgMsk(VmToken* t);
void IGblValGet(VmToken* t);
void IGblValSet(VmToken* t);
