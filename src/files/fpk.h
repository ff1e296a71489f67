// FPK archives: 64 mount slots filled at start-up (with the archives nested in them),
// searched in mount order before loose files, and the last-open report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "files/path.h"

// One directory record as stored in the archive.
struct FPKEntry {
    uint32_t flags;   // bit 0: the data is scrambled
    uint32_t offset;  // from the start of the archive (absolute within the file once mounted)
    uint32_t size;    // stored length
    char name[12];    // NUL-padded; a 12-byte name has no NUL
};
static_assert(sizeof(FPKEntry) == 24);
static_assert(offsetof(FPKEntry, flags) == 0 && offsetof(FPKEntry, offset) == 4 && offsetof(FPKEntry, size) == 8 &&
              offsetof(FPKEntry, name) == 12);

// The fixed start of an archive header; the name prefix follows up to headerSize.
struct FPKHeader {
    uint32_t magic;       // "FPK\0"
    uint32_t version;     // "0100"
    uint32_t headerSize;  // offset of the directory, 20..280
    uint32_t entryCount;
    uint32_t reserved;
};
static_assert(sizeof(FPKHeader) == 20);
static_assert(offsetof(FPKHeader, version) == 4 && offsetof(FPKHeader, headerSize) == 8 &&
              offsetof(FPKHeader, entryCount) == 12 && offsetof(FPKHeader, reserved) == 16);

constexpr uint32_t FPK_MAGIC = 0x004B5046u;    // 'F' 'P' 'K' 0
constexpr uint32_t FPK_VERSION = 0x30303130u;  // '0' '1' '0' '0'
constexpr int32_t FPK_SLOTS = 64;
constexpr uint32_t FPK_HEADER_MIN = 20, FPK_HEADER_MAX = 280;
// A prefix plus a 12-byte name plus the NUL must fit a 260-byte name.
constexpr size_t FPK_PREFIX_MAX = 247;

struct FPKMountSlot {
    char path[260];    // the archive file as given to the mount (the outer file for a nested one)
    char prefix[260];  // folder of the path + header prefix (nested: outer prefix + own prefix)
    uint32_t count;    // entries (a mounted archive may hold none)
    uint32_t headerReserved;
    uint32_t base;     // start of this archive within the file
    bool mounted;
    std::vector<FPKEntry> entries;
    // Lookup index: open addressing over the folded keys (prefix + name), entry index + 1.
    std::vector<uint32_t> index;
    std::vector<std::string> keys;  // folded key of each entry
    std::vector<uint32_t> hashes;   // and its hash
    std::string foldedPrefix;       // every key starts with it
};
extern FPKMountSlot FPKslots[FPK_SLOTS];

// The last-open report, written by FPKopen.
extern int32_t FPKlastFromArchive;
extern int32_t FPKlastScrambled;
extern int32_t FPKlastFolder;  // -1 base folder, 0 the alternate folder
// One alternate folder (an engine path; empty: none), tried after the base folder.
extern char FILEaltFolder[260];

// Mounts the archive file into firstSlot and its nested archives into the slots after it;
// the number of slots filled (0: nothing mounted, FileError says why).
int32_t FPKmount(const char* path, int32_t firstSlot);
// Reads a header and directory at the handle's position into the slot. 1 / 0.
int32_t FPKreadDir(FileHandle h, int32_t slot, const char* path, const char* folder, uint32_t base);
void FPKunmount(int32_t slot);
void FPKunmountAll();
// Every slot emptied, the last-open report and the alternate folder cleared.
void FPKreset();
// Looks the name (with the slot's prefix, up to case) up in one slot. 1 / 0.
int32_t FPKfind(const char* name, uint32_t* index, int32_t slot);
// Opens a name from the archives, else as a loose file, positioned at its first byte.
FileHandle FPKopen(const char* name, uint32_t* size);
int32_t FPKexists(const char* name);
