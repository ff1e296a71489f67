// The names of the save files: three name sets (global save, slot saves, memory-ring
// file), each a folder, a name, an extension and the 8-byte magic its files carry.
#pragma once
#include <cstdint>

struct VmToken;

struct SaveNameSet {
    char folder[256];  // empty: the game folder
    char name[256];
    char ext[4];
    uint8_t magic[8];
};
constexpr int32_t kSaveNameSets = 3;
constexpr int32_t kSavePathMax = 260;  // with its NUL
extern SaveNameSet SaveNames[kSaveNameSets];

// Builds the file name of a slot into outPath (kSavePathMax bytes; skipped when null):
// -1 the global save, other slots below 0x10000 the slot saves ("%02X" of the low byte
// after the name), 0x10000 and above the memory-ring set (also with the two digits).
// Copies the set's magic to outMagic when given. createFolders makes every folder on
// the way. Always 1.
int32_t SAVmakeName(char* outPath, uint8_t* outMagic, int32_t slot, int32_t createFolders);
void SAVresetNames();
// The result of FILEsave of a save file as a truth; a failure names the file and the
// system's reason to the debug printer.
bool SAVsaved(int32_t written, const char* path);
// Removes what writes killed part-way left in the save sets' folders: the temporary files
// of processes that no longer run (see PLTfsRemoveLeftovers). Start-up and IFNameSet.
void SAVremoveLeftovers();

void IFNameSet(VmToken* t);
