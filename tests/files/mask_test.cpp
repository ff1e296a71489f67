#include <gtest/gtest.h>
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/mask.h"
#include "fixtures.h"

#include <cstdlib>
#include <cstring>
#include <random>

namespace {
Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = (uint8_t)rng();
    return b;
}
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
    MASKsetMode1(1);
    MASKsetWord1((uintptr_t) "key");
    const MaskSettings& k = MASKsettings();
    uint32_t w = k.start;
    for (char ch : std::string("key")) w = (uint32_t)ch - ((uint32_t)ch + k.mul) * w + k.add;
    EXPECT_EQ(MASKword1(), w);
    // Only the first 12 characters count.
    MASKsetWord1((uintptr_t) "abcdefghijklX");
    const uint32_t a = MASKword1();
    MASKsetWord1((uintptr_t) "abcdefghijklY");
    EXPECT_EQ(MASKword1(), a);
    MASKsetMode1(7);  // not a mode: kept
    MASKsetWord1((uintptr_t) "key");
    EXPECT_EQ(MASKword1(), w);
}

TEST(Mask, SettingsComeFromTheEnvironmentWithShiftsChecked) {
    setenv("KESTREL_MASK_WORD1", "0x10", 1);
    setenv("KESTREL_MASK_SHIFTR", "3", 1);
    setenv("KESTREL_MASK_SHIFTL", "32", 1);  // out of range: the default stays
    setenv("KESTREL_MASK_STEP", "junk", 1);
    MASKreloadSettings();
    const MaskSettings s = MASKsettings();
    unsetenv("KESTREL_MASK_WORD1");
    unsetenv("KESTREL_MASK_SHIFTR");
    unsetenv("KESTREL_MASK_SHIFTL");
    unsetenv("KESTREL_MASK_STEP");
    MASKreloadSettings();
    const MaskSettings d = MASKsettings();
    EXPECT_EQ(s.word1, 0x10u);
    EXPECT_EQ(s.shiftR, 3u);
    EXPECT_EQ(s.shiftL, d.shiftL);
    EXPECT_EQ(s.step, d.step);
    EXPECT_LT(d.shiftR, 32u);
    EXPECT_LT(d.shiftL, 32u);
}
