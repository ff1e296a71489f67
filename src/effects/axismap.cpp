#include "effects/axismap.h"
#include <algorithm>
#include <cmath>
#include "base/checked.h"
#include "effects/efftable.h"
#include "files/fptrig.h"
#include "script/vmstack.h"

namespace {
constexpr int32_t kHeaderWords = 5;
// 1/pi as the single-precision constant the angles were made with, used in double.
constexpr double kInvPi = 0.31830987732601135;
// 2 pi in single precision, as the burst angles use it.
constexpr double kTwoPi = 6.2831854820251465;
constexpr int64_t kDepthScale = 80000;

int64_t axisBytes(int64_t w, int64_t h, int64_t countA, int64_t countB) {
    return (w * h + countA + countB) * 4 + 4 * kHeaderWords;
}

uint32_t pack(int32_t low, int32_t high) { return (uint32_t)(uint16_t)low | (uint32_t)(uint16_t)high << 16; }

// The direction from the centre as a 16-bit angle (0 toward +x, 16384 toward +y).
uint32_t angle16(int32_t dy, int32_t dx) {
    return (uint32_t)F2Itrunc(std::atan2((double)dy, (double)dx) * 32768.0 * kInvPi) & 0xFFFFu;
}

int32_t radius(int32_t dx, int32_t dy) {
    return F2Itrunc(std::sqrt((double)dx * dx + (double)dy * dy));
}

// Allocates the slot for an axis map and writes its header; the counts from the script
// are taken as signed 16-bit, and a negative one is refused.
bool allocAxis(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB, AxisMapView* v) {
    v->w = (int16_t)w;
    v->h = (int16_t)h;
    v->countA = (int16_t)countA;
    v->countB = (int16_t)countB;
    const bool negative = v->w < 0 || v->h < 0 || v->countA < 0 || v->countB < 0;
    uint32_t* block = reinterpret_cast<uint32_t*>(
        TBLalloc(slot, negative ? -1 : axisBytes(v->w, v->h, v->countA, v->countB)));
    if (!block) return false;
    const uint32_t mapAt = kHeaderWords, aAt = mapAt + (uint32_t)(v->w * v->h), bAt = aAt + (uint32_t)v->countA;
    block[0] = pack(v->w, v->h);
    block[1] = pack(v->countA, v->countB);
    block[2] = mapAt;
    block[3] = aAt;
    block[4] = bAt;
    v->map = block + mapAt;
    v->tableA = block + aAt;
    v->tableB = block + bAt;
    return true;
}

// Fills the map row by row with entry(view, x, y, dx, dy), dx and dy from the centre.
template <typename F>
uint32_t* buildMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB, F entry) {
    AxisMapView v;
    if (!allocAxis(slot, w, h, countA, countB, &v)) return nullptr;
    uint32_t* out = v.map;
    for (int32_t y = 0; y < v.h; y++)
        for (int32_t x = 0; x < v.w; x++) *out++ = entry(v, x, y, x - v.w / 2, y - v.h / 2);
    return v.map - kHeaderWords;
}

int32_t fillValue(int32_t fill, int32_t i, int32_t count, int32_t a, int32_t b, int32_t c, int32_t d) {
    // The products wrap at 32 bits and the shifts are arithmetic, as the original's.
    const auto wave = [&](int32_t amplitude) {
        const int32_t angle = WRAPadd(SAFEdiv(WRAPmul(WRAPmul(i, 65536), b), count), c);
        return WRAPmul(FIXsin(angle), amplitude) >> 16;
    };
    switch (fill) {
        case 0: return a;
        case 1:
            if (i < a) return b;
            if (i > c) return d;
            if (a == c) return b;  // a ramp of no length (the original divided by zero)
            return SAFEdiv(WRAPadd(WRAPmul(WRAPsub(c, i), b), WRAPmul(WRAPsub(i, a), d)), WRAPsub(c, a));
        case 2: return wave(a);
        default: return wave(i < d ? SAFEdiv(WRAPmul(WRAPsub(d, i), a), d) : 0);
    }
}
}  // namespace

bool TBLaxisMap(int32_t slot, AxisMapView* out) {
    const uint8_t* head = TBLat(slot, 0, 4 * kHeaderWords);
    if (!head) return false;
    const uint32_t w0 = RDu32(head), w1 = RDu32(head + 4);
    AxisMapView v{(int16_t)w0, (int16_t)(w0 >> 16), (int16_t)w1, (int16_t)(w1 >> 16), nullptr, nullptr, nullptr};
    if (v.w < 0 || v.h < 0 || v.countA < 0 || v.countB < 0) return false;
    uint32_t* block = reinterpret_cast<uint32_t*>(TBLexact(slot, axisBytes(v.w, v.h, v.countA, v.countB)));
    if (!block) return false;
    // The offsets follow from the header alone; the reference words are not trusted.
    v.map = block + kHeaderWords;
    v.tableA = v.map + (size_t)v.w * (size_t)v.h;
    v.tableB = v.tableA + v.countA;
    *out = v;
    return true;
}

