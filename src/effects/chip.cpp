#include "effects/chip.h"
#include "base/zero.h"
#include <algorithm>
#include <cstring>
#include "base/trace.h"
#include "effects/chipkind.h"
#include "graphics/cell.h"

ChipSlot ChipTable[kChipSlots + 1];
int32_t ChipFreeHint = 1;
int32_t ChipLiveCount;
int32_t ChipModeWord;

void CHIPreset() {
    MEMzero(ChipTable, sizeof ChipTable);
    ChipFreeHint = 1;
    ChipLiveCount = 0;
    ChipModeWord = 0;
}

ChipSlot* CHIPget(int32_t i) {
    if (i < 1 || i > kChipSlots || ChipTable[i].w[kChipRoot] <= 0) return nullptr;
    return &ChipTable[i];
}

bool CHIPisEmitter(int32_t i) { return i >= 1 && i <= kChipSlots && ChipTable[i].w[kChipRoot] == i; }

int32_t CHIPallocSlot(int32_t root) {
    if (ChipFreeHint < 1 || ChipFreeHint > kChipSlots) return 0;
    const int32_t i = ChipFreeHint;
    ChipSlot& s = ChipTable[i];
    s.w[kChipIndex] = i;
    s.w[kChipRoot] = root ? root : i;
    s.w[kChipCell] = -1;
    int32_t h = i + 1;
    while (h <= kChipSlots && ChipTable[h].w[kChipRoot] > 0) h++;
    ChipFreeHint = h;
    ChipLiveCount++;
    return i;
}

int32_t CHIPfreeSlot(int32_t i) {
    ChipSlot* s = CHIPget(i);
    if (!s) return 0;
    // Only a particle owns its cell: an emitter's word 10 is the search cursor, a cell
    // one of its particles holds (the original freed it with the emitter).
    const int32_t cell = s->w[kChipCell];
    if (s->w[kChipRoot] != i && cell >= 0 && cell < kCellCount) CELLfreeContext(cell);
    // The hint follows the slot's real index, never its index word, which scripts and
    // saves can write.
    ChipFreeHint = std::min(ChipFreeHint, i);
    ChipLiveCount--;
    std::memset(s, 0, sizeof *s);
    return 1;
}

int32_t CHIPfree(int32_t index) {
    if (index < 0 || index > kChipSlots) return 0;
    if (index == 0 || ChipTable[index].w[kChipRoot] == index) {
        int32_t any = 0;
        for (int32_t i = 1; i <= kChipSlots; i++) {
            const int32_t root = ChipTable[i].w[kChipRoot];
            if (root > 0 && (index == 0 || root == index)) any |= CHIPfreeSlot(i);
        }
        return any;
    }
    return CHIPfreeSlot(index);
}

int32_t CHIPallocCell(int32_t index) {
    ChipSlot* s = CHIPget(index);
    if (!s) return -1;
    const int32_t first = s->w[kChipCellFirst], step = s->w[kChipCellStep], end = s->w[kChipCellEnd];
    // Ranges the search cannot walk are refused (the original never ended with a step
    // below 1 and reached cells outside 0-1499).
    if (step < 1 || first < 0 || end > kCellCount || first >= end) return -1;
    int32_t& cursor = s->w[kChipCell];
    if (cursor < first || cursor >= end) cursor = first;
    const int64_t c0 = cursor;
    int64_t c = c0;
    if (CELLget((int32_t)c)) {
        bool restarted = false;
        c = c0 + step;
        for (;;) {
            if (c >= end) {
                if (restarted) break;
                restarted = true;
                c = first;
            }
            if (restarted && c >= c0) break;
            if (!CELLget((int32_t)c)) break;
            c += step;
        }
        if (c >= end || CELLget((int32_t)c)) return -1;
    }
    if (!CELLallocContext((int32_t)c) || !CELLget((int32_t)c)) return -1;
    cursor = (int32_t)c;
    return (int32_t)c;
}

int32_t CHIPupdateAll() {
    TRACE("CHIPupdateAll");
    int32_t r = 0;
    if (ChipLiveCount > 0) {
        for (int32_t i = 1; i <= kChipSlots; i++)
            if (ChipTable[i].w[kChipRoot] == i) r |= CHIPrunUpdateKind(ChipTable[i].w[kChipEmitterUpdate], i);
    }
    if (ChipLiveCount > 0) {
        for (int32_t i = 1; i <= kChipSlots; i++) {
            ChipSlot& s = ChipTable[i];
            const int32_t root = s.w[kChipRoot];
            if (root <= 0) continue;
            if (root != i) {
                // A root word that names no emitter in use (written by a script or a
                // save) leaves the particle as it is.
                if (CHIPisEmitter(root)) r |= CHIPrunUpdateKind(s.w[kChipParticleUpdate], i);
                continue;
            }
            if (s.w[kChipTimer] < s.w[kChipPeriod]) s.w[kChipTimer]++;
            if (s.w[kChipTimer] >= s.w[kChipPeriod]) {
                // Bounded: no emission can create more particles than the table holds.
                for (int32_t k = 0; k < s.w[kChipEmitCount] && k < kChipSlots; k++)
                    r |= CHIPrunCreateKind(s.w[kChipEmitKind], i);
                s.w[kChipTimer] = 0;
            }
        }
    }
    return r;
}

void CHIPupdateMany(int32_t n) {
    for (int32_t k = 0; k < n && k < kChipMaxCycles; k++) CHIPupdateAll();
}
