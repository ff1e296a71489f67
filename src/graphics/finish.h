// The per-pixel finish every general and extended kernel applies to a source pixel
// over its destination pixel: colour key, tone, then one of four blends weighted by a
// constant opacity or by the source pixel's alpha byte. Prepared once per kernel call;
// the row forms, masked or not, run on SSE2 or AVX2 where the processor has them,
// bit-exact with the scalar reference.
#pragma once
#include <cstdint>

// Variant bits: 32 variants = key x source alpha x 4 blends x tone.
constexpr uint32_t kFinKey = 1;
constexpr uint32_t kFinSrcAlpha = 2;
constexpr uint32_t kFinBlendShift = 2;  // bits 2-3: 0 plain, 1 alpha, 2 add, 3 subtract
constexpr uint32_t kFinTone = 16;
constexpr uint32_t kFinVariants = 32;

struct BLTfinish {
    uint32_t variant;
    uint32_t key;      // whole 32-bit pixel compared
    int32_t o;         // opacity, 0-255
    int32_t kt;        // tone multiplier for B, G, R: (tone + 1) / 2
    int16_t add[4];    // tone addend B, G, R, A
    // The same addends as two byte sets, for saturating byte arithmetic: clamp(x + add)
    // of a byte x is x plus addPos, saturated, less addNeg, saturated.
    uint8_t addPos[4], addNeg[4];
};

// drawFlags bit 1: set = constant opacity, clear = source alpha. toneAdd may be null
// (no addend); only the low 16 bits of each word count, as signed values.
void BLTfinishPrepare(BLTfinish* f, uint32_t drawFlags, int32_t opacity, int32_t tone, int32_t blendMode,
                      const int32_t* toneAdd, uint32_t colourKey);

// Scalar reference for one pixel: the new destination pixel.
uint32_t BLTfinishPixel(const BLTfinish& f, uint32_t s, uint32_t d);

// n pixels of src over dst; src and dst must not overlap unless they are equal.
void BLTfinishRow(const BLTfinish& f, uint32_t* dst, const uint32_t* src, int32_t n);

// The finish of the mask kernels: mask[i] (0-255) scales the factor of pixel i in every
// blend and for both alpha sources; blend 0 mixes like blend 1 at opacity 255, so a mask
// value of 255 gives a factor of 254, never a plain copy. A factor of 0 leaves the pixel.
void BLTfinishRowMask(const BLTfinish& f, uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t n);

// Instruction-set level of the row form: chosen once at start-up, settable by tests.
constexpr int32_t kSimdScalar = 0;
constexpr int32_t kSimdSSE2 = 1;
constexpr int32_t kSimdAVX2 = 2;
int32_t BLTcpuLevel();                  // best level this processor runs
int32_t BLTsetSimdLevel(int32_t level); // clamped to BLTcpuLevel; returns the level set
int32_t BLTsimdLevel();