uint32_t* TBLbuildPolarMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB) {
    return buildMap(slot, w, h, countA, countB, [](const AxisMapView& v, int32_t, int32_t, int32_t dx, int32_t dy) {
        return pack(std::min(radius(dx, dy), v.countA - 1), (int32_t)((angle16(dy, dx) * (uint32_t)v.countB) >> 16));
    });
}

uint32_t* TBLbuildPolarInverseMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB) {
    // Here y is an angle step and x a radius.
    return buildMap(slot, w, h, countA, countB, [](const AxisMapView& v, int32_t x, int32_t y, int32_t, int32_t) {
        const int32_t theta = (y * 65536) / v.h;
        return pack((WRAPmul(FIXcos(theta), x) >> 16) + v.countA / 2, (WRAPmul(FIXsin(theta), x) >> 16) + v.countB / 2);
    });
}

uint32_t* TBLbuildTunnelMap(int32_t slot, int32_t w, int32_t h, int32_t countA, int32_t countB) {
    return buildMap(slot, w, h, countA, countB, [](const AxisMapView& v, int32_t, int32_t, int32_t dx, int32_t dy) {
        const int64_t r = (int16_t)radius(dx, dy), cb = v.countB;
        const int64_t depth = std::min(cb * kDepthScale / std::max<int64_t>(r * cb + kDepthScale, 1), cb - 1);
        return pack((int32_t)((angle16(dy, dx) * (uint32_t)v.countA) >> 16), (int32_t)depth);
    });
}

bool TBLfillAxisTable(int32_t slot, int32_t mode, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (mode < 256 || mode > 307) return false;
    const int32_t fill = (mode - 256) / 16, half = (mode - 256) % 16;
    // Mended: the halves 4-15 of each fill name no table and do nothing.
    AxisMapView v;
    if (half > 3 || !TBLaxisMap(slot, &v)) return false;
    uint32_t* table = half < 2 ? v.tableA : v.tableB;
    const int32_t count = half < 2 ? v.countA : v.countB;
    const int shift = (half & 1) * 16;
    const uint32_t keep = ~(0xFFFFu << shift);
    for (int32_t i = 0; i < count; i++)
        table[i] = (table[i] & keep) | (uint32_t)(uint16_t)fillValue(fill, i, count, a, b, c, d) << shift;
    return true;
}

int32_t TBLbuildBurstMap(int32_t slot, int32_t a, int32_t b, int32_t c, int32_t d) {
    // Mended: the entry count 2^(a+b+c) is bounded, so that its size cannot wrap.
    const bool refused = a < 0 || b < 0 || c < 0 || (int64_t)a + b + c > kBurstMaxExponent;
    uint8_t* out = TBLalloc(slot, refused ? -1 : int64_t{8} << (a + b + c));
    if (!out) return 1;
    const int64_t nA = int64_t{1} << a, nB = int64_t{1} << b, nC = int64_t{1} << c, last = nC - 1;
    for (int64_t i = 0; i < nA; i++) {
        for (int64_t j = 0; j < nB; j++) {
            // In double, as the original; a single angle (nB = 1) is direction 0.
            const double theta = nB > 1 ? (double)j * kTwoPi / (double)(nB - 1) : 0.0;
            const double cs = std::cos(theta), sn = std::sin(theta);
            for (int64_t k = 0; k < nC; k++, out += 8) {
                // A single time step (nC = 1) is the start: full alpha.
                const int64_t alpha = last ? (255 * (last * last - k * k) / last) / last : 255;
                out[3] = (uint8_t)alpha;
                WRu16(out + 4, (uint16_t)F2Itrunc((double)(i * k) * cs / d));
                WRu16(out + 6, (uint16_t)F2Itrunc((double)(i * k) * sn / d));
            }
        }
    }
    return 1;
}

void AxisMapCtrl(VmToken* t) {
    const int32_t mode = VMargIntOr(t, -1), slot = VMargIntOr(t, -1), a = VMargIntOr(t), b = VMargIntOr(t),
                  c = VMargIntOr(t), d = VMargIntOr(t);
    switch (mode) {
        case 0: TBLbuildPolarMap(slot, a, b, c, d); break;
        case 1: TBLbuildPolarInverseMap(slot, a, b, c, d); break;
        case 16: TBLbuildTunnelMap(slot, a, b, c, d); break;
        default: TBLfillAxisTable(slot, mode, a, b, c, d); break;
    }
}

void PrmMapCtrl(VmToken* t) {
    const int32_t mode = VMargIntOr(t, -1), slot = VMargIntOr(t, -1), a = VMargIntOr(t), b = VMargIntOr(t),
                  c = VMargIntOr(t), d = VMargIntOr(t);
    if (mode == 0) TBLbuildBurstMap(slot, a, b, c, d);
    else if (mode == 255) TBLfree(slot);
}
