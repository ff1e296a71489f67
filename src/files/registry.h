// The registry of the game's script, picture and music files, which saved states and
// the page table refer to by key (registration id + 1), never by name. Scripts fill it
// through the commands of save/registry.
#pragma once
#include <cstdint>

constexpr int32_t kFileEntries = 1024;
struct ScriptFileEntry {
    uint32_t key;   // id + 1, 0 = free
    char name[32];  // up to 31 characters
    int32_t values[8];
    char texts[4][256];
};
extern ScriptFileEntry ScriptFiles[kFileEntries];

// The name of the first entry with this key; null for none (key 0 never matches).
const char* PAGEfileNameById(uint32_t key);
// The key of the first registered name that begins with the path without its extension
// and goes on there with '.' or ends (so "bgm1" never matches "bgm10"), compared without
// regard to case; 0 = none.
uint32_t PAGEfileIdByPath(const char* path);
// The key of the first registered picture ("BMP" or "FBX", without regard to case)
// whose name without its extension is the given name without its own; 0 = none.
uint32_t PAGEpictureKeyByName(const char* name);
// The key of the running script's entry: the first whose name matches the script's
// given name up to and including the dot before its extension (the whole name followed
// by '.' or the end when it has none); 0 = none.
uint32_t PAGEscriptKey(const char* givenName);
