// The quadrilateral scan shared by the rotation and the thick-line kernels: a turned
// rectangle, its corners ordered top, right, left, bottom, is filled row by row between
// its left and right boundaries while a position (u, v) in the rectangle's own
// coordinates walks down the left boundary. Every position is carried by 16.16
// steppers, so the scan holds no multiply or divide. Rows above the clip are passed in
// one jump, and the whole scan is bounded by the clip's rows.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

// A stepper for a change of n over d advances (the 16.16 stepper of BLTstepInit) in 64
// bits, so that coordinates of any 32-bit size neither overflow nor lose the fraction.
struct QSstep {
    int64_t sign;  // -1, 0 or +1
    int64_t step;  // integer part of one advance, signed
    int64_t frac;  // 1/65536 units, 0 to 65535
    int64_t acc;
};
QSstep QSstepMake(int64_t n, int64_t d);  // all zero when d <= 0 or n = 0

// Value arithmetic wraps: with hostile sizes the positions are garbage but defined, and
// every read and write is tested against its surface.
inline void QSadvance(int64_t& v, QSstep& s) {
    v = (int64_t)((uint64_t)v + (uint64_t)s.step);
    s.acc += s.frac;
    if (s.acc >= 65536) {
        v = (int64_t)((uint64_t)v + (uint64_t)s.sign);
        s.acc -= 65536;
    }
}
// n advances at once (n >= 0).
void QSadvanceBy(int64_t& v, QSstep& s, int64_t n);

// A corner: page position and name. Name bit 0: on the far side in u (right of the
// unturned rectangle); bit 1: on the far side in v (its bottom).
struct QScorner {
    int64_t x, y;
    int32_t name;
};

struct QSsetup {
    QScorner q[4];                      // Q0 top, Q1 right middle, Q2 left middle, Q3 bottom
    int64_t uNear, uFar, vNear, vFar;   // walk start by the top corner's name
    int64_t uExtent, vExtent;           // what one boundary segment changes
};

// What a row needs: its span and the walk's position; the current left edge and the
// walk's u stepper serve the line kernel's edge correction.
struct QSrow {
    int64_t y, xl, xr;
    int64_t u, v;
    const QSstep* leftEdge;
    const QSstep* walkU;
};

class QSscanner {
public:
    QSscanner(const QSsetup& s);
    // Calls row(const QSrow&) for each row from Q0 down to (not including) Q3 that lies
    // within the clip's rows.
    template <class Row>
    void scan(const Rect64& clip, Row&& row);

private:
    void advance(int64_t rows);
    int64_t y0, y1, y2, y3;
    int64_t xl, xr, u, v;
    QSstep left[2], right[2], wu[2], wv[2];
    int segL = 0, segR = 0;
};

template <class Row>
void QSscanner::scan(const Rect64& clip, Row&& row) {
    int64_t y = y0;
    while (y < y3 && y < clip.bottom) {
        if (y < clip.top && y != y1 && y != y2) {
            // Rows above the clip draw nothing: pass them up to the clip or the next
            // change of segment in one step.
            int64_t to = clip.top < y3 ? clip.top : y3;
            if (y < y2 && y2 < to) to = y2;
            if (y < y1 && y1 < to) to = y1;
            advance(to - y);
            y = to;
            continue;
        }
        if (y >= clip.top) row(QSrow{y, xl, xr, u, v, &left[segL], &wu[segL]});
        if (y == y2) segL = 1;
        if (y == y1) segR = 1;
        advance(1);
        y++;
    }
}

// The span of a row within the clip's columns, the first position stepped there: the
// columns [first, end) and the (u, v) at first, the steppers' fractions starting at 0.
// `inclusive` takes the row's right end too.
struct QSspan {
    int64_t first, end;
    int64_t u, v;
    QSstep du, dv;
};
bool QSspanOf(const QSrow& r, const Rect64& clip, bool inclusive, const QSstep& du, const QSstep& dv, QSspan* out);

// A stepper with its value as one 48.16 number, for the inner loops: the value after n
// advances is at(n), one shift away. A falling stepper's value is the ceiling of the
// fixed-point number, a rising one's the floor, exactly as the stepper carries.
struct QSfixed {
    int64_t pos, inc;
    int64_t bias;  // 65535 for a falling stepper: the shift then rounds up
    QSfixed(int64_t v, const QSstep& s)
        : pos((int64_t)((uint64_t)v << 16) + (s.sign < 0 ? -s.acc : s.acc)),
          inc(s.step * 65536 + (s.sign < 0 ? -s.frac : s.frac)),
          bias(s.sign < 0 ? 65535 : 0) {}
    int64_t valueOf(int64_t p) const { return (p + bias) >> 16; }
    int64_t at(int64_t n) const { return valueOf((int64_t)((uint64_t)pos + (uint64_t)n * (uint64_t)inc)); }
};
// Bounds of a row's 48.16 walk that keep every position of a row of up to 32767
// columns from overflowing, so that the values stay monotone: a step per column this
// large leaves at most one sample in a source anyway.
constexpr int64_t kQSmaxInc = int64_t{1} << 46;
constexpr int64_t kQSmaxValue = int64_t{1} << 46;
inline bool QSfits(int64_t v, const QSstep& s) {
    const int64_t inc = s.step * 65536 + s.frac;
    return v > -kQSmaxValue && v < kQSmaxValue && inc > -kQSmaxInc && inc < kQSmaxInc;
}

// Narrows [*lo, *hi) to the steps i in [0, n) at which f.at(i) lies in [from, to): the
// value is monotone along a row, so they are one run.
void QSnarrow(const QSfixed& f, int64_t n, int64_t from, int64_t to, int64_t* lo, int64_t* hi);
