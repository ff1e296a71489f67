// Floats as the 32-bit words that variables, registers and table records hold them in,
// and back.
#pragma once
#include <bit>
#include <cstdint>

inline int32_t floatBits(float f) { return std::bit_cast<int32_t>(f); }
inline float asFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
