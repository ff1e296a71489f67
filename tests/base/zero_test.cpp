#include "base/zero.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {
// A table in the same kind of storage as the engine's, with guard bytes on both sides
// that must survive.
struct Guarded {
    uint8_t before[8];
    uint8_t table[3 * 1024 * 1024 + 123];
    uint8_t after[8];
};
Guarded g_big;
}  // namespace

TEST(Zero, ClearsExactlyTheTableAtAnyAlignmentAndSize) {
    // (offset into the table, bytes): unaligned heads and tails, a table below the
    // remapping size, and a whole large one.
    const struct {
        size_t offset, bytes;
    } cases[] = {{0, sizeof g_big.table}, {1, sizeof g_big.table - 1}, {4093, 70001}, {17, 3000}, {0, 0}};
    for (const auto& c : cases) {
        std::memset(&g_big, 0xA5, sizeof g_big);
        MEMzero(g_big.table + c.offset, c.bytes);
        size_t wrong = 0;
        for (size_t i = 0; i < sizeof g_big.table; i++) {
            const bool inside = i >= c.offset && i < c.offset + c.bytes;
            if (g_big.table[i] != (inside ? 0 : 0xA5)) wrong++;
        }
        EXPECT_EQ(wrong, 0u) << "offset " << c.offset << ", " << c.bytes << " bytes";
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(g_big.before[i], 0xA5);
            EXPECT_EQ(g_big.after[i], 0xA5);
        }
        // The cleared pages are ordinary memory again.
        if (c.bytes) {
            g_big.table[c.offset + c.bytes / 2] = 7;
            EXPECT_EQ(g_big.table[c.offset + c.bytes / 2], 7);
        }
    }
}
