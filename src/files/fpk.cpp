/*
 * Mounts archive directories into a fixed table of slots and answers file opens from them before
 * trying loose files. FPKmount opens the archive; FPKreadDir checks its header and directory,
 * fills one slot and builds a hash index over the folded names; nested archives are found by
 * walking the slots already filled. FPKopen folds the requested name once, probes the slots in
 * order, reopens the archive file and leaves the handle at the entry's data. No handle is kept
 * between calls: a slot holds a path and absolute offsets. Slots, last-open report and alternate
 * folder are globals shared without a lock.
 */
#include "files/fpk.h"
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/path.h"
#include "platform/hostfs.h"

#include <cstring>
#include <new>

// A lower slot hides an equal name in a higher one. Static storage starts zeroed, so all slots
// begin unmounted.
FPKMountSlot FPKslots[FPK_SLOTS];
int32_t FPKlastFromArchive;
int32_t FPKlastScrambled;
int32_t FPKlastFolder = -1;
char FILEaltFolder[260];

namespace {

// A lookup key folded once and hashed, for the search over all slots.
struct Key {
    char folded[260];
    size_t length;
    uint32_t hash;
};

bool makeKey(const char* name, Key& k) {
    if (std::strlen(name) >= sizeof k.folded) return false;
    k.length = FILEfoldName(k.folded, sizeof k.folded, name);
    k.hash = FILEhashFolded(k.folded, k.length);
    return true;
}

size_t nameLength(const FPKEntry& e) {
    size_t n = 0;
    while (n < sizeof e.name && e.name[n]) n++;
    return n;
}

// Room for the directory and its index; false when the memory cannot be had.
bool reserve(FPKMountSlot& s, uint32_t count) {
    // At least twice as many cells as entries, in a power of two: 10 entries need 20, so 32 cells.
    // The spare cells guarantee that a probe meets a 0 and ends, and the power of two lets a mask
    // replace the modulo.
    uint32_t cap = 16;
    while (cap < count * 2ull) cap <<= 1;
    try {
        s.entries.resize(count);
        s.index.assign(cap, 0);
        s.keys.resize(count);
        s.hashes.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void buildIndex(FPKMountSlot& s) {
    const uint32_t cap = (uint32_t)s.index.size();
    char prefix[260];
    s.foldedPrefix.assign(prefix, FILEfoldName(prefix, sizeof prefix, s.prefix));
    const size_t pl = std::strlen(s.prefix);
    char raw[260];
    // The prefix is at most 247 bytes and a name at most 12, so the joined text with its NUL just
    // fits 260 and makeKey cannot refuse it.
    std::memcpy(raw, s.prefix, pl);
    for (uint32_t i = 0; i < s.count; i++) {
        const size_t nl = nameLength(s.entries[i]);
        std::memcpy(raw + pl, s.entries[i].name, nl);
        raw[pl + nl] = 0;
        Key k;
        makeKey(raw, k);
        s.keys[i].assign(k.folded, k.length);
        s.hashes[i] = k.hash;
        // Linear probing: with 32 cells, hash 77 starts at cell 13 and goes on to 14 when that is
        // taken. Cells hold entry index + 1 so that 0 can mean empty.
        for (uint32_t j = k.hash & (cap - 1);; j = (j + 1) & (cap - 1)) {
            if (s.index[j] == 0) {
                s.index[j] = i + 1;
                break;
            }
            // Equal keys: the first in directory order answers.
            if (s.keys[s.index[j] - 1] == s.keys[i]) break;
        }
    }
}

bool findKey(const FPKMountSlot& s, const Key& k, uint32_t* index) {
    if (!s.mounted || s.count == 0 || s.index.empty()) return false;
    // A name without this slot's prefix cannot be in it.
    const size_t pl = s.foldedPrefix.size();
    if (k.length < pl || std::memcmp(k.folded, s.foldedPrefix.data(), pl) != 0) return false;
    const uint32_t mask = (uint32_t)s.index.size() - 1;
    for (uint32_t j = k.hash & mask;; j = (j + 1) & mask) {
        const uint32_t e = s.index[j];
        if (e == 0) return false;
        // Entries of different hashes can share a probe run, so a mismatch moves on instead of
        // ending the search. The text is compared just for equal hashes.
        if (s.hashes[e - 1] != k.hash) continue;
        const std::string& key = s.keys[e - 1];
        if (key.size() == k.length && std::memcmp(key.data(), k.folded, k.length) == 0) {
            if (index) *index = e - 1;
            return true;
        }
    }
}

// name joined under the alternate folder; false when there is none or it does not fit.
bool altName(const char* name, char* out, size_t cap) {
    if (!FILEaltFolder[0]) return false;
    const size_t a = std::strlen(FILEaltFolder), n = std::strlen(name);
    if (a + 1 + n >= cap) return false;
    std::memcpy(out, FILEaltFolder, a);
    out[a] = '\\';
    std::memcpy(out + a + 1, name, n + 1);
    return true;
}

// Opens the file in the base folder, else in the alternate folder; *folder says which.
PLTfile* openInFolders(const char* path, int32_t* folder) {
    if (PLTfile* f = FILEopenHost(path)) {
        *folder = -1;
        return f;
    }
    char alt[520];
    if (altName(path, alt, sizeof alt)) {
        if (PLTfile* f = FILEopenHost(alt)) {
            *folder = 0;
            return f;
        }
    }
    return nullptr;
}

// The stored name may fill all 12 bytes without a NUL, so it is copied and terminated before the
// string functions see it.
bool isArchiveName(const FPKEntry& e) {
    char name[13];
    const size_t n = nameLength(e);
    std::memcpy(name, e.name, n);
    name[n] = 0;
    return FILEcompareNames(FILEext(name), "FPK") == 0;
}

}  // namespace

int32_t FPKreadDir(FileHandle h, int32_t slot, const char* path, const char* folder, uint32_t base) {
    if (slot < 0 || slot >= FPK_SLOTS) return 0;
    // The slot is emptied before anything is read, so a refused archive leaves it unmounted, not
    // holding its former directory.
    FPKunmount(slot);
    uint8_t header[FPK_HEADER_MAX];
    if (!PLTfsRead(h, header, 12)) {
        FileError = 241;
        return 0;
    }
    const uint32_t headerSize = RDu32(header + 8);
    if (RDu32(header) != FPK_MAGIC || RDu32(header + 4) != FPK_VERSION) {
        FileError = 243;
        return 0;
    }
    // Mended: a header size outside the format's range is refused before it is used.
    if (headerSize < FPK_HEADER_MIN || headerSize > FPK_HEADER_MAX) {
        FileError = 243;
        return 0;
    }
    // The minimum of 20 makes this read at least 8 bytes more, which covers the entry count and
    // the reserved word used below.
    if (!PLTfsRead(h, header + 12, headerSize - 12)) {
        FileError = 241;
        return 0;
    }
    const uint32_t count = RDu32(header + 12);
    const int64_t fileSize = PLTfsSize(h);
    // The handle now stands right behind the header, where the directory begins. For a nested
    // archive this is a position in the outer file, as is the size it is measured against.
    const int64_t dirStart = PLTfsTell(h);
    // Mended: a directory that cannot fit in the file is refused before anything is allocated.
    if (fileSize < 0 || dirStart < 0 || (uint64_t)count * sizeof(FPKEntry) > (uint64_t)(fileSize - dirStart)) {
        FileError = 241;
        return 0;
    }
    size_t ownPrefix = 0;
    while (ownPrefix < headerSize - 20 && header[20 + ownPrefix]) ownPrefix++;
    const size_t folderLength = std::strlen(folder);
    // Mended: the accumulated prefix is bounded so that prefix + name always fits a name buffer.
    if (folderLength + ownPrefix > FPK_PREFIX_MAX) {
        FileError = 243;
        return 0;
    }
    FPKMountSlot& s = FPKslots[slot];
    // The byte count is passed to the read as 32 bits. At 24 bytes a record that allows 178956970
    // entries; more would wrap.
    if ((uint64_t)count * sizeof(FPKEntry) > UINT32_MAX || !reserve(s, count)) {
        FPKunmount(slot);
        FileError = 242;
        return 0;
    }
    if (!PLTfsRead(h, s.entries.data(), count * (uint32_t)sizeof(FPKEntry))) {
        FPKunmount(slot);
        FileError = 241;
        return 0;
    }
    for (FPKEntry& e : s.entries) {
        // Stored offsets count from the archive's own start. With base 1000, an offset of 64
        // becomes 1064, which FPKopen can seek to directly. The sum is 64-bit so that it cannot
        // wrap before the range check.
        const uint64_t start = (uint64_t)e.offset + base;
        // Mended: an entry whose data lies outside the file is refused.
        if (start + e.size > (uint64_t)fileSize || start > UINT32_MAX) {
            FPKunmount(slot);
            FileError = 241;
            return 0;
        }
        e.offset = (uint32_t)start;
    }
    STRcopy(s.path, sizeof s.path, path);
    std::memcpy(s.prefix, folder, folderLength);
    std::memcpy(s.prefix + folderLength, header + 20, ownPrefix);
    s.prefix[folderLength + ownPrefix] = 0;
    s.count = count;
    s.headerReserved = RDu32(header + 16);
    s.base = base;
    s.mounted = true;
    // Comes last because it reads the prefix, the count and the entries set above.
    buildIndex(s);
    return 1;
}

int32_t FPKmount(const char* path, int32_t firstSlot) {
    if (!path || std::strlen(path) >= 260) {
        FileError = 240;
        return 0;
    }
    if (firstSlot < 0 || firstSlot >= FPK_SLOTS) {  // bound added: no slot left
        FileError = 242;
        return 0;
    }
    int32_t folderNo;
    PLTfile* h = openInFolders(path, &folderNo);
    if (!h) {
        FileError = 240;
        return 0;
    }
    char folder[260];
    // The part of the path before the file name becomes the start of the slot's prefix, so entries
    // are found under the folder in which the archive lies.
    const size_t fl = (size_t)(FILEname(path) - path);
    std::memcpy(folder, path, fl);
    folder[fl] = 0;
    if (!FPKreadDir(h, firstSlot, path, folder, 0)) {
        PLTfsClose(h);
        return 0;
    }
    // Breadth first: archives nested in nested archives come after all of the outer's.
    int32_t last = firstSlot;
    // The bound grows while the loop runs. If slot 0 holds two archives they take slots 1 and 2,
    // and one inside slot 1 takes slot 3; the result is then 4.
    for (int32_t s = firstSlot; s <= last; s++) {
        for (uint32_t i = 0; i < FPKslots[s].count; i++) {
            const FPKEntry e = FPKslots[s].entries[i];
            if (!isArchiveName(e)) continue;
            // Bound added: nesting stops at the last slot, whatever the archive claims.
            if (last + 1 >= FPK_SLOTS) break;
            if (!PLTfsSeek(h, e.offset) || !FPKreadDir(h, last + 1, path, FPKslots[s].prefix, e.offset)) {
                PLTfsClose(h);
                return 0;
            }
            last++;
        }
    }
    PLTfsClose(h);
    return last - firstSlot + 1;
}

void FPKunmount(int32_t slot) {
    if (slot < 0 || slot >= FPK_SLOTS) return;
    FPKMountSlot& s = FPKslots[slot];
    s.path[0] = 0;
    s.prefix[0] = 0;
    s.count = 0;
    s.headerReserved = 0;
    s.base = 0;
    s.mounted = false;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<FPKEntry>().swap(s.entries);
    std::vector<uint32_t>().swap(s.index);
    std::vector<std::string>().swap(s.keys);
    std::vector<uint32_t>().swap(s.hashes);
    s.foldedPrefix.clear();
}

void FPKunmountAll() {
    for (int32_t i = 0; i < FPK_SLOTS; i++) FPKunmount(i);
}

void FPKreset() {
    FPKunmountAll();
    FPKlastFromArchive = 0;
    FPKlastScrambled = 0;
    FPKlastFolder = -1;
    FILEaltFolder[0] = 0;
}

int32_t FPKfind(const char* name, uint32_t* index, int32_t slot) {
    if (!name || slot < 0 || slot >= FPK_SLOTS) return 0;
    Key k;
    if (!makeKey(name, k)) return 0;
    return findKey(FPKslots[slot], k, index) ? 1 : 0;
}

FileHandle FPKopen(const char* name, uint32_t* size) {
    FPKlastFromArchive = 0;
    FPKlastScrambled = 0;
    if (!name) return nullptr;
    Key k;
    // A name of 260 bytes or more cannot be a key, so it skips the archives and is tried as a
    // loose file.
    if (makeKey(name, k)) {
        for (int32_t slot = 0; slot < FPK_SLOTS; slot++) {
            uint32_t i;
            if (!findKey(FPKslots[slot], k, &i)) continue;
            const FPKEntry& e = FPKslots[slot].entries[i];
            int32_t folder;
            PLTfile* h = openInFolders(FPKslots[slot].path, &folder);
            // An archive file that no longer opens does not end the search: later slots and then
            // the loose file get their turn.
            if (!h) continue;
            if (!PLTfsSeek(h, e.offset)) {
                PLTfsClose(h);
                continue;
            }
            if (size) *size = e.size;
            FPKlastFolder = folder;
            FPKlastFromArchive = 1;
            FPKlastScrambled = (int32_t)(e.flags & 1);
            return h;
        }
    }
    int32_t folder;
    PLTfile* h = openInFolders(name, &folder);
    if (!h) return nullptr;
    const int64_t n = PLTfsSize(h);
    if (n < 0 || n > (int64_t)UINT32_MAX) {  // sizes are 32-bit in this layer
        PLTfsClose(h);
        return nullptr;
    }
    if (size) *size = (uint32_t)n;
    FPKlastFolder = folder;
    return h;
}

// This goes through FPKopen and so overwrites the last-open report; read the report before asking
// about another name.
int32_t FPKexists(const char* name) {
    PLTfile* h = FPKopen(name, nullptr);
    if (!h) return 0;
    PLTfsClose(h);
    return 1;
}
