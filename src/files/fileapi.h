// The file layer's one door: whole-file loads and saves, the resource resolver.
// Names are engine paths (code page 932, backslashes) relative to the game folder.
#pragma once
#include <cstdint>

extern int32_t FileError;  // the file layer's last error (0 ok, 1, 16, 32, 33, 34, 48, 49, 240-243)

// A new zero-filled block holding the file or archive entry (or the part at offset of
// length bytes, 0 = to the end); *size receives the count delivered. Null on failure.
uint8_t* FILEload(const char* name, uint32_t* size, uint32_t offset, uint32_t length);
// FILEload of the whole content, refused before anything is read (null, FileError 34)
// when the content is larger than limit bytes: for an ".FBX" name, its stored or its
// unpacked size. A loader's bound on what it can use, so a huge file costs no memory.
uint8_t* FILEloadAtMost(const char* name, uint32_t* size, uint64_t limit);
void FILEfree(void* block);
// The last-write time of the file (of the archive for an entry), as a 64-bit count. 1 / 0.
int32_t FILEgetTime(uint64_t* lastWrite, const char* name);
// Turns a bare resource name into a path through the category table; nonzero when found.
int32_t FILEresolve(char* out, int32_t outLength, uint32_t* flags, const char* name, const char* category,
                    uint32_t request);

// The same as FILEload into the caller's buffer of capacity bytes, which must hold what
// is delivered (for an ".FBX" name the whole unpacked content); nothing is written past
// it. 1 / 0, with FileError; on failure *size is left as it was.
int32_t FILEread(const char* name, void* buffer, uint32_t capacity, uint32_t* size, uint32_t offset,
                 uint32_t length);
// Creates or replaces the file (disk only) with size bytes; the old file survives a
// failed write. 1 / 0, with FileError 48 (creating) or 49 (writing).
int32_t FILEsave(const char* name, const void* data, uint32_t size);
// The system's reason for the failure of the last FILEsave ("" after a success).
const char* FILEsaveReason();
// Deletes a file of the game folder (disk only); names that leave it are refused. 1 / 0.
int32_t FILEdelete(const char* name);

// Resizes a heap block of FILEload's heap. MEM_INPLACE: only in place (here: shrinking),
// else null and the block unchanged. Otherwise a new block (MEM_ZEROFILL: zeroed) with
// the first min(oldSize, newSize) bytes, the old one released; on failure null and the
// old block kept. A null block makes it a plain allocation; zero bytes is no failure.
enum : uint32_t { MEM_ZEROFILL = 0x08, MEM_INPLACE = 0x10 };
void* MEMrealloc(void* heap, uint32_t flags, void* block, uint32_t oldSize, uint32_t newSize);
