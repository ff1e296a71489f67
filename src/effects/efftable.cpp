/*
 * Owns a fixed array of numbered byte blocks and hands out pointers into them only after range
 * checks. Slot numbers pass through TBLslot, so a bad one ends in null, 0 or no action. A block is
 * made by TBLalloc, measured with TBLcount, read through TBLat or TBLexact and dropped by TBLfree;
 * pointers got earlier dangle once the slot is freed or allocated again.
 */
#include "effects/efftable.h"
#include <cstdlib>
#include "files/fileapi.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
// Static storage starts zeroed, so the slots are empty before the first TBLalloc.
EffectTableSlot gSlots[kEffectTableCount];
}

EffectTableSlot* TBLslot(int32_t slot) {
    if (slot < 0 || slot >= kEffectTableCount) return nullptr;
    return &gSlots[slot];
}

void TBLfree(int32_t slot) {
    EffectTableSlot* s = TBLslot(slot);
    if (!s || !s->data) return;
    std::free(s->data);
    s->data = nullptr;
    s->size = 0;
}

uint8_t* TBLalloc(int32_t slot, int64_t bytes) {
    EffectTableSlot* s = TBLslot(slot);
    if (!s) return nullptr;
    // The old block goes before the size is checked, so a refused request leaves no stale table
    // behind.
    TBLfree(slot);
    if (bytes < 0 || (uint64_t)bytes > kEffectTableMaxBytes) return nullptr;
    // One byte more than asked, so that a zero-size table is a block all the same.
    s->data = static_cast<uint8_t*>(std::calloc((size_t)bytes + 1, 1));
    if (s->data) s->size = (uint32_t)bytes;
    return s->data;
}

void TBLreset() {
    for (int32_t i = 0; i < kEffectTableCount; i++) TBLfree(i);
}

bool TBLholds(int32_t slot) {
    const EffectTableSlot* s = TBLslot(slot);
    return s && s->data;
}

uint32_t TBLsize(int32_t slot) {
    const EffectTableSlot* s = TBLslot(slot);
    return s ? s->size : 0;
}

uint32_t TBLcount(int32_t slot, uint32_t unit) {
    return unit ? TBLsize(slot) / unit : 0;
}

uint8_t* TBLat(int32_t slot, int64_t offset, int64_t bytes) {
    EffectTableSlot* s = TBLslot(slot);
    // Subtracting the offset from the size avoids an overflow in offset + bytes. With size 24,
    // offset 16 allows up to 8 bytes and offset 24 only 0.
    if (!s || !s->data || offset < 0 || bytes < 0 || offset > (int64_t)s->size || bytes > (int64_t)s->size - offset)
        return nullptr;
    return s->data + offset;
}

uint8_t* TBLexact(int32_t slot, int64_t bytes) {
    EffectTableSlot* s = TBLslot(slot);
    if (!s || !s->data || bytes != (int64_t)s->size) return nullptr;
    return s->data;
}

void TBLloadCommand(VmToken* t, void (*load)(int32_t slot, const char* name, int32_t* count)) {
    const int32_t slot = VMargIntOr(t, -1);
    char name[260] = "";
    VMargStr(t, name);
    const int32_t var = VMargIntOr(t, -1);
    int32_t count = 0;
    load(slot, name, &count);
    VARset(var, count);
}

void TBLfreeCommand(VmToken* t) {
    TBLfree(VMargIntOr(t, -1));
}

uint8_t* TBLloadResource(const char* name, const char* category, uint32_t* size, bool text) {
    char path[260];
    uint32_t flags = 0, n = 0;
    if (!FILEresolve(path, sizeof path, &flags, name, category, 0x1010100)) return nullptr;
    uint8_t* block = FILEload(path, &n, 0, 0);
    if (!block) return nullptr;
    // At UINT32_MAX the n + 1 below would wrap to 0.
    if (n == 0 || (text && n == UINT32_MAX)) {  // an empty file counts as not loaded
        FILEfree(block);
        return nullptr;
    }
    if (text) {
        // On success the old block is released; on failure it is still ours.
        uint8_t* grown = static_cast<uint8_t*>(MEMrealloc(nullptr, MEM_ZEROFILL, block, n, n + 1));
        if (!grown) FILEfree(block);
        block = grown;
    }
    // The caller's size is written only on success.
    if (block && size) *size = n;
    return block;
}
