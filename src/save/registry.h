// The commands of the registry of the game's files (files/registry): registering, and
// the small database that scripts query with an eight-field filter. Beside them, the
// lists of surfaces and cells a snapshot keeps.
#pragma once
#include <cstdint>

#include "files/registry.h"

struct VmToken;

constexpr int32_t kSnapshotCells = 80;
extern uint32_t SnapshotCellList[kSnapshotCells];  // cell + 1, 0 = free

void PAGEresetRegistry();

void IFileSet(VmToken* t);
void IFileNum(VmToken* t);
void IFileVal(VmToken* t);
void IFileStr(VmToken* t);
void IFileReset(VmToken* t);
void ISurfSet(VmToken* t);
void ISurfReset(VmToken* t);
void IChrSet(VmToken* t);
void IChrReset(VmToken* t);
