// The global save's file, the one that outlives every play-through, and its commands.
// The memory it holds (read flags, global flags and values, choice records) and its
// accessors are input/globalsave.
#pragma once
#include <cstddef>
#include <cstdint>

#include "input/globalsave.h"

struct VmToken;

// The file: a scrambled time stamp and magic (bytes 0-19, the scrambler's trailer at
// 20), then the four blocks plain from byte 28.
constexpr uint32_t kGlobalFileSize = 6128;
constexpr uint32_t kGlobalPlainAt = 28;
static_assert(offsetof(GlobalSaveRec, flags) == 2528 - 28 && offsetof(GlobalSaveRec, values) == 2928 - 28);
static_assert(offsetof(GlobalSaveRec, selections) == 4528 - 28);

extern int32_t SAVglobalWrites;  // files handed to the file layer this run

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
