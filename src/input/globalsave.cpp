/*
 * Holds the global flags, values and read flags in memory and notes when the file has to be
 * rewritten. Each setter compares first and goes on to SAVwriteGlobal only for a real change. That
 * call merely raises SAVglobalPending, so setters stay cheap.
 */
#include "input/globalsave.h"

GlobalSaveRec GlobalSave;
int32_t SAVglobalWriteEnabled;
bool SAVglobalPending;

namespace {
bool testBit(const uint32_t* words, int32_t n, int32_t count) {
    // Bit 37 is bit 5 of word 1.
    return n >= 0 && n < count && ((words[n >> 5] >> (n & 31)) & 1);
}
// Does not check n: the callers have tested the range.
void changeBit(uint32_t* words, int32_t n, bool on) {
    if (on) words[n >> 5] |= 1u << (n & 31);
    else words[n >> 5] &= ~(1u << (n & 31));
    SAVwriteGlobal();
}
}  // namespace

int32_t SAVtestGlobalFlag(int32_t n) { return testBit(GlobalSave.flags, n, kGlobalFlagCount); }
void SAVsetGlobalFlag(int32_t n) {
    if (n >= 0 && n < kGlobalFlagCount && !SAVtestGlobalFlag(n)) changeBit(GlobalSave.flags, n, true);
}
void SAVclearGlobalFlag(int32_t n) {
    if (SAVtestGlobalFlag(n)) changeBit(GlobalSave.flags, n, false);
}
int32_t SAVgetGlobalValue(int32_t n) { return n >= 0 && n < kGlobalValueCount ? GlobalSave.values[n] : 0; }
void SAVsetGlobalValue(int32_t n, int32_t v) {
    if (n < 0 || n >= kGlobalValueCount || GlobalSave.values[n] == v) return;
    GlobalSave.values[n] = v;
    SAVwriteGlobal();
}
int32_t SAVtestReadFlag(int32_t page) { return testBit(GlobalSave.readFlags, page, kPageCount); }
void SAVsetReadFlag(int32_t page) {
    if (page >= 0 && page < kPageCount && !SAVtestReadFlag(page)) changeBit(GlobalSave.readFlags, page, true);
}

int32_t SAVwriteGlobal() {
    // Until armed, a change stays in memory but leaves no request behind.
    if (!SAVglobalWriteEnabled) return 0;
    SAVglobalPending = true;
    return 1;
}
