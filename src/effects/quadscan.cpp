#include "effects/quadscan.h"

QSstep QSstepMake(int64_t n, int64_t d) {
    QSstep s{0, 0, 0, 0};
    if (d <= 0 || n == 0) return s;
    s.sign = n < 0 ? -1 : 1;
    const uint64_t a = n < 0 ? 0u - (uint64_t)n : (uint64_t)n, ud = (uint64_t)d;
    s.step = (int64_t)(a / ud) * s.sign;
    // Rounded up, so that d advances reach n exactly.
    s.frac = (int64_t)(((a % ud) * 65536u + ud - 1u) / ud);
    return s;
}

void QSadvanceBy(int64_t& v, QSstep& s, int64_t n) {
    if (n <= 0) return;
    const int64_t total = s.acc + n * s.frac;  // n below 2^46: no overflow
    v = (int64_t)((uint64_t)v + (uint64_t)n * (uint64_t)s.step + (uint64_t)((total >> 16) * s.sign));
    s.acc = total & 0xFFFF;
}

QSscanner::QSscanner(const QSsetup& s) {
    const QScorner *q = s.q;
    y0 = q[0].y;
    y1 = q[1].y;
    y2 = q[2].y;
    y3 = q[3].y;
    const int32_t top = q[0].name;
    u = top & 1 ? s.uFar : s.uNear;
    v = top & 2 ? s.vFar : s.vNear;
    const int64_t du = top & 1 ? -s.uExtent : s.uExtent, dv = top & 2 ? -s.vExtent : s.vExtent;
    const int64_t rows1 = y2 - y0, rows2 = y3 - y2 + 1;
    const QSstep none{0, 0, 0, 0};
    // Down the left boundary one coordinate changes per segment: v first when the right
    // middle corner is the top corner's neighbour along u, else u first. The walk is
    // not corrected at the joint.
    if (q[1].name == (top ^ 1)) {
        wu[0] = none;
        wv[0] = QSstepMake(dv, rows1);
        wu[1] = QSstepMake(du, rows2);
        wv[1] = none;
    } else {
        wu[0] = QSstepMake(du, rows1);
        wv[0] = none;
        wu[1] = none;
        wv[1] = QSstepMake(dv, rows2);
    }
    // The second segments spread their change over one row more than they run.
    left[0] = QSstepMake(q[2].x - q[0].x, rows1);
    right[0] = QSstepMake(q[1].x - q[0].x, y1 - y0);
    left[1] = QSstepMake(q[3].x - q[2].x, rows2);
    right[1] = QSstepMake(q[3].x - q[1].x, y3 - y1 + 1);
    xl = q[0].x;
    xr = y0 != y1 ? q[0].x : q[1].x;
}

void QSscanner::advance(int64_t rows) {
    if (rows == 1) {
        QSadvance(u, wu[segL]);
        QSadvance(v, wv[segL]);
        QSadvance(xl, left[segL]);
        QSadvance(xr, right[segR]);
        return;
    }
    QSadvanceBy(u, wu[segL], rows);
    QSadvanceBy(v, wv[segL], rows);
    QSadvanceBy(xl, left[segL], rows);
    QSadvanceBy(xr, right[segR], rows);
}

bool QSspanOf(const QSrow& r, const Rect64& clip, bool inclusive, const QSstep& du, const QSstep& dv, QSspan* out) {
    const int64_t end0 = inclusive ? r.xr + 1 : r.xr;
    out->first = r.xl > clip.left ? r.xl : clip.left;
    out->end = end0 < clip.right ? end0 : clip.right;
    if (out->end <= out->first) return false;
    out->u = r.u;
    out->v = r.v;
    out->du = du;
    out->dv = dv;
    out->du.acc = out->dv.acc = 0;
    QSadvanceBy(out->u, out->du, out->first - r.xl);
    QSadvanceBy(out->v, out->dv, out->first - r.xl);
    return true;
}

namespace {
// The first i in [0, n] where pred(i) holds, pred being false then true along i.
template <class P>
int64_t firstWhere(int64_t n, P pred) {
    int64_t lo = 0, hi = n;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}
}  // namespace

void QSnarrow(const QSfixed& f, int64_t n, int64_t from, int64_t to, int64_t* lo, int64_t* hi) {
    int64_t a, b;
    if (f.inc == 0) {
        const int64_t v = f.at(0);
        a = 0;
        b = v >= from && v < to ? n : 0;
    } else if (f.inc > 0) {
        a = firstWhere(n, [&](int64_t i) { return f.at(i) >= from; });
        b = firstWhere(n, [&](int64_t i) { return f.at(i) >= to; });
    } else {
        a = firstWhere(n, [&](int64_t i) { return f.at(i) < to; });
        b = firstWhere(n, [&](int64_t i) { return f.at(i) < from; });
    }
    if (a > *lo) *lo = a;
    if (b < *hi) *hi = b;
}
