#include "graphics/extprm.h"
#include <cstring>
#include "base/checked.h"
#include "graphics/cell.h"

ExtPrmRec ExtPrmPool[kExtPrmCount];

// Which records are claimed, kept beside the records: the owner word alone cannot say,
// since owner 0 also means free and cell 0 would share its record with the next cell
// that claims one (the original's fault). The record layout stays as saves hold it.
static bool gClaimed[kExtPrmCount];

ExtPrmRec* EXTprmGet(uint32_t handle) {
    if (handle == 0 || handle > (uint32_t)kExtPrmCount) return nullptr;
    return &ExtPrmPool[handle - 1];
}

const ExtPrmRec& EXTprmRead(uint32_t handle) {
    static const ExtPrmRec zero{};
    const ExtPrmRec* r = EXTprmGet(handle);
    return r ? *r : zero;
}

uint32_t EXTprmAlloc(int32_t cell) {
    for (int32_t i = 0; i < kExtPrmCount; i++)
        if (gClaimed[i] && ExtPrmPool[i].owner == (uint32_t)cell) return (uint32_t)i + 1;
    for (int32_t i = 0; i < kExtPrmCount; i++) {
        if (!gClaimed[i]) {
            gClaimed[i] = true;
            ExtPrmPool[i].owner = (uint32_t)cell;
            return (uint32_t)i + 1;
        }
    }
    return 0;
}

int32_t EXTprmFree(uint32_t handle) {
    if (ExtPrmRec* r = EXTprmGet(handle)) {
        r->owner = 0;
        gClaimed[handle - 1] = false;
    }
    return 0;
}

void EXTprmSweep() {
    for (int32_t i = 0; i < kExtPrmCount; i++) {
        if (gClaimed[i] && !CELLget((int32_t)ExtPrmPool[i].owner)) {
            gClaimed[i] = false;
            ExtPrmPool[i].owner = 0;
        }
    }
}

int32_t EXTprmOp(uint32_t handle, int32_t slot, int32_t value, int32_t op) {
    ExtPrmRec* r = EXTprmGet(handle);
    if (!r || slot < 0 || slot >= kExtPrmSlots) return 0;
    int32_t& v = r->slot[slot];
    switch (op) {
        case 0: v = value; break;
        case 1: v |= value; break;
        case 2: v &= ~value; break;
        case 3: v &= value; break;
        case 4: v ^= value; break;
        case 16: v = WRAPadd(v, value); break;
        case 17: v = WRAPsub(v, value); break;
        case 18:
        case 34: v = WRAPmul(v, value); break;
        case 19:
        case 35: v = SAFEdiv(v, value); break;  // 35 divides signed here, unlike the general op
        case 20: v = SAFEmod(v, value); break;
        default: break;
    }
    return v;
}

void EXTprmReset() {
    std::memset(ExtPrmPool, 0, sizeof ExtPrmPool);
    std::memset(gClaimed, 0, sizeof gClaimed);
}

void EXTprmRebuildClaims() {
    for (int32_t i = 0; i < kExtPrmCount; i++) gClaimed[i] = ExtPrmPool[i].owner != 0;
    const CellRec* c0 = CELLget(0);
    if (c0 && c0->extHandle && c0->extHandle <= (uint32_t)kExtPrmCount && ExtPrmPool[c0->extHandle - 1].owner == 0)
        gClaimed[c0->extHandle - 1] = true;
}
