#include "effects/raster.h"
#include <algorithm>
#include "base/checked.h"
#include "effects/efftable.h"
#include "files/fptrig.h"
#include "files/random.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
constexpr int kComponents = 3;

// One component of the records of a table, with the range a generator visits clamped
// to the table. The arithmetic of the generators stays 32-bit and wraps, as the
// original's; only the records outside the table are left out.
struct Column {
    uint8_t* base;
    int64_t count;
    int k;

    int16_t get(int64_t i) const { return (int16_t)RDu16(base + kRasterRecordBytes * i + 2 * k); }
    void set(int64_t i, int32_t v) const { WRu16(base + kRasterRecordBytes * i + 2 * k, (uint16_t)v); }
    void add(int64_t i, int32_t v) const { set(i, WRAPadd(get(i), v)); }
    bool inside(int64_t i) const { return i >= 0 && i < count; }
};

// v for record i with the phase p of that record: the phase starts at b AND 0xFFFF on
// record first and moves by c after each record.
int32_t waveValue(int mode, uint32_t p, int32_t a) {
    switch (mode) {
        case 32: return p < 32768 ? a : WRAPneg(a);
        case 33: {
            const int32_t t = p < 16384 ? (int32_t)p : p < 49152 ? 32768 - (int32_t)p : (int32_t)p - 65536;
            return SAFEdiv(WRAPmul(t, a), 16384);
        }
        default: return SAFEdiv(WRAPmul(FIXsin((int32_t)p), a), 65536);
    }
}

void wavelets(const Column& col, int32_t first, int32_t last, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    // Mended: the count is capped and each wavelet visits only the records it reaches
    // inside the range and the table; a width range with d < c (a huge width) then ends.
    const int32_t n = std::min(e, kRasterMaxWavelets);
    const int64_t from = std::max<int64_t>(first, 0), to = std::min<int64_t>(last, col.count);
    for (int32_t wave = 0; wave < n; wave++) {
        const int32_t centre = WRAPadd(first, (int32_t)RNDnext((uint32_t)WRAPsub(last, first)));
        const int32_t amplitude = WRAPadd(a, (int32_t)RNDnext((uint32_t)WRAPsub(b, a)));
        const int32_t w = WRAPadd(c, (int32_t)RNDnext((uint32_t)WRAPsub(d, c)));
        RNDnext(2);  // drawn and unused by the original; kept so that later numbers match
        const int32_t h = w / 2;
        const int64_t lo = std::max<int64_t>(from, (int64_t)centre - h), hi = std::min<int64_t>(to, (int64_t)centre + h);
        for (int64_t j = lo; j < hi; j++) {
            const int32_t angle = SAFEdiv(WRAPmul(WRAPadd(WRAPsub((int32_t)j, centre), h), 65536), w);
            col.add(j, SAFEdiv(WRAPmul(FIXsin(angle), amplitude), 65536));
        }
    }
}

void generate(const Column& col, int mode, int32_t first, int32_t last, int32_t a, int32_t b, int32_t c, int32_t d,
              int32_t e) {
    const int64_t from = std::max<int64_t>(first, 0), to = std::min<int64_t>(last, col.count);
    switch (mode) {
        case 16:
            for (int64_t i = from; i < to; i++) {
                const int32_t x = (int32_t)i;
                col.add(i, SAFEdiv(WRAPadd(WRAPmul(WRAPsub(x, first), b), WRAPmul(WRAPsub(last, x), a)),
                                   WRAPsub(last, first)));
            }
            break;
        case 32:
        case 33:
        case 34: {
            uint32_t p = ((uint32_t)b + (uint32_t)(from - first) * (uint32_t)c) & 0xFFFFu;
            for (int64_t i = from; i < to; i++, p = (p + (uint32_t)c) & 0xFFFFu) col.add(i, waveValue(mode, p, a));
            break;
        }
        case 35:
            for (int64_t i = from; i < to; i++)
                col.add(i, WRAPsub((int32_t)RNDnext((uint32_t)WRAPadd(WRAPmul(2, a), 1)), a));
            break;
        case 48:
            for (int64_t i = from; i < to; i++) {
                const int64_t j = (int64_t)first + RNDnext((uint32_t)WRAPsub(last, first));
                if (!col.inside(j)) continue;
                const int16_t v = col.get(i);
                col.set(i, col.get(j));
                col.set(j, v);
            }
            break;
        case 49: wavelets(col, first, last, a, b, c, d, e); break;
        case 50:
            for (int64_t i = from; i < to; i++) col.set(i, SAFEdiv(WRAPmul(col.get(i), a), 65536));
            break;
        case 255:
            for (int64_t i = from; i < to; i++) col.set(i, 0);
            break;
        default: break;
    }
}

// The record of an index, checked against the table.
uint8_t* record(int32_t slot, int32_t index) {
    return TBLat(slot, int64_t{kRasterRecordBytes} * index, kRasterRecordBytes);
}
}  // namespace

int16_t* TBLallocRaster(int32_t slot, int32_t n) {
    return reinterpret_cast<int16_t*>(TBLalloc(slot, int64_t{kRasterRecordBytes} * n));
}

void TBLrasterAuto(int32_t slot, int32_t modes, int32_t first, int32_t last, int32_t a, int32_t b, int32_t c,
                   int32_t d, int32_t e) {
    uint8_t* base = TBLat(slot, 0, 0);
    if (!base) return;
    for (int k = 0; k < kComponents; k++) {
        const Column col{base, TBLcount(slot, kRasterRecordBytes), k};
        generate(col, (modes >> (8 * k)) & 0xFF, first, last, a, b, c, d, e);
    }
}

void RstExAlloc(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), count = VMargIntOr(t), reset = VMargIntOr(t, 1);
    if (reset == 0 && TBLholds(slot) && TBLsize(slot) == int64_t{kRasterRecordBytes} * count) return;
    TBLallocRaster(slot, count);
}

void RstExGet(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), index = VMargIntOr(t, -1);
    const uint8_t* r = record(slot, index);
    for (int k = 0; k < kComponents; k++) {
        const int32_t var = VMargIntOr(t, -1);
        if (r) VARset(var, (int16_t)RDu16(r + 2 * k));
    }
}

void RstExSet(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), index = VMargIntOr(t, -1);
    uint8_t* r = record(slot, index);
    for (int k = 0; k < kComponents; k++) {
        const int32_t var = VMargIntOr(t, -1);
        // A variable number outside 0-4999 leaves its component alone.
        if (r && VARvalid(var)) WRu16(r + 2 * k, (uint16_t)GlobalVars[var]);
    }
}

void RstExAuto(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), modes = VMargIntOr(t), first = VMargIntOr(t), last = VMargIntOr(t),
                  a = VMargIntOr(t), b = VMargIntOr(t), c = VMargIntOr(t), d = VMargIntOr(t), e = VMargIntOr(t);
    TBLrasterAuto(slot, modes, first, last, a, b, c, d, e);
}
