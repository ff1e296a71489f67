#include <gtest/gtest.h>
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/mask.h"
#include "fixtures.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace {
Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = (uint8_t)rng();
    return b;
}
// Scrambler settings from the environment for one scope; the defaults come back after.
struct MaskEnv {
    std::vector<const char*> names;
    MaskEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const auto& [name, value] : vars) {
            setenv(name, value, 1);
            names.push_back(name);
        }
        MASKreloadSettings();
    }
    ~MaskEnv() {
        for (const char* name : names) unsetenv(name);
        MASKreloadSettings();
    }
};
void keys(uint32_t w1, uint32_t w2) {
    MASKsetMode1(0);
    MASKsetMode2(0);
    MASKsetWord1(w1);
    MASKsetWord2(w2);
}
}  // namespace

TEST(Mask, RoundTripsForEverySmallSizeAndALargeBlock) {
    for (size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1 << 20}) {
        keys(0xCAFEF00Du, (uint32_t)n * 31);
        const Bytes plain = randomBytes(n, (unsigned)n);
        Bytes buf = plain;
        buf.resize(MASKscrambledSize((uint32_t)n), 0);
        uint32_t size = (uint32_t)n;
        ASSERT_EQ(MASKapply(buf.data(), &size, 0), 1);
        EXPECT_EQ(size, ((n + 3) & ~size_t(3)) + 8) << n;
        if (n >= 4) {
            EXPECT_NE(Bytes(buf.begin(), buf.begin() + (long)n), plain) << n;
        }
        Bytes wrong = buf;
        MASKsetWord2(0x1111);  // key word 2 is never checked
        uint32_t m = size;
        ASSERT_EQ(MASKremove(buf.data(), &m, 0), 1) << n;
        EXPECT_EQ(m, n);
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + (long)n), plain);
        MASKsetWord1(0xCAFEF00Eu);
        m = size;
        EXPECT_EQ(MASKremove(wrong.data(), &m, 0), 0) << n;
        EXPECT_EQ(m, size);
    }
}

TEST(Mask, TrailerAndPropagation) {
    keys(77, 0xABCD);
    Bytes buf(16 + 8, 0);
    for (int i = 0; i < 16; i++) buf[i] = (uint8_t)i;
    uint32_t size = 16;
    ASSERT_EQ(MASKapply(buf.data(), &size, 0), 1);
    // Unscrambled by hand, the trailer holds the size and key word 2.
    Bytes copy = buf;
    uint32_t m = size;
    ASSERT_EQ(MASKremove(copy.data(), &m, 0), 1);
    EXPECT_EQ(RDu32(&copy[16]), 16u);
    EXPECT_EQ(RDu32(&copy[20]), 0xABCDu);
    // A change in word 2 spoils the words before it, not those after it.
    Bytes tampered = buf;
    tampered[9] ^= 0x40;
    m = size;
    ASSERT_EQ(MASKremove(tampered.data(), &m, 0), 1);
    EXPECT_EQ(Bytes(tampered.begin() + 12, tampered.begin() + 16), Bytes(copy.begin() + 12, copy.begin() + 16));
    EXPECT_NE(Bytes(tampered.begin() + 8, tampered.begin() + 12), Bytes(copy.begin() + 8, copy.begin() + 12));
    EXPECT_NE(Bytes(tampered.begin(), tampered.begin() + 4), Bytes(copy.begin(), copy.begin() + 4));
    // Too short to hold a trailer: refused, nothing touched.
    Bytes tiny = {1, 2, 3, 4, 5, 6, 7};
    m = 7;
    EXPECT_EQ(MASKremove(tiny.data(), &m, 0), 0);
    EXPECT_EQ(tiny, (Bytes{1, 2, 3, 4, 5, 6, 7}));
    uint32_t huge = 0xFFFFFFFFu;
    EXPECT_EQ(MASKapply(tiny.data(), &huge, 0), 0);
    // Growing needs somewhere to put the block's new address: refused, nothing changed.
    uint32_t g = 4;
    Bytes four = {9, 9, 9, 9};
    EXPECT_EQ(MASKapply(four.data(), &g, 1), 0);
    EXPECT_EQ(g, 4u);
    EXPECT_EQ(four, (Bytes{9, 9, 9, 9}));
}

TEST(Mask, GrowModeReallocatesTheBlockAndRoundTrips) {
    keys(0x12345678u, 0x9ABCDEF0u);
    for (uint32_t n : {0u, 5u, 8u, 1000u}) {
        SCOPED_TRACE(n);
        const Bytes plain = randomBytes(n, n + 1);
        uint8_t* block = (uint8_t*)MEMrealloc(nullptr, 0, nullptr, 0, n);
        ASSERT_NE(block, nullptr);
        if (n) std::memcpy(block, plain.data(), n);
        uint32_t size = n;
        void* moved = nullptr;
        ASSERT_EQ(MASKapply(block, &size, 1, &moved), 1);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(size, MASKscrambledSize(n));
        // The same as scrambling the content padded with zeros in a buffer of that size.
        Bytes padded = plain;
        padded.resize(size, 0);
        uint32_t m = n;
        ASSERT_EQ(MASKapply(padded.data(), &m, 0), 1);
        EXPECT_EQ(Bytes((uint8_t*)moved, (uint8_t*)moved + size), padded);
        ASSERT_EQ(MASKremove(moved, &size, 0), 1);
        EXPECT_EQ(size, n);
        EXPECT_EQ(Bytes((uint8_t*)moved, (uint8_t*)moved + n), plain);
        FILEfree(moved);
    }
    // A size whose scrambled form does not fit: refused, the old block kept as it was.
    uint8_t* block = (uint8_t*)MEMrealloc(nullptr, 0, nullptr, 0, 4);
    std::memcpy(block, "abcd", 4);
    uint32_t huge = 0xFFFFFFF8u;
    void* moved = nullptr;
    EXPECT_EQ(MASKapply(block, &huge, 1, &moved), 0);
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(huge, 0xFFFFFFF8u);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    FILEfree(block);
}

