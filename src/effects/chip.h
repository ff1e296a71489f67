// The particle system's slot table: emitters and their particles in 4096 records of
// 102 words, the free-slot hint and live count, display-cell allocation from an
// emitter's cell range, and the update cycle the frame driver runs once per tick.
#pragma once
#include <cstdint>

constexpr int32_t kChipSlots = 4096;   // slots 1-4096; slot 0 is never used
constexpr int32_t kChipWords = 102;
constexpr int32_t kChipMaxCycles = 4096;  // most update cycles one request runs at once

// One emitter or particle. The word numbers are the fields scripts read and write, and
// the record is stored verbatim in the state image: word order and size are fixed.
struct ChipSlot {
    int32_t w[kChipWords];
};
static_assert(sizeof(ChipSlot) == 408);

// Word numbers the table itself reads.
enum : int32_t {
    kChipIndex = 0,
    kChipRoot = 1,
    kChipEmitKind = 2,
    kChipPeriod = 3,
    kChipTimer = 4,
    kChipEmitCount = 5,
    kChipWarmUp = 6,
    kChipParticleKind = 7,
    kChipEmitterUpdate = 8,
    kChipParticleUpdate = 9,
    kChipCell = 10,
    kChipCellFirst = 11,
    kChipCellStep = 12,
    kChipCellEnd = 13,
};

extern ChipSlot ChipTable[kChipSlots + 1];
extern int32_t ChipFreeHint;   // no slot below it is free; 4097 = full
extern int32_t ChipLiveCount;
extern int32_t ChipModeWord;   // 1: particle cells stay hidden, their visibility pushed

void CHIPreset();  // start-up and tests: every slot free, mode 0

// Slot i when 1 <= i <= 4096 and in use (word 1 > 0), else null.
ChipSlot* CHIPget(int32_t i);
// Whether i names an emitter in use (its root is itself).
bool CHIPisEmitter(int32_t i);

int32_t CHIPallocSlot(int32_t root);  // the new index, 0 when full
int32_t CHIPfree(int32_t index);      // 0 all, an emitter with its particles, a particle
// Frees exactly slot i when in use, whatever its words say; 1 when freed.
int32_t CHIPfreeSlot(int32_t i);
int32_t CHIPallocCell(int32_t index);  // a free cell of the slot's range, or -1
int32_t CHIPupdateAll();
// min(n, kChipMaxCycles) update cycles in a row (nothing for n < 1).
void CHIPupdateMany(int32_t n);
