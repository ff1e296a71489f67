// The file layer's one door: whole-file loads and saves, the resource resolver.
// Names are engine paths (code page 932, backslashes) relative to the game folder.
#pragma once
#include <cstdint>

extern int32_t FileError;  // the file layer's last error (0 ok, 1, 16, 32, 33, 34, 48, 49, 240-243)

// A new zero-filled block holding the file or archive entry (or the part at offset of
// length bytes, 0 = to the end); *size receives the count delivered. Null on failure.
uint8_t* FILEload(const char* name, uint32_t* size, uint32_t offset, uint32_t length);
void FILEfree(void* block);
// The last-write time of the file (of the archive for an entry), as a 64-bit count. 1 / 0.
int32_t FILEgetTime(uint64_t* lastWrite, const char* name);
// Turns a bare resource name into a path through the category table; nonzero when found.
int32_t FILEresolve(char* out, int32_t outLength, uint32_t* flags, const char* name, const char* category,
                    uint32_t request);
