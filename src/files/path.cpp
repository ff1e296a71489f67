/*
 * Scans and edits path text in place and hands file look-ups to the platform layer. Most scans
 * advance with SJISnext, because the second byte of a double-byte character can equal a backslash
 * or a letter. The part finders return pointers into the caller's string, which must outlive them.
 * FILEexists and FILEopenRead both go through FILEopenHost, so each look-up is charged once.
 */
#include "files/path.h"
#include "base/work.h"
#include "files/fileapi.h"
#include "platform/hostfs.h"
#include "platform/text.h"

#include <cstring>

namespace {
bool isSep(char c) { return c == ':' || c == '\\' || c == '.'; }
char fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }
}  // namespace

// A separator run counts only once a character follows it, so trailing ones are passed over:
// "a.b." gives the first dot, "a..b" the second.
const char* FILElastSep(const char* limit, const char* path) {
    const char* found = path;
    const char* p = path;
    auto before = [&](const char* q) { return !limit || q < limit; };
    while (before(p) && *p) {
        if (!isSep(*p)) {
            p = SJISnext(p);
            continue;
        }
        const char* last = p;
        while (before(p) && *p && isSep(*p)) last = p++;
        if (before(p) && *p) {
            found = last;
            p = SJISnext(p);
        }
    }
    return found;
}

const char* FILEext(const char* path) {
    const char* sep = FILElastSep(nullptr, path);
    // A dot in a folder name is no extension: in "a.b\c" the last separator is the backslash, so
    // the result is the end of the string.
    if (sep != path && *sep == '.') return sep + 1;
    return path + std::strlen(path);
}
char* FILEext(char* path) { return const_cast<char*>(FILEext(static_cast<const char*>(path))); }

const char* FILEname(const char* path) {
    const char* found = path;
    for (const char* p = path; *p;) {
        if ((*p == ':' || *p == '\\') && p[1]) found = p + 1;
        p = SJISnext(p);
    }
    return found;
}
char* FILEname(char* path) { return const_cast<char*>(FILEname(static_cast<const char*>(path))); }

const char* UTLfileName(const char* path) {
    const char* r = std::strrchr(path, '\\');
    return r ? r + 1 : path;
}

void UTLbackslashPath(char* path) {
    for (char* p = path; *p; p++)
        if (*p == ':' || *p == '/') *p = '\\';
}

FileHandle FILEopenHost(const char* path) {
    if (!path) return nullptr;
    // Charged before the attempt, so a failed look-up costs the same as a successful one.
    WORKcharge(kWorkPerHostLookup);
    return PLTfsOpenRead(path);
}

int32_t FILEexists(const char* path) {
    PLTfile* f = FILEopenHost(path);
    if (!f) return 0;
    PLTfsClose(f);
    return 1;
}

FileHandle FILEopenRead(const char* path) {
    PLTfile* f = FILEopenHost(path);
    if (!f) FileError = 16;
    return f;
}

void FILEclose(FileHandle h) { PLTfsClose(h); }

int32_t FILEmakeDirs(const char* path) {
    if (!path || !*path) return 1;
    char buf[260];
    if (std::strlen(path) >= sizeof buf) return 0;
    std::strcpy(buf, path);
    for (char* p = buf; *p; p = SJISnext(p)) {
        // The root backslash and the one after a drive colon name nothing to create. "C:\a\b" is
        // cut once, to "C:\a"; "b" is taken as the file name.
        if (*p != '\\' || p == buf || p[-1] == ':') continue;
        *p = 0;
        const int ok = PLTfsIsDir(buf) || PLTfsMakeDir(buf);
        *p = '\\';
        if (!ok) return 0;
    }
    return 1;
}

int32_t FILEdriveType(const char* path) { return path ? PLTfsDriveType(path) : 0; }

size_t FILEfoldName(char* out, size_t cap, const char* name) {
    if (cap == 0) return 0;
    size_t n = 0;
    const char* p = name;
    while (*p) {
        const char* next = SJISnext(p);
        const size_t step = (size_t)(next - p);
        // Stops before a character that does not fit whole, so a double-byte character is not
        // halved. Folding keeps the length, so a caller detects truncation by name[n] not being
        // NUL.
        if (n + step > cap - 1) break;
        if (step == 1) out[n] = fold(*p);
        else std::memcpy(out + n, p, step);
        n += step;
        p = next;
    }
    out[n] = 0;
    return n;
}

int32_t FILEcompareNames(const char* a, const char* b) {
    for (;;) {
        const char* na = SJISnext(a);
        const char* nb = SJISnext(b);
        const size_t la = (size_t)(na - a), lb = (size_t)(nb - b);
        if (la == 1 && lb == 1) {
            const uint8_t ca = (uint8_t)fold(*a), cb = (uint8_t)fold(*b);
            if (ca != cb) return ca < cb ? -1 : 1;
        } else {
            // A double-byte character against anything: bytes compared as they stand.
            const size_t l = la < lb ? la : lb;
            if (int c = std::memcmp(a, b, l)) return c < 0 ? -1 : 1;
            if (la != lb) return la < lb ? -1 : 1;
        }
        // Reached only when both characters matched, so the end of a is also the end of b.
        if (!*a) return 0;
        a = na;
        b = nb;
    }
}

// FNV-1a, 32 bits. The caller folds first, or names differing in case would hash apart.
uint32_t FILEhashFolded(const char* folded, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; i++) h = (h ^ (uint8_t)folded[i]) * 16777619u;
    return h;
}
