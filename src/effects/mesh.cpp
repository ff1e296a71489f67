/*
 * Fills and reads displacement grids kept in effect-table slots: one header word with the sides,
 * then one word per node holding signed 16-bit x and y offsets. Access to nodes goes through
 * TBLgridView, which checks the header against the block's size. The automatic modes compute where
 * a node, 16 pixels from its neighbours, should go and store that place less its own, or store a
 * wave or random offset directly. Fixed-point steps wrap at 32 bits, while the tilted plane is
 * worked out in doubles.
 */
#include "effects/mesh.h"
#include <algorithm>
#include <cmath>
#include "base/checked.h"
#include "effects/efftable.h"
#include "files/fptrig.h"
#include "files/random.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
// 65536 / (2 pi): radians to 16-bit angle units.
constexpr double kAngleUnits = 10430.37806021874;

// Keeps the low 16 bits of each, x in the low half: (-1, 2) gives 0x0002FFFF. The grid header uses
// the same layout for columns and rows.
uint32_t pack(int32_t x, int32_t y) { return (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16; }
// (trig(angle) * length) >> 16 in wrapping 32-bit arithmetic, the grids' polar step.
int32_t polarX(int32_t angle, int32_t length) { return WRAPmul(FIXcos(angle), length) >> 16; }
// The product must fit 32 bits: with a sine of 65536, length 32767 comes back whole but 32768
// wraps to -32768.
int32_t polarY(int32_t angle, int32_t length) { return WRAPmul(FIXsin(angle), length) >> 16; }

// The node's place relative to the centre: X, Y, its direction and whole-pixel length.
struct Polar {
    int32_t X, Y, alpha, d;
};
// FIXatan2Dist gives the distance with 8 fraction bits, which the shift drops. For column 3, row 0
// and centre (16, 0), X is 32, Y is 0 and d is 32.
Polar polarOf(int32_t c, int32_t r, int32_t cx, int32_t cy) {
    Polar p;
    p.X = WRAPsub(16 * c, cx);
    p.Y = WRAPsub(16 * r, cy);
    int32_t dist = 0;
    FIXatan2Dist(&p.alpha, &dist, p.X, p.Y);
    p.d = dist >> 8;
    return p;
}
// The node turned to direction theta at length rho, less its own place.
uint32_t turned(const Polar& p, int32_t theta, int32_t rho) {
    // A node at X = 32, Y = 0 turned a quarter (16384) at length 32 goes to about (0, 32), so
    // about (-32, 32) is stored.
    return pack(WRAPsub(polarX(theta, rho), p.X), WRAPsub(polarY(theta, rho), p.Y));
}

// Visits nodes row by row, left to right. The order matters to the random mode, where each node
// takes the next numbers of the generator.
template <typename F>
void eachNode(const MeshView& v, F node) {
    uint32_t* out = v.nodes;
    for (int32_t r = 0; r < v.rows; r++)
        for (int32_t c = 0; c < v.cols; c++) *out++ = node(c, r);
}

// The limit is applied before the conversion, so a far-off solution does not wrap when pack cuts
// it to 16 bits.
int32_t clampComponent(double v) {
    if (v > 16384.0) return 16384;
    if (v < -16384.0) return -16384;
    return F2Itrunc(v);  // NaN gives the x86 indefinite, whose low half is 0
}

// Finds, for each node, the point (x, y) of a turned and scaled plane that perspective places on
// that node. a[3] is the viewing distance, a[4] to a[6] the shift, a[7] and a[8] the scales (65536
// is 1) and a[9] to a[11] the angles. With no angles or shift, unit scales and a nonzero distance,
// x = X and y = Y, so the offset is 0.
void tiltedPlane(const MeshView& v, const int32_t* a) {
    auto unit = [](int32_t angle, bool sine) { return (sine ? FIXsin(angle) : FIXcos(angle)) / 65536.0; };
    const double c12 = unit(a[9], false), s12 = unit(a[9], true), c13 = unit(a[10], false), s13 = unit(a[10], true),
                 c14 = unit(a[11], false), s14 = unit(a[11], true);
    const double a10 = a[7] / 65536.0, a11 = a[8] / 65536.0, D = a[3];
    const double m0 = (c13 * c14 + s13 * s12 * s14) * a10 * D, m1 = (s13 * s12 * c14 - c13 * s14) * a11 * D,
                 m2 = a10 * c12 * s14 * D, m3 = a11 * c12 * c14 * D, m4 = (c13 * s12 * s14 - s13 * c14) * a10,
                 m5 = (s13 * s14 + c13 * s12 * c14) * a11;
    const double a7 = a[4], a8 = a[5], a9 = a[6];
    eachNode(v, [&](int32_t c, int32_t r) {
        const double X = (double)WRAPsub(16 * c, a[0]), Y = (double)WRAPsub(16 * r, a[1]);
        const double P = m2 - m4 * Y, Q = m3 - m5 * Y, U = m0 - m4 * X, V = m1 - m5 * X;
        const double tx = (a9 + D) * X - a7 * D, ty = (a9 + D) * Y - a8 * D;
        // Cramer's rule for U x + V y = tx and P x + Q y = ty. The determinants e and f are 0 when
        // the two equations have no single solution, and the point is then set far away.
        const double e = Q * U - V * P, f = V * P - Q * U;
        double x = e == 0.0 ? 16384.0 : (Q * tx - ty * V) / e;
        double y = f == 0.0 ? 16384.0 : (P * tx - ty * U) / f;
        if (x * m4 + y * m5 + a9 + D < 0) {  // behind the viewer: thrown out of sight
            x = x < 0 ? 16384.0 : -16384.0;
            y = y < 0 ? 16384.0 : -16384.0;
        }
        return pack(clampComponent(x - X), clampComponent(y - Y));
    });
}

// Turned back by up to `turn` inside radius R, most at the centre: q from rho, the node
// placed at length len.
uint32_t twistBack(const Polar& p, int32_t R, int32_t turn, int32_t rho, int32_t len) {
    // Needs R above 0, which twist ensures. With R = 100, rho = 25 and turn = 16384, q is 12288;
    // at rho = R it is 0, and beyond R it changes sign.
    const int64_t q = ((int64_t)R - rho) * turn / R;
    return turned(p, (int32_t)(((int64_t)p.alpha - q) & 0xFFFF), len);
}

void twist(const MeshView& v, const int32_t* a) {
    const int32_t R = a[3], T = a[4], turn = a[2];
    // A radius of 0 or less clears the grid, and this test also guards the division by R in
    // twistBack.
    if (R <= 0) return eachNode(v, [](int32_t, int32_t) { return 0u; });
    if (R < T) {
        return eachNode(v, [&](int32_t c, int32_t r) {
            const Polar p = polarOf(c, r, a[0], a[1]);
            return p.d >= R ? 0u : twistBack(p, R, turn, p.d, p.d);
        });
    }
    // From here R is at least T. The factor T / k is 1 when R equals T, which joins this case to
    // the one above, and grows as k falls towards 0; at k <= 0 every node gets the same fixed
    // offset instead.
    const int32_t k = WRAPsub(WRAPmul(2, T), R);
    if (k <= 0) return eachNode(v, [](int32_t, int32_t) { return pack(-4096, -4096); });
    eachNode(v, [&](int32_t c, int32_t r) {
        const Polar p = polarOf(c, r, a[0], a[1]);
        if (p.d >= R) return 0u;
        // With R = 100 and T = 80, k is 60, so a node at distance 30 is placed at 40.
        const int32_t rho = SAFEdiv(WRAPmul(std::min<int32_t>(p.d, WRAPmul(2, k)), T), k);
        // The turn follows the full rho; only the length is capped at 2048.
        return twistBack(p, R, turn, rho, std::min(rho, 2048));
    });
}
}  // namespace

