// Axis maps and burst maps, two effect tables computed rather than loaded.
// An axis map gives each pixel of a w x h area two signed 16-bit indexes from its place
// relative to the centre (polar: radius and angle; tunnel: angle and depth; polar
// inverse: a cartesian offset per radius and angle step), followed by two small tables
// A and B of 16-bit pairs that the fill modes of AxisMapCtrl write. Block layout, words:
// 0 w | h << 16, 1 countA | countB << 16, 2-4 the word offsets of the map, A and B,
// then the map (pixel (x, y) at 5 + y * w + x, low half index 1), A, B.
// A burst map holds, for 2^a speeds, 2^b angles and 2^c time steps, 8-byte entries
// {0, 0, 0, alpha, x16, y16}: the offset and fading alpha of a particle thrown out from
// a centre; the displacement kernel reads it.
#pragma once
#include <cstdint>

struct VmToken;

// The axis map in a slot, after its layout check: counts from the header, none
// negative, and the slot's size exactly what they give.
struct AxisMapView {
    int32_t w, h, countA, countB;
    uint32_t* map;
    uint32_t* tableA;
    uint32_t* tableB;
};
bool TBLaxisMap(int32_t slot, AxisMapView* out);

// Each builds the map in the slot (w, h, countA, countB taken as signed 16-bit) and
// returns the block; null, with the slot empty, for a negative count or no memory.
uint32_t* TBLbuildPolarMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB);
uint32_t* TBLbuildPolarInverseMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB);
uint32_t* TBLbuildTunnelMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB);
// Fill mode 256 + 16 * fill + half (fill 0 constant, 1 ramp, 2 sine, 3 damped sine;
// half 0/1 the low/high halves of table A, 2/3 of table B). False when the mode names
// no fill or the slot holds no axis map.
bool TBLfillAxisTable(int32_t slot, int32_t mode, int32_t a, int32_t b, int32_t c, int32_t d);

// The largest a + b + c of a burst map: 2^25 entries of 8 bytes fill the slot cap.
constexpr int32_t kBurstMaxExponent = 25;
// Builds the burst map (offsets scaled down by d); returns 1. Negative exponents or a
// sum above the cap leave the slot empty.
int32_t TBLbuildBurstMap(int32_t slot, int32_t a, int32_t b, int32_t c, int32_t d);

void AxisMapCtrl(VmToken* t);
void PrmMapCtrl(VmToken* t);
