// The extension-parameter pool: 1501 records of 19 parameters that cells with an
// extended draw mode hand to their kernel. A cell names its record by a handle
// (record handle - 1; 0 = none). The 80-byte record is stored verbatim in saves.
#pragma once
#include <cstddef>
#include <cstdint>

struct ExtPrmRec {
    uint32_t owner;      // the owning cell's number
    int32_t slot[19];    // slot 0: the kernel's extra surface; 1-18: its parameter block
};
static_assert(sizeof(ExtPrmRec) == 80);
static_assert(offsetof(ExtPrmRec, owner) == 0);
static_assert(offsetof(ExtPrmRec, slot) == 4);

constexpr int32_t kExtPrmCount = 1501;
constexpr int32_t kExtPrmSlots = 19;
extern ExtPrmRec ExtPrmPool[kExtPrmCount];

// The record of a handle, or null for 0 and handles above 1501.
ExtPrmRec* EXTprmGet(uint32_t handle);
// A record a kernel may read for any handle: handles without a record read as zeros.
const ExtPrmRec& EXTprmRead(uint32_t handle);

uint32_t EXTprmAlloc(int32_t cell);
int32_t EXTprmFree(uint32_t handle);
void EXTprmSweep();
int32_t EXTprmOp(uint32_t handle, int32_t slot, int32_t value, int32_t op);
void EXTprmReset();  // every record free and zero
// After the records were restored from a save: which are claimed follows from them
// (a non-zero owner, or the record that cell 0's handle names).
void EXTprmRebuildClaims();