// Succeeds only if the block is exactly as long as its header says: 17 by 13 nodes need 4 + 4 *
// 221 = 888 bytes. Callers can therefore index any node inside cols and rows. On failure *view is
// left unwritten.
bool TBLgridView(int32_t slot, MeshView* view) {
    const uint8_t* head = TBLat(slot, 0, 4);
    if (!head) return false;
    const uint32_t w = RDu32(head);
    const int32_t cols = (int32_t)(w & 0xFFFF), rows = (int32_t)(w >> 16);
    uint8_t* block = TBLexact(slot, 4 + int64_t{4} * cols * rows);
    if (!block) return false;
    *view = MeshView{reinterpret_cast<uint32_t*>(block + 4), cols, rows};
    return true;
}

uint32_t* TBLallocGrid(int32_t slot, int32_t cols, int32_t rows) {
    // Mended: the original kept 16 bits of each in the header while sizing the block
    // from the whole arguments; sides outside 0-65535 are refused.
    const bool ok = cols >= 0 && cols <= kMeshMaxSide && rows >= 0 && rows <= kMeshMaxSide;
    uint8_t* block = TBLalloc(slot, ok ? 4 + int64_t{4} * cols * rows : -1);
    if (!block) return nullptr;
    WRu32(block, pack(cols, rows));
    // This points at the header word; the first node is the word after it.
    return reinterpret_cast<uint32_t*>(block);
}

