// Word tables, used as palettes: n entries of 32 bits (0xAARRGGBB as colours) in an
// effect-table slot, allocated, loaded from a raw file of the folder "Graph", changed
// entry by entry or through an index mask, and read back into script variables.
#pragma once
#include <cstdint>

struct VmToken;

// A zero-filled table of n entries; null (slot empty) for a negative n or no memory.
uint32_t* TBLallocWords(int32_t slot, int32_t n);
// Loads the file's bytes as entries (trailing bytes past a multiple of 4 ignored). Null
// when the file cannot be had or is empty, the slot then unchanged; *count gets the
// number of entries on success.
uint32_t* TBLloadFile(int32_t slot, const char* name, int32_t* count);
// Mode 1 blends toward the colour by amount / 255, 2 adds and 3 subtracts colour *
// amount / 255, each on R, G and B with the alpha byte cleared; any other mode stores
// the colour whole. An index outside the table changes nothing.
void TBLpalSetEntry(int32_t slot, int32_t index, uint32_t colour, int32_t mode, int32_t amount);
// The same change on every entry i with ((i AND andMask) OR orValue) = equalValue.
void TBLpalSetMasked(int32_t slot, uint32_t andMask, uint32_t orValue, uint32_t equalValue, uint32_t colour,
                     int32_t mode, int32_t amount);
// The change of one entry value, as the two functions above apply it.
uint32_t TBLpalMix(uint32_t entry, uint32_t colour, int32_t mode, int32_t amount);

void PalAlloc(VmToken* t);
void PalLoad(VmToken* t);
void PalGet(VmToken* t);
void PalSet(VmToken* t);
void PalSetGroup(VmToken* t);
