// The resource path resolver: a loose resource name and a category ("Graph", "ScrBin" …)
// become the exact name under which the file exists, by a fixed sequence of candidates
// built from the category table, tried against the archives and loose files (or the disk
// alone) and, when asked, the alternate folder. FILEresolve itself is in fileapi.h.
#pragma once
#include <cstdint>

struct FILECategoryRow {
    const char* category;  // empty: the closing row
    const char* folder;    // with its backslash; empty: no folder
    const char* ext;       // with its dot; null: keep the name's own extension
};
extern const FILECategoryRow FILEcategoryTable[];

// ResolveFlags: request bits and result bits.
constexpr uint32_t RESOLVE_ARCHIVES = 0x100;       // request: test through the archives and loose files; result: an archive entry
constexpr uint32_t RESOLVE_SCRAMBLED = 0x200;      // result: the archive entry is scrambled
constexpr uint32_t RESOLVE_CATEGORY = 0x10000;     // result: found through a category row
constexpr uint32_t RESOLVE_ALTFOLDER = 0x1000000;  // request: also search the alternate folder; result: found there
constexpr uint32_t RESOLVE_USUAL = 0x1010100;      // what the loaders ask for

// The engine path of the base folder, with its trailing backslash.
constexpr const char* FILE_BASE_FOLDER = ".\\";

// The existence test run on each candidate: through the archives (FPKexists) or on disk
// (FILEexists). Tests put a recorder here; null restores the real one.
using FILEresolveTest = int32_t (*)(const char* candidate, int32_t throughArchives);
void FILEsetResolveTest(FILEresolveTest test);
