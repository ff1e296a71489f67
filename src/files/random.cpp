/*
 * Keeps two independent generators in global state: the single word RNDstate, and a 624-word
 * MT19937 table whose outputs are made a block at a time. Equal seeds and equal calls give equal
 * sequences. mtIndex steers the second one: it says whether RNDmtNext must seed, regenerate or
 * just read.
 */
#include "files/random.h"
#include "platform/platform.h"


uint32_t RNDstate;

namespace {
constexpr int kMtWords = 624;
uint32_t mtState[kMtWords];
uint32_t mtOut[kMtWords];  // the tempered outputs of the last regeneration
int mtIndex = kMtWords + 1;  // 625: never seeded

inline uint32_t temper(uint32_t x) {
    x ^= x >> 11;
    x ^= (x << 7) & 0x9D2C5680u;
    x ^= (x << 15) & 0xEFC60000u;
    x ^= x >> 18;
    return x;
}

uint32_t lcgStep() {
    RNDstate = temper(RNDstate * 1103515245u + 12345u);
    return RNDstate;
}

void mtRegenerate() {
    for (int i = 0; i < kMtWords; i++) {
        uint32_t y = (mtState[i] & 0x80000000u) | (mtState[(i + 1) % kMtWords] & 0x7FFFFFFFu);
        // Works in place: from i = 227 on, (i + 397) % 624 wraps to words already renewed in this
        // pass, as the recurrence requires.
        mtState[i] = mtState[(i + 397) % kMtWords] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    }
    for (int i = 0; i < kMtWords; i++) mtOut[i] = temper(mtState[i]);
    mtIndex = 0;
}
}  // namespace

uint32_t RNDclockValue() {
    // The clock of the platform layer, so that a headless run seeds the same way on every machine.
    PLTsystemTime utc{};
    PLTutcTime(&utc);
    uint32_t year = utc.wYear, month = utc.wMonth, day = utc.wDay;
    uint32_t hour = utc.wHour, minute = utc.wMinute, second = utc.wSecond;
    uint32_t weekday = utc.wDayOfWeek;
    return year + month * day + PLTnowMs() + hour * weekday - second * minute;
}

void RNDseedTime() { RNDstate = RNDclockValue(); }

uint32_t RNDnext(uint32_t n) {
    uint32_t x = lcgStep();
    if (n == 0) return 0;
    // A small n takes one step and its high 16 bits; above 65536 a second step supplies the low
    // half. The size of n therefore changes how far the sequence advances.
    if (n <= 65536) return (x >> 16) % n;
    uint32_t y = lcgStep();
    return ((x & 0xFFFF0000u) + (y >> 16)) % n;
}

void RNDmtInit(uint32_t seed) {
    mtState[0] = seed;
    for (int i = 1; i < kMtWords; i++)
        mtState[i] = 1812433253u * (mtState[i - 1] ^ (mtState[i - 1] >> 30)) + (uint32_t)i;
    // Marks the block as used up, so the next draw regenerates before reading.
    mtIndex = kMtWords;
}

uint32_t RNDmtNext() {
    if (mtIndex >= kMtWords) {
        if (mtIndex > kMtWords) RNDmtInit(5489u);
        mtRegenerate();
    }
    return mtOut[mtIndex++];
}

void RNDmtSeed(uint32_t seed) { RNDmtInit(seed); }
void RNDmtSeedTime() { RNDmtSeed(RNDclockValue()); }

uint32_t RNDmtRandom(uint32_t n) {
    uint32_t v = RNDmtNext();
    return n ? v % n : 0;
}

void RNDreset() {
    RNDstate = 0;
    mtIndex = kMtWords + 1;
}
