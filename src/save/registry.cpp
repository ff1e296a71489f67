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

ScriptFileEntry ScriptFiles[kFileEntries];
uint32_t SnapshotCellList[kSnapshotCells];

namespace {
// A folded name (single-byte letters folded, double-byte characters whole); false when
// it does not fit.
struct Folded {
    char s[520];
    size_t n;
    bool set(const char* name) {
        n = FILEfoldName(s, sizeof s, name);
        return name[n] == 0;
    }
};

// The key of the first entry whose folded name equals want's first n bytes and then
// ends or goes on with '.'.
uint32_t firstWithStem(const Folded& want, size_t n) {
    Folded have;
    for (const ScriptFileEntry& e : ScriptFiles) {
        if (!e.key || !have.set(e.name) || have.n < n) continue;
        if (std::memcmp(have.s, want.s, n) == 0 && (have.s[n] == 0 || have.s[n] == '.')) return e.key;
    }
    return 0;
}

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

const char* PAGEfileNameById(uint32_t key) {
    if (!key) return nullptr;
    for (const ScriptFileEntry& e : ScriptFiles)
        if (e.key == key) return e.name;
    return nullptr;
}

uint32_t PAGEfileIdByPath(const char* path) {
    Folded want;
    if (!path || !want.set(path)) return 0;
    size_t n = want.n;
    const char* ext = FILEext(path);
    if (*ext) n -= std::strlen(ext) + 1;  // compared without the extension and its dot
    else if (n > 0 && path[n - 1] == '.') n--;
    return firstWithStem(want, n);
}

uint32_t PAGEpictureKeyByName(const char* name) {
    Folded want, have;
    if (!name || !want.set(name)) return 0;
    const char* ext = FILEext(name);
    const size_t n = *ext ? (size_t)(ext - name) - 1 : want.n;
    for (const ScriptFileEntry& e : ScriptFiles) {
        if (!e.key || !have.set(e.name)) continue;
        const char* x = FILEext(e.name);
        if (!*x || (FILEcompareNames(x, "BMP") != 0 && FILEcompareNames(x, "FBX") != 0)) continue;
        const size_t m = (size_t)(x - e.name) - 1;
        if (m == n && std::memcmp(have.s, want.s, n) == 0) return e.key;
    }
    return 0;
}

uint32_t PAGEscriptKey(const char* givenName) {
    Folded want;
    if (!givenName || !want.set(givenName) || want.n == 0) return 0;
    const char* ext = FILEext(givenName);
    // With an extension: the stem and its dot. Without: the whole name, then '.' or the
    // end (mended: the original took "a" for the entry of "ab.gks").
    const size_t n = *ext ? (size_t)(ext - givenName) : want.n;
    Folded have;
    for (const ScriptFileEntry& e : ScriptFiles) {
        if (!e.key || !have.set(e.name) || have.n < n || std::memcmp(have.s, want.s, n) != 0) continue;
        if (*ext || have.s[n] == 0 || have.s[n] == '.') return e.key;
    }
    return 0;
}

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
    if ((int64_t)var + (int64_t)(len + 4) / 4 >= kGlobalVarCount) return;
    char text[256];
    std::memcpy(text, e->texts[index], len);
    text[len] = 0;
    REGwriteText(var, text);
}

void IFileReset(VmToken* t) {
    const int32_t id = VMargIntOr(t);
    if (VMreplayGuard()) return;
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
