#include "files/random.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <random>

TEST(Random, MersenneTwisterMatchesTheReference) {
    // Unseeded: the reference sequence of seed 5489.
    std::mt19937 ref;
    EXPECT_EQ(RNDmtNext(), 3499211612u);
    ref();
    for (int i = 0; i < 2000; i++) ASSERT_EQ(RNDmtNext(), ref()) << i;

    RNDmtSeed(12345);
    std::mt19937 ref2(12345);
    for (int i = 0; i < 1300; i++) ASSERT_EQ(RNDmtNext(), ref2()) << i;

    RNDmtSeed(7);
    std::mt19937 ref3(7);
    EXPECT_EQ(RNDmtRandom(0), 0u);  // still draws
    ref3();
    EXPECT_EQ(RNDmtRandom(1000), ref3() % 1000);
}

TEST(Random, CongruentialDrawsAndStateReplay) {
    RNDstate = 1;
    // One step: x = 1 * 1103515245 + 12345, tempered.
    uint32_t x = 1103515245u + 12345u;
    x ^= x >> 11;
    x ^= (x << 7) & 0x9D2C5680u;
    x ^= (x << 15) & 0xEFC60000u;
    x ^= x >> 18;
    EXPECT_EQ(RNDnext(100), (x >> 16) % 100);
    EXPECT_EQ(RNDstate, x);

    // n = 0 and n = 1 give 0 and still advance.
    uint32_t before = RNDstate;
    EXPECT_EQ(RNDnext(0), 0u);
    EXPECT_NE(RNDstate, before);
    before = RNDstate;
    EXPECT_EQ(RNDnext(1), 0u);
    EXPECT_NE(RNDstate, before);

    // 65536 uses one draw, 65537 two.
    uint32_t saved = RNDstate;
    RNDnext(65536);
    uint32_t afterOne = RNDstate;
    RNDstate = saved;
    RNDnext(65537);
    EXPECT_NE(RNDstate, afterOne);
    RNDstate = saved;
    RNDnext(7);
    RNDnext(7);
    uint32_t afterTwo = RNDstate;
    RNDstate = saved;
    uint32_t big = RNDnext(1000000);
    EXPECT_EQ(RNDstate, afterTwo);
    EXPECT_LT(big, 1000000u);

    // Putting a saved state back repeats the draws.
    RNDstate = saved;
    uint32_t a[5], b[5];
    for (auto& v : a) v = RNDnext(1000);
    RNDstate = saved;
    for (auto& v : b) v = RNDnext(1000);
    for (int i = 0; i < 5; i++) EXPECT_EQ(a[i], b[i]);
}

// The clock seed follows the platform clock, so a headless run seeds alike everywhere:
// year + month * day + ms + hour * weekday - second * minute.
TEST(Random, ClockSeedComesFromThePlatformClock) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    HLsetTimeMs(0);
    HLsetLocalTime(PLTsystemTime{2026, 12, 0, 19, 7, 30, 45, 0});  // a Saturday
    HLadvanceMs(250);
    EXPECT_EQ(RNDclockValue(), 2026u + 12u * 19u + 250u + 7u * 6u - 45u * 30u);
    PLTshutdown();
}