// Returns the node written, or null when the grid or the position is not valid. Mode 16 stores a
// polar offset, mode 32 turns (x, y) by angle and lengthens it by radius, and other modes store
// (x, y) as given. In mode 32, (3, 4) with angle 0 and radius 5 has length 5 + 5 and becomes about
// (6, 8).
uint32_t* TBLgridSetPoint(int32_t slot, int32_t col, int32_t row, int32_t mode, int32_t x, int32_t y,
                          int32_t angle, int32_t radius) {
    MeshView v;
    if (!TBLgridView(slot, &v) || col < 0 || col >= v.cols || row < 0 || row >= v.rows) return nullptr;
    uint32_t* node = v.nodes + (int64_t)row * v.cols + col;
    if (mode == 16) {
        *node = pack(polarX(angle, radius), polarY(angle, radius));
    } else if (mode == 32) {
        // x * x + y * y wraps at 32 bits as the original's; a wrapped negative sum gives
        // the x86 indefinite through the saturating conversion.
        const int32_t sq = WRAPadd(WRAPmul(x, x), WRAPmul(y, y));
        const int32_t theta = WRAPadd(angle, F2Itrunc(std::atan2((double)y, (double)x) * kAngleUnits));
        const int32_t rho = WRAPadd(radius, F2Itrunc(std::sqrt((double)sq)));
        *node = pack(polarX(theta, rho), polarY(theta, rho));
    } else {
        *node = pack(x, y);
    }
    return node;
}

