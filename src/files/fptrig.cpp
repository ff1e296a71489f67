#include "files/fptrig.h"

#include <cmath>

namespace {
constexpr int kCosEntries = 4097;
int32_t cosTable[kCosEntries];  // entry 0 is 65536 once built

struct AngleDist {
    uint32_t angle;
    uint32_t dist;
};
AngleDist* angleTable;  // 257 x 257, indexed [y * 257 + x]

void buildCos() {
    // Half pi taken in single precision; the product in extended precision.
    const long double h = (long double)(float)1.57079632679489661923;
    for (int i = 0; i < kCosEntries; i++)
        cosTable[i] = (int32_t)(std::cos((long double)i * h / 4096.0L) * 65536.0L);
}

void buildAngles() {
    static AngleDist table[257 * 257];
    const double k = 32768.0 / (double)(float)3.14159265358979323846;
    for (int y = 0; y <= 256; y++)
        for (int x = 0; x <= 256; x++) {
            AngleDist& e = table[y * 257 + x];
            e.angle = (uint32_t)(int32_t)(std::atan2((double)y, (double)x) * k + 0.5);
            e.dist = (uint32_t)(int32_t)(std::sqrt((double)(x * x + y * y)) * 256.0 + 0.5);
        }
    angleTable = table;
}

// Bilinear blend of four table values over a cell s = 2^k wide. The original used
// 32-bit products, which overflow for long vectors; the sum is widened here.
uint32_t blend(uint64_t v00, uint64_t v10, uint64_t v01, uint64_t v11, uint32_t s, uint32_t fx, uint32_t fy) {
    using u128 = unsigned __int128;
    u128 top = (u128)v00 * (s - fx) + (u128)v10 * fx;
    u128 bottom = (u128)v01 * (s - fx) + (u128)v11 * fx;
    u128 sum = top * (s - fy) + bottom * fy;
    return (uint32_t)(sum / s / s);
}
}  // namespace

const int32_t* FIXcosTable() {
    if (cosTable[0] == 0) buildCos();
    return cosTable;
}

int32_t FIXcos(int32_t angle) {
    const int32_t* t = FIXcosTable();
    uint32_t a = (uint32_t)angle & 0xFFFFu;
    if (a < 16384) return t[a >> 2];
    if (a < 32768) return -t[4096 - ((a - 16384) >> 2)];
    if (a < 49152) return -t[(a - 32768) >> 2];
    return t[4096 - ((a - 49152) >> 2)];
}

int32_t FIXsin(int32_t angle) { return FIXcos((int32_t)((uint32_t)angle - 16384u)); }

void FIXatan2Dist(int32_t* angle, int32_t* distance, int32_t dx, int32_t dy) {
    if (!angle && !distance) return;
    if (!angleTable) buildAngles();
    int flags = (dx < 0 ? 1 : 0) | (dy < 0 ? 2 : 0);
    uint32_t ax = dx < 0 ? 0u - (uint32_t)dx : (uint32_t)dx;
    uint32_t ay = dy < 0 ? 0u - (uint32_t)dy : (uint32_t)dy;
    int k = 0;
    while ((ax >> k) > 255 || (ay >> k) > 255) k++;
    uint32_t s = 1u << k, ix = ax >> k, iy = ay >> k, fx = ax & (s - 1), fy = ay & (s - 1);
    // ix and iy are at most 255, so the neighbours are always inside the table.
    const AngleDist &p00 = angleTable[iy * 257 + ix], &p10 = angleTable[iy * 257 + ix + 1],
                    &p01 = angleTable[(iy + 1) * 257 + ix], &p11 = angleTable[(iy + 1) * 257 + ix + 1];
    if (angle) {
        uint32_t a = p00.angle;
        if (k > 0) a = blend(p00.angle, p10.angle, p01.angle, p11.angle, s, fx, fy);
        if (flags & 1) a = (32768u - a) & 0xFFFFu;
        if (flags & 2) a = (0u - a) & 0xFFFFu;
        *angle = (int32_t)a;
    }
    if (distance) {
        uint32_t d = p00.dist;
        if (k > 0) {
            d = blend((uint64_t)p00.dist << k, (uint64_t)p10.dist << k, (uint64_t)p01.dist << k,
                      (uint64_t)p11.dist << k, s, fx, fy);
        }
        *distance = (int32_t)d;
    }
}
