// The effect-table slots: 32 numbered blocks of bytes that scripts fill (palettes, line
// tables, axis and burst maps, mesh grids, raster tables, data tables) and kernels read.
// A slot holds whatever was last allocated into it and records no kind, so every user
// checks the layout it expects against the slot's size before it reads a byte: a table
// left by another kind is never trusted.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kEffectTableCount = 32;
// The largest block a slot takes. A request above it fails like an allocation that
// found no memory (the 32-bit sizes of the original wrapped instead).
constexpr uint64_t kEffectTableMaxBytes = uint64_t{1} << 28;

struct EffectTableSlot {
    uint32_t size;   // bytes in the block; 0 when empty
    uint8_t* data;   // the block (zero-size blocks included); null when empty
};

// The one checked accessor: the slot of a number, or null outside 0-31.
EffectTableSlot* TBLslot(int32_t slot);

// Releases the slot's block, whatever its kind, then gives it a zero-filled block of
// the size. Returns the block; null when the size is negative, above the cap or no
// memory could be had, and the slot is then empty. A size of 0 still gives a block.
uint8_t* TBLalloc(int32_t slot, int64_t bytes);
// Releases the slot's block; an empty slot (or a number outside 0-31) stays as it is.
void TBLfree(int32_t slot);
void TBLreset();  // every slot empty

// Whether the slot holds a block (a zero-size one included).
bool TBLholds(int32_t slot);
// The slot's size in bytes; 0 for an empty slot or a number outside 0-31.
uint32_t TBLsize(int32_t slot);
// How many whole records of `unit` bytes the slot holds (size div unit; 0 when empty).
uint32_t TBLcount(int32_t slot, uint32_t unit);
// The layout checks. TBLat: the bytes [offset, offset + bytes) of the slot's block, or
// null when they do not lie inside it. TBLexact: the block when its size is exactly
// the given one (a table whose size follows from its own header), else null.
uint8_t* TBLat(int32_t slot, int64_t offset, int64_t bytes);
uint8_t* TBLexact(int32_t slot, int64_t bytes);

// Resolves the name in the category (archives and the alternate folder allowed), loads
// the whole file and returns its block, to be released with FILEfree; null when it
// cannot be found or loaded or holds no bytes. A text block gets a NUL after its bytes
// (*size does not count it), so that a parser always meets an end.
uint8_t* TBLloadResource(const char* name, const char* category, uint32_t* size, bool text);

// The frame of the load commands (slot, file name, variable): runs the loader and, when
// the variable number is 0 or more, stores the count it reports there, 0 when nothing
// could be loaded.
void TBLloadCommand(VmToken* t, void (*load)(int32_t slot, const char* name, int32_t* count));

// The release command under each kind's name (PalFree, LTblFree, RstExFree, PDiv16Free).
void TBLfreeCommand(VmToken* t);