TEST(Mask, KeyWordModes) {
    MASKsetMode1(0);
    MASKsetWord1(42);
    EXPECT_EQ(MASKword1(), 42u);
    MASKsetMode1(-1);  // keeps the mode
    MASKsetWord1(43);
    EXPECT_EQ(MASKword1(), 43u);
    // From a text, with start value 5, M 3 and A 7: w := c - (c + M) * w + A.
    const MaskEnv env{{"KESTREL_MASK_START", "5"}, {"KESTREL_MASK_MUL", "3"}, {"KESTREL_MASK_ADD", "7"}};
    MASKsetMode1(1);
    // 'k' 107: 107 - 110 * 5 + 7 = -436; 'e' 101: 101 + 104 * 436 + 7 = 45452;
    // 'y' 121: 121 - 124 * 45452 + 7 = -5635920 = 0xFFAA00B0.
    MASKsetWord1((uintptr_t) "key");
    EXPECT_EQ(MASKword1(), 0xFFAA00B0u);
    // A byte above 0x7F counts as negative: 0xE9 is -23: -23 + 20 * 5 + 7 = 84; then
    // 'a' 97: 97 - 100 * 84 + 7 = -8296 = 0xFFFFDF98.
    MASKsetWord1((uintptr_t) "\xE9" "a");
    EXPECT_EQ(MASKword1(), 0xFFFFDF98u);
    // Only the first 12 characters count.
    MASKsetWord1((uintptr_t) "abcdefghijklX");
    const uint32_t a = MASKword1();
    MASKsetWord1((uintptr_t) "abcdefghijklY");
    EXPECT_EQ(MASKword1(), a);
    MASKsetWord1((uintptr_t) "abcdefghijkl");
    EXPECT_EQ(MASKword1(), a);
    MASKsetMode1(7);  // not a mode: kept
    MASKsetWord1((uintptr_t) "key");
    EXPECT_EQ(MASKword1(), 0xFFAA00B0u);
}

TEST(Mask, ScramblesAWorkedExampleExactly) {
    // Nothing to scramble: the trailer alone, 0 then key word 2, transformed from the
    // last word down with key word 1 = 1, key word 2 = 2, R 1, L 2, D 3:
    //   s = 1, k = 4 + 1 = 5; word 4 (x = 2): (1 ^ 2) + 5 = 8;
    //   s = ((1 - 2) >> 1) ^ ((1 + 5) << 2) = 0x7FFFFFFF ^ 24 = 0x7FFFFFE7, k = 5 - 3 = 2;
    //   word 0 (x = 0): 0x7FFFFFE7 + 2 = 0x7FFFFFE9.
    const MaskEnv env{{"KESTREL_MASK_SHIFTR", "1"}, {"KESTREL_MASK_SHIFTL", "2"}, {"KESTREL_MASK_STEP", "3"}};
    keys(1, 2);
    Bytes buf(8, 0xEE);
    uint32_t size = 0;
    ASSERT_EQ(MASKapply(buf.data(), &size, 0), 1);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(RDu32(&buf[0]), 0x7FFFFFE9u);
    EXPECT_EQ(RDu32(&buf[4]), 8u);
    ASSERT_EQ(MASKremove(buf.data(), &size, 0), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(RDu32(&buf[4]), 2u);
}

TEST(Mask, SettingsComeFromTheEnvironmentWithShiftsChecked) {
    MaskSettings s;
    {
        // A shift of 32 is out of range and junk is no number: their defaults stay.
        const MaskEnv env{{"KESTREL_MASK_WORD1", "0x10"},
                          {"KESTREL_MASK_SHIFTR", "3"},
                          {"KESTREL_MASK_SHIFTL", "32"},
                          {"KESTREL_MASK_STEP", "junk"}};
        s = MASKsettings();
    }
    const MaskSettings d = MASKsettings();
    EXPECT_EQ(s.word1, 0x10u);
    EXPECT_EQ(s.shiftR, 3u);
    EXPECT_EQ(s.shiftL, d.shiftL);
    EXPECT_EQ(s.step, d.step);
    EXPECT_LT(d.shiftR, 32u);
    EXPECT_LT(d.shiftL, 32u);
}

// KESTREL_WRITE_SEEDS=<fuzz/corpus> writes the scrambler target's seeds: a key byte (0,
// the built-in key word) before blocks the scrambler made, of sizes about its word and
// trailer boundaries, and one under another key word.
TEST(MaskSeeds, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("KESTREL_WRITE_SEEDS");
    if (!dir || !*dir) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    const std::string d = std::string(dir) + "/maskremove";
    auto seed = [&](const std::string& name, uint8_t key, uint32_t n) {
        MASKreset();
        MASKsetWord1(key ? key * 0x01010101u : MASKsettings().word1);
        std::vector<uint8_t> b(MASKscrambledSize(n) + 1, 0);
        b[0] = key;
        for (uint32_t i = 0; i < n; i++) b[1 + i] = (uint8_t)(i * 37 + 11);
        uint32_t size = n;
        ASSERT_EQ(MASKapply(b.data() + 1, &size, 0), 1);
        FIXwrite(d, name, b);
    };
    for (uint32_t n : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 64u}) seed("size" + std::to_string(n), 0, n);
    seed("key5a", 0x5A, 21);
}
