/*
 * Turns script arguments into reads and writes of 32-bit words held in effect-table slots. The
 * commands hand their arguments to the TBL functions, apart from the read-back, which copies
 * straight into script variables. Single and masked changes both go through TBLpalMix, so an entry
 * changes the same way by either route. Slots carry the state between commands: a table has to be
 * allocated or loaded before changes and reads find entries.
 */
#include "effects/palette.h"
#include "base/checked.h"
#include <algorithm>
#include <cstring>
#include "effects/efftable.h"
#include "files/fileapi.h"
#include "script/debug.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
uint32_t channel(uint32_t v, int shift) { return (v >> shift) & 0xFFu; }
}  // namespace

uint32_t* TBLallocWords(int32_t slot, int32_t n) {
    return reinterpret_cast<uint32_t*>(TBLalloc(slot, int64_t{4} * n));
}

uint32_t* TBLloadFile(int32_t slot, const char* name, int32_t* count) {
    uint32_t size = 0;
    uint8_t* file = TBLloadResource(name, "Graph", &size, false);
    if (!file) {
        DBGprint("Palette Load Error:[%s]\n", name);
        return nullptr;
    }
    const uint32_t n = size / 4;
    uint8_t* table = TBLalloc(slot, int64_t{4} * n);
    if (table) {
        std::memcpy(table, file, (size_t)n * 4);
        if (count) *count = (int32_t)n;
    }
    // The table holds its own copy, so the file buffer is freed whether or not the allocation
    // worked.
    FILEfree(file);
    return reinterpret_cast<uint32_t*>(table);
}

uint32_t TBLpalMix(uint32_t entry, uint32_t colour, int32_t mode, int32_t amount) {
    if (mode < 1 || mode > 3) return colour;
    // Mended: an amount outside 0-255 is clamped, so that no channel spills into the next.
    const uint32_t a = (uint32_t)std::clamp(amount, 0, 255);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t e = channel(entry, shift), c = channel(colour, shift);
        uint32_t v;
        // With e = 100, c = 200 and a = 128, mode 1 gives 38300 / 255 = 150, mode 2 gives 100 +
        // 100 = 200 and mode 3 gives 0. The values are unsigned, so mode 3 compares before it
        // subtracts.
        if (mode == 1) v = (e * (255 - a) + c * a) / 255;
        else if (mode == 2) v = std::min(e + c * a / 255, 255u);
        else v = e > c * a / 255 ? e - c * a / 255 : 0;
        out |= v << shift;
    }
    return out;
}

void TBLpalSetEntry(int32_t slot, int32_t index, uint32_t colour, int32_t mode, int32_t amount) {
    uint8_t* e = TBLat(slot, int64_t{4} * index, 4);
    if (e) WRu32(e, TBLpalMix(RDu32(e), colour, mode, amount));
}

void TBLpalSetMasked(int32_t slot, uint32_t andMask, uint32_t orValue, uint32_t equalValue, uint32_t colour,
                     int32_t mode, int32_t amount) {
    uint8_t* table = TBLat(slot, 0, 0);
    const uint32_t n = TBLcount(slot, 4);
    for (uint32_t i = 0; i < n; i++) {
        // With andMask 0xF0, orValue 0 and equalValue 0x20, entries 32 to 47 match.
        if (((i & andMask) | orValue) != equalValue) continue;
        WRu32(table + 4 * (size_t)i, TBLpalMix(RDu32(table + 4 * (size_t)i), colour, mode, amount));
    }
}

void PalAlloc(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), count = VMargIntOr(t);
    TBLallocWords(slot, count);
}

void PalLoad(VmToken* t) {
    TBLloadCommand(t, [](int32_t slot, const char* name, int32_t* count) { TBLloadFile(slot, name, count); });
}

void PalGet(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), first = VMargIntOr(t), count = VMargIntOr(t), var = VMargIntOr(t, -1);
    // Only the part of the range that lies inside both the table and the variables.
    const int64_t n = TBLcount(slot, 4);
    // k counts from the start of the request, so entries and variables stay paired when the front
    // is cut: first = -2, count = 5, var = 10 on a large table copies entries 0-2 to variables
    // 12-14.
    const int64_t from = std::max<int64_t>({0, -(int64_t)first, -(int64_t)var});
    const int64_t to = std::min<int64_t>({count, n - first, kGlobalVarCount - (int64_t)var});
    for (int64_t k = from; k < to; k++) VARset((int32_t)(var + k), RDi32(TBLat(slot, 4 * (first + k), 4)));
}

void PalSet(VmToken* t) {
    // Initialisers run left to right, which fixes the order the arguments are taken in; calls
    // nested in one argument list would have no fixed order.
    const int32_t slot = VMargIntOr(t, -1), index = VMargIntOr(t, -1), colour = VMargIntOr(t), mode = VMargIntOr(t),
                  amount = VMargIntOr(t);
    TBLpalSetEntry(slot, index, (uint32_t)colour, mode, amount);
}

void PalSetGroup(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), andMask = VMargIntOr(t), orValue = VMargIntOr(t),
                  equalValue = VMargIntOr(t), colour = VMargIntOr(t), mode = VMargIntOr(t), amount = VMargIntOr(t);
    TBLpalSetMasked(slot, (uint32_t)andMask, (uint32_t)orValue, (uint32_t)equalValue, (uint32_t)colour, mode, amount);
}
