/*
 * Unpacks a stream whose control bytes each hold four 2-bit codes, taken from the low bits up:
 * literals, short matches and an escape to longer forms. The decoder checks the header, sets a
 * cursor and runs blocks until the output is full; two helpers check the room and move the cursor
 * for each copy. A failure ends the decoding but leaves the bytes already written.
 */
#include "files/fbx.h"
#include "base/checked.h"

#include <cstring>

namespace {

// outStart is the start of the whole output, not of a block, so a match may reach back into
// earlier blocks.
struct Cursor {
    const uint8_t* in;
    const uint8_t* inEnd;
    uint8_t* out;
    uint8_t* const outStart;
    uint8_t* const outEnd;
};

// The forward copy of a match: byte by byte in increasing order where source and
// destination overlap, so that a short distance repeats the last bytes.
inline void FBXcopyMatch(uint8_t* dst, const uint8_t* src, uint32_t length, uint32_t distance) {
    if (distance >= length) {
        std::memcpy(dst, src, length);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        // After the bytes A B, distance 2 and length 5 append A B A B A.
        for (uint32_t i = 0; i < length; i++) dst[i] = src[i];
    }
}

// Both ends are checked before either pointer moves, so a refused run writes nothing.
inline bool literals(Cursor& c, uint32_t n) {
    if ((size_t)(c.inEnd - c.in) < n || (size_t)(c.outEnd - c.out) < n) return false;
    std::memcpy(c.out, c.in, n);
    c.in += n;
    c.out += n;
    return true;
}

// Bits 5-15 of v hold the distance less one; callers take length bits from the low five. As a
// short match, v = 0x45 means distance 3, length 9.
inline bool match(Cursor& c, uint32_t v, uint32_t length) {
    const uint32_t distance = ((v >> 5) & 0x7FF) + 1;
    if ((size_t)(c.out - c.outStart) < distance || (size_t)(c.outEnd - c.out) < length) return false;
    FBXcopyMatch(c.out, c.out - distance, length, distance);
    c.out += length;
    return true;
}

// One block: up to and including its second end code in a row. False on a broken stream.
bool FBXdecodeBlock(Cursor& c) {
    int ends = 0;
    for (;;) {
        if (c.in >= c.inEnd) return false;
        uint32_t control = *c.in++;
        for (int code = 0; code < 4; code++, control >>= 2) {
            switch (control & 3) {
                case 0:
                    if (!literals(c, 1)) return false;
                    ends = 0;
                    break;
                case 1:
                    if (c.in >= c.inEnd) return false;
                    if (!literals(c, (uint32_t)*c.in++ + 2)) return false;
                    ends = 0;
                    break;
                case 2: {
                    if (c.inEnd - c.in < 2) return false;
                    const uint32_t v = (uint32_t)c.in[0] << 8 | c.in[1];
                    c.in += 2;
                    if (!match(c, v, (v & 0x1F) + 4)) return false;
                    ends = 0;
                    break;
                }
                default: {
                    if (c.in >= c.inEnd) return false;
                    const uint32_t b = *c.in++;
                    switch (b >> 6) {
                        case 0: {
                            if (c.in >= c.inEnd) return false;
                            // Goes on where the one-byte count stops at 257: 258 to 16,641
                            // literals.
                            const uint32_t n = (b & 0x3F) * 256 + *c.in++ + 258;
                            if (!literals(c, n)) return false;
                            ends = 0;
                            break;
                        }
                        case 1: {
                            if (c.inEnd - c.in < 2) return false;
                            const uint32_t v = (uint32_t)c.in[0] << 8 | c.in[1];
                            c.in += 2;
                            // 36 to 2,083 bytes, following the short match's 4 to 35.
                            if (!match(c, v, (b & 0x3F) * 32 + (v & 0x1F) + 36)) return false;
                            ends = 0;
                            break;
                        }
                        case 2:
                            // Gives no output and leaves the count of end codes as it is.
                            break;
                        default: {
                            const uint32_t pad = b & 0x3F;
                            if ((uint32_t)(c.inEnd - c.in) < pad) return false;
                            c.in += pad;
                            // The bytes 03 C0 03 C0 close a block: each control byte starts with
                            // an escape, and each C0 is an end code with no padding.
                            if (++ends == 2) return true;
                            code = 4;  // the rest of this control byte is dropped
                            break;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

static bool hasMagic(const uint8_t* data, uint32_t length) {
    return data && length >= FBX_HEADER_SIZE && data[0] == 'F' && data[1] == 'B' && data[2] == 'X' && data[3] == 0x01;
}

uint32_t FBXgetSize(const uint8_t* data, uint32_t length) { return hasMagic(data, length) ? RDu32(data + 12) : 0; }

// 8,332 bytes from 13 is 640.9 a byte, rounded up to 641; the added term is one more such group as
// margin.
uint64_t FBXmaxOutput(uint32_t length) {
    // Best case per control byte: four long matches of 2,083 bytes from 13 stored bytes.
    return (uint64_t)length * 641u + 2083u * 4u;
}

int32_t FBXdecode(uint8_t* dst, uint32_t dstCapacity, const uint8_t* src, uint32_t srcLength, uint32_t* produced) {
    if (produced) *produced = 0;
    if (!hasMagic(src, srcLength)) return 0;
    const uint32_t total = RDu32(src + 12);
    // Empty content succeeds even with a null dst.
    if (total == 0) return 1;
    if (total > dstCapacity || !dst) return 0;
    Cursor c{src + FBX_HEADER_SIZE, src + srcLength, dst, dst, dst + total};
    int32_t ok = 1;
    // Each block consumes input or fails, so blocks without output cannot loop for ever. The last
    // block still needs its two end codes, even when the output is already full.
    while (c.out < c.outEnd) {
        if (!FBXdecodeBlock(c)) {
            ok = 0;
            break;
        }
    }
    if (produced) *produced = (uint32_t)(c.out - dst);
    return ok;
}
