// The engine's two pseudo-random generators: a linear congruential generator whose
// states pass through the Mersenne Twister's tempering (%Random and most engine uses),
// and the reference MT19937 (%Random2).
#pragma once
#include <cstdint>

extern uint32_t RNDstate;  // the first generator's whole state; 0 until seeded

uint32_t RNDclockValue();  // the seed both generators take from the clock
void RNDseedTime();
uint32_t RNDnext(uint32_t n);  // 0 ... n-1; 0 for n = 0; advances the state either way

void RNDmtInit(uint32_t seed);
uint32_t RNDmtNext();
void RNDmtSeed(uint32_t seed);
void RNDmtSeedTime();
uint32_t RNDmtRandom(uint32_t n);  // RNDmtNext() mod n; 0 for n = 0

void RNDreset();  // both generators back to their unseeded start