// The meaning of a[] depends on the mode; an unknown mode leaves the grid unchanged.
void TBLgridAuto(int32_t slot, int32_t mode, const int32_t a[12]) {
    MeshView v;
    if (!TBLgridView(slot, &v)) return;
    switch (mode) {
        case 0:
            eachNode(v, [&](int32_t c, int32_t r) {
                const int32_t phi = WRAPadd(WRAPadd(a[2], WRAPmul(r, a[5])), WRAPmul(c, a[4]));
                const int32_t psi = WRAPadd(a[6], WRAPmul(r, a[7]));
                // Maps a cosine of -65536 to 65536 onto 0 to a[3]: with a[3] = 8 and a cosine of
                // 0, amp is 4.
                const int32_t amp = SAFEdiv(WRAPmul(WRAPadd(FIXcos(psi), 65536), a[3]), 131072);
                return pack(polarX(phi, amp), polarY(phi, amp));
            });
            break;
        case 1:
            eachNode(v, [&](int32_t, int32_t) {
                // Separate statements fix the order of the two random draws, direction first, then
                // length.
                const int32_t theta = (int32_t)RNDnext(65536);
                const int32_t m = WRAPmul(FIXcos((int32_t)RNDnext(16384)), a[3]) >> 16;
                return pack(polarX(theta, m), polarY(theta, m));
            });
            break;
        case 16:
            eachNode(v, [&](int32_t c, int32_t r) {
                const Polar p = polarOf(c, r, a[0], a[1]);
                int32_t amp = a[3];
                const int32_t inner = a[5], outer = a[6];
                // An inner radius above 0 turns on the falloff: full amplitude up to inner, a
                // cosine fade to 0 at outer, nothing beyond.
                if (inner > 0) {
                    if (p.d > outer) amp = 0;
                    else if (outer > inner && p.d > inner)
                        amp = WRAPmul(FIXcos(SAFEdiv(WRAPmul(WRAPsub(p.d, inner), 16384), WRAPsub(outer, inner))),
                                      a[3]) >> 16;
                }
                // A wavelength of 0 takes phase A5 alone (the original divided by zero).
                const int32_t phase = WRAPadd(SAFEdiv(WRAPmul(SAFEmod(p.d, a[4]), 65536), a[4]), a[2]);
                // At distance 40 with wavelength 32, the remainder 8 gives a quarter turn of
                // phase, plus a[2]. w is signed, so half of each wave moves nodes the opposite
                // way.
                const int32_t w = WRAPmul(FIXcos(phase), amp) >> 16;
                // A negative a[7] sends each node along its own direction from the centre instead
                // of one shared direction.
                const int32_t delta = a[7] >= 0 ? a[7] : p.alpha;
                return pack(polarX(delta, w), polarY(delta, w));
            });
            break;
        case 17:
        case 18:
            eachNode(v, [&](int32_t c, int32_t r) {
                const Polar p = polarOf(c, r, a[0], a[1]);
                int32_t theta = WRAPadd(p.alpha, a[2]);
                // Outside radius a[3] the whole of a[4] is added; inside, the share rises from
                // about 0 at the centre to all of it at the edge, so the two parts meet without a
                // step.
                if (p.d > a[3]) theta = WRAPadd(theta, a[4]);
                else  // a radius of 0 gives the centre node the whole turn (the original divided by zero)
                    theta = WRAPadd(theta, WRAPmul(FIXcos(SAFEdiv(WRAPmul(WRAPsub(a[3], p.d), 16384), a[3])), a[4]) >> 16);
                return turned(p, theta, p.d);
            });
            break;
        case 19: twist(v, a); break;
        case 128: tiltedPlane(v, a); break;
        default: break;
    }
}

void PDiv16Alloc(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), cols = VMargIntOr(t), rows = VMargIntOr(t);
    TBLallocGrid(slot, cols, rows);
}

void PDiv16Get(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), col = VMargIntOr(t, -1), row = VMargIntOr(t, -1),
                  varX = VMargIntOr(t, -1), varY = VMargIntOr(t, -1);
    MeshView v;
    if (!TBLgridView(slot, &v) || col < 0 || col >= v.cols || row < 0 || row >= v.rows) return;
    const uint32_t node = v.nodes[(int64_t)row * v.cols + col];
    // The cast restores the sign: a stored 0xFFFF reads back as -1.
    VARset(varX, (int16_t)(node & 0xFFFF));
    VARset(varY, (int16_t)(node >> 16));
}

void PDiv16Set(VmToken* t) {
    int32_t a[8];
    for (int32_t& v : a) v = VMargIntOr(t);
    TBLgridSetPoint(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void PDiv16Auto(VmToken* t) {
    // A missing mode becomes -1, which matches no case, so the grid is not touched.
    const int32_t slot = VMargIntOr(t, -1), mode = VMargIntOr(t, -1);
    int32_t a[12];  // arguments the script did not give read as 0
    for (int32_t& v : a) v = VMargIntOr(t);
    TBLgridAuto(slot, mode, a);
}
