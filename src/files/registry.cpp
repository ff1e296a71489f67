#include "files/registry.h"
#include "files/path.h"

#include <cstddef>
#include <cstring>

ScriptFileEntry ScriptFiles[kFileEntries];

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
