// The FBX decompressor: a 16-byte header ("FBX" 0x01, the inner type, the unpacked size)
// followed by blocks of 2-bit coded literals, runs and back-references.
#pragma once
#include <cstdint>

constexpr uint32_t FBX_HEADER_SIZE = 16;
// Upper bound of an unpacked content this engine accepts (a bound added against
// headers that claim gigabytes).
constexpr uint32_t FBX_MAX_UNPACKED = 256u << 20;

// The header's unpacked size when the magic is right, else 0.
uint32_t FBXgetSize(const uint8_t* data, uint32_t length);
// The largest output a stream of that stored length can produce (every code's best ratio).
uint64_t FBXmaxOutput(uint32_t length);
// Decodes the whole stream into dst, which holds dstCapacity bytes. 1 when exactly the
// unpacked size was produced; 0 on a wrong magic (nothing written), an unpacked size
// larger than dst, a stream that ends early, a match reaching before the start or a code
// that would write past the unpacked size. *produced: the bytes written.
int32_t FBXdecode(uint8_t* dst, uint32_t dstCapacity, const uint8_t* src, uint32_t srcLength, uint32_t* produced);
