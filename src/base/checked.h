// Arithmetic that never traps and conversions that behave as the x86 code the
// game's data was made with. Script values and data-driven numbers go through here.
#pragma once
#include <cstdint>
#include <cmath>
#include <bit>

static_assert(std::endian::native == std::endian::little, "the engine's file formats assume a little-endian host");

// Wrapping 32-bit arithmetic (two's complement, no undefined overflow).
inline int32_t WRAPadd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t WRAPsub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t WRAPmul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
inline int32_t WRAPneg(int32_t a) { return (int32_t)(0u - (uint32_t)a); }

// Signed division and remainder that never trap: x / 0 gives 0, x % 0 gives 0,
// INT_MIN / -1 wraps to INT_MIN and INT_MIN % -1 is 0.
inline int32_t SAFEdiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return WRAPneg(a);
    return a / b;
}
inline int32_t SAFEmod(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}
inline uint32_t SAFEudiv(uint32_t a, uint32_t b) { return b ? a / b : 0; }
inline uint32_t SAFEumod(uint32_t a, uint32_t b) { return b ? a % b : 0; }

// Float to int32 as the x86 conversion instructions do: truncation toward zero,
// and 0x80000000 (the "integer indefinite") for NaN and anything out of range.
inline int32_t F2Itrunc(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return (int32_t)v;
}
// Same, rounding to nearest even as the FPU's default mode (fistp).
inline int32_t F2Iround(double v) {
    if (!(v > -2147483648.5 && v < 2147483647.5)) return INT32_MIN;
    return (int32_t)std::nearbyint(v);
}

// Little-endian reads and writes from byte buffers (no alignment assumed).
inline uint32_t RDu32(const void* p) { uint32_t v; __builtin_memcpy(&v, p, 4); return v; }
inline uint16_t RDu16(const void* p) { uint16_t v; __builtin_memcpy(&v, p, 2); return v; }
inline int32_t RDi32(const void* p) { return (int32_t)RDu32(p); }
inline void WRu32(void* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }
inline void WRu16(void* p, uint16_t v) { __builtin_memcpy(p, &v, 2); }

// Bounded text copy: at most cap-1 bytes, always terminated (cap > 0).
// Cuts at a character boundary of code page 932 text.
#include <cstddef>
size_t STRcopy(char* dst, size_t cap, const char* src);
// The same, skipped when dst already holds src: names set again and again stay cheap.
void STRassign(char* dst, size_t cap, const char* src);
