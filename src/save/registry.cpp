/*
 * Keeps a table of script files that commands fill, filter and clear, and two lists of surface and
 * cell numbers. Entries hold their number plus one, so that zero marks a free place and zeroed
 * memory is an empty table. The query commands share one path: readFilter takes the operands,
 * passes tests an entry, and nthPassing picks the n-th match in table order. During a replay the
 * query and reset commands read their operands and do nothing more.
 */
#include "save/registry.h"
#include "base/zero.h"
#include "files/path.h"
#include "graphics/picture.h"
#include "script/debug.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vars.h"
#include "script/vmstack.h"

#include <cstring>

uint32_t SnapshotCellList[kSnapshotCells];

namespace {
// The mask has four groups of eight bits, one bit per value: bits 0-7 ask for equal, 8-15 for
// different, 16-23 for at least, 24-31 for a shared bit. Mask 0x00010002 with c[0] = 5 and c[1] =
// 3 passes entries whose values[0] is 5 or more and values[1] is 3. Mask 0 passes every entry in
// use.
struct Filter {
    uint32_t mask;
    int32_t c[8];
};
Filter readFilter(VmToken* t) {
    Filter f{};
    f.mask = (uint32_t)VMargIntOr(t);
    for (int32_t& c : f.c) c = VMargIntOr(t);  // values not given compare with 0
    return f;
}
bool passes(const ScriptFileEntry& e, const Filter& f) {
    if (!e.key) return false;
    for (int i = 0; i < 8; i++) {
        const int32_t v = e.values[i], c = f.c[i];
        if ((f.mask >> i & 1) && v != c) return false;
        if ((f.mask >> (8 + i) & 1) && v == c) return false;
        if ((f.mask >> (16 + i) & 1) && v < c) return false;
        if ((f.mask >> (24 + i) & 1) && (v & c) == 0) return false;
    }
    return true;
}
// The n-th entry in table order that passes; null for none.
const ScriptFileEntry* nthPassing(int32_t n, const Filter& f) {
    if (n < 0) return nullptr;
    for (const ScriptFileEntry& e : ScriptFiles)
        if (passes(e, f) && n-- == 0) return &e;
    return nullptr;
}
}  // namespace

void PAGEresetRegistry() {
    MEMzero(ScriptFiles, sizeof ScriptFiles);
    std::memset(SnapshotCellList, 0, sizeof SnapshotCellList);
}

// ------------------------------------------------------------------ commands
void IFileSet(VmToken* t) {
    int32_t id = -1;
    char name[512] = "";
    VMargInt(t, &id);
    VMargStr(t, name);
    int32_t values[8];
    bool hasValue[8] = {};
    for (int i = 0; i < 8; i++) {
        // Asked before the operand is read: a value not given leaves the entry's field as it was,
        // which after IFileReset is the value of its former user.
        hasValue[i] = VMargsLeft(t);
        values[i] = VMargIntOr(t);
    }
    char texts[4][256];
    bool hasText[4] = {};
    for (int i = 0; i < 4; i++) {
        texts[i][0] = 0;
        hasText[i] = VMargsLeft(t);
        VMargStr(t, texts[i]);
    }
    // A name that does not fit the entry is not registered (a cut name would name
    // another file).
    if (std::strlen(name) >= sizeof ScriptFiles[0].name) {
        DBGprint("IFileSet: name too long: %s\n", name);
        return;
    }
    for (ScriptFileEntry& e : ScriptFiles) {
        if (e.key) continue;
        std::strcpy(e.name, name);
        e.key = (uint32_t)id + 1;
        for (int i = 0; i < 8; i++)
            if (hasValue[i]) e.values[i] = values[i];
        for (int i = 0; i < 4; i++)
            if (hasText[i]) std::memcpy(e.texts[i], texts[i], sizeof e.texts[i]);
        return;
    }
}

void IFileNum(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1);
    const Filter f = readFilter(t);
    if (VMreplayGuard()) return;
    int32_t count = 0;
    for (const ScriptFileEntry& e : ScriptFiles) count += passes(e, f);
    VARset(var, count);
}

void IFileVal(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1), n = VMargIntOr(t, -1);
    const Filter f = readFilter(t);
    if (VMreplayGuard()) return;
    const ScriptFileEntry* e = nthPassing(n, f);
    if (!e) return;
    for (int i = 0; i < 8; i++) {
        // Summed in 64 bits so that a large var cannot wrap; a value whose place lies outside the
        // variables is dropped alone.
        const int64_t v = (int64_t)var + i;
        if (v >= 0 && v < kGlobalVarCount) GlobalVars[v] = e->values[i];
    }
}

void IFileStr(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1), n = VMargIntOr(t, -1), index = VMargIntOr(t, -1);
    const Filter f = readFilter(t);
    if (VMreplayGuard() || index < 0 || index > 3 || var < 0) return;
    const ScriptFileEntry* e = nthPassing(n, f);
    if (!e) return;
    const size_t len = strnlen(e->texts[index], sizeof e->texts[index] - 1);
    // Four bytes go in a variable, the ending zero included: 7 characters need 2 variables, 8 need
    // 3. Text that would reach the last variable is refused as well.
    if ((int64_t)var + (int64_t)(len + 4) / 4 >= kGlobalVarCount) return;
    char text[256];
    std::memcpy(text, e->texts[index], len);
    text[len] = 0;
    REGwriteText(var, text);
}

void IFileReset(VmToken* t) {
    const int32_t id = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // IFileSet does not look for duplicates, so every entry with this id is cleared; -1 clears the
    // whole table.
    for (ScriptFileEntry& e : ScriptFiles) {
        if (id != -1 && e.key != (uint32_t)id + 1) continue;
        e.key = 0;
        e.name[0] = 0;  // values and texts stay
    }
}

// Stores number + 1 in the lowest free entry of a snapshot list; full: nothing.
static void storeInFree(uint32_t* list, int32_t count, int32_t number) {
    for (int32_t i = 0; i < count; i++)
        if (!list[i]) {
            // A number of -1 stores 0, which leaves the entry free.
            list[i] = (uint32_t)number + 1;
            return;
        }
}

void ISurfSet(VmToken* t) {
    const int32_t surface = VMargIntOr(t, -1);
    if (!VMreplayGuard()) storeInFree(PicHistory.slots, kPicSlots, surface);
}

void ISurfReset(VmToken* t) {
    const int32_t surface = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    for (int32_t i = 0; i < kPicSlots; i++) {
        // With -1 every slot is blanked; a slot's picture records go together with its number.
        if (surface != -1 && PicHistory.slots[i] != (uint32_t)surface + 1) continue;
        PicHistory.entries[i][0] = kPicBlankEntry;
        PicHistory.fileIds[i][0] = 0;
        PicHistory.counts[i] = 0;
        PicHistory.slots[i] = 0;
    }
}

void IChrSet(VmToken* t) {
    const int32_t cell = VMargIntOr(t, -1);
    if (!VMreplayGuard()) storeInFree(SnapshotCellList, kSnapshotCells, cell);
}

void IChrReset(VmToken* t) {
    const int32_t cell = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    for (uint32_t& c : SnapshotCellList)
        if (cell == -1 || c == (uint32_t)cell + 1) c = 0;
}
