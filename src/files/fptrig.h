// Table-driven fixed-point trigonometry. Angles: 65536 units per turn, counted from
// +x towards +y. Sines and cosines 16.16 (65536 = 1.0); distances 24.8 (256 = 1.0).
#pragma once
#include <cstdint>

int32_t FIXcos(int32_t angle);  // only the low 16 bits of the angle count
int32_t FIXsin(int32_t angle);
// Direction (0 ... 65535) and length of (dx, dy); a null output is not computed.
void FIXatan2Dist(int32_t* angle, int32_t* distance, int32_t dx, int32_t dy);

const int32_t* FIXcosTable();  // the 4097 quarter-wave entries (built on first use)
