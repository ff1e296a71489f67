// The lunisolar calendar. Every constant is used as written and every product and sum
// is one rounded double operation (this file is built with -ffp-contract=off), so the
// dates agree with the game's own to the bit; x86-64 already computes in 53 bits.
#include "calendar/lunar.h"
#include "base/checked.h"

#include <cmath>

namespace {

constexpr double kF = 2.7378507871321012e-05;  // 1 / 36525
constexpr double kDeg = 0.017453292519943295;  // pi / 180
// One second as a fraction of a day, 1 / 86400; both searches stop once a correction is no larger
// than this.
constexpr double kSecond = 1.1574074074074073e-05;
constexpr int32_t kJ2000 = 2451545;

inline double itrunc(double v) { return (double)F2Itrunc(v); }

// Julian centuries of the local day value split into its day and time parts.
inline double centuries(double tm1, double tm2) { return (tm2 + 0.5) * kF + (tm1 - kJ2000) * kF; }

// Moves the split day value (tm1 whole days, tm2 the rest) back by x days; returns the
// correction, whose size ends a search once it is below a second.
double stepBack(double& tm1, double& tm2, double x) {
    // Splitting x the same way as the day value keeps tm1 whole and leaves the small digits in
    // tm2, where they are not rounded away against a seven-digit day number. A negative x moves
    // the time forward.
    const double d1 = itrunc(x), d2 = x - d1;
    tm1 = tm1 - d1;
    tm2 = tm2 - d2;
    // Borrows a day: from 100 and 0.25, going back 1.5 gives 99 and -0.25, which becomes 98 and
    // 0.75. A tm2 above 1 is left alone, as only the sum of the two parts matters.
    if (tm2 < 0) {
        tm2 = tm2 + 1;
        tm1 = tm1 - 1;
    }
    return std::fabs(d1 + d2);
}

// One term amplitude * cos(rate * t + phase): amplitude and phase in degrees, rate in degrees per
// Julian century.
struct Wave {
    double amplitude, rate, phase;
};

// Rows run from the smallest amplitude to the largest. waveSum rounds after each addition, so
// reordering them can change the last bits of a longitude. The larger yearly term is added
// separately in CALsunLongitude.
constexpr Wave kSunWaves[] = {
    {0.0004, 31557, 161}, {0.0004, 29930, 48},   {0.0005, 2281, 221},   {0.0005, 155, 118},
    {0.0006, 33718, 316}, {0.0007, 9038, 64},    {0.0007, 3035, 110},   {0.0007, 65929, 45},
    {0.0013, 22519, 352}, {0.0015, 45038, 254},  {0.0018, 445267, 208}, {0.0018, 19, 159},
    {0.002, 32964, 158},  {0.02, 71998.1, 265.1},
};

constexpr Wave kMoonWaves[] = {
    {0.0003, 2322131, 191},     {0.0003, 4067, 70},          {0.0003, 549197, 220},       {0.0003, 1808933, 58},
    {0.0003, 349472, 337},      {0.0003, 381404, 354},       {0.0003, 958465, 340},       {0.0004, 12006, 187},
    {0.0004, 39871, 223},       {0.0005, 509131, 242},       {0.0005, 1745069, 24},       {0.0005, 1908795, 90},
    {0.0006, 2258267, 156},     {0.0006, 111869, 38},        {0.0007, 27864, 127},        {0.0007, 485333, 186},
    {0.0007, 405201, 50},       {0.0007, 790672, 114},       {0.0008, 1403732, 98},       {0.0009, 858602, 129},
    {0.0011, 1920802, 186},     {0.0012, 1267871, 249},      {0.0016, 1856938, 152},      {0.0018, 401329, 274},
    {0.0021, 341337, 16},       {0.0021, 71998, 85},         {0.0021, 990397, 357},       {0.0022, 818536, 151},
    {0.0023, 922466, 163},      {0.0024, 99863, 122},        {0.0026, 1379739, 17},       {0.0027, 918399, 182},
    {0.0028, 1934, 145},        {0.0037, 541062, 259},       {0.0038, 1781068, 21},       {0.004, 133, 29},
    {0.004, 1844932, 56},       {0.004, 1331734, 283},       {0.005, 481266, 205},        {0.0052, 31932, 107},
    {0.0068, 926533, 323},      {0.0079, 449334, 188},       {0.0085, 826671, 111},       {0.01, 1431597, 315},
    {0.0107, 1303870, 246},     {0.011, 489205, 142},        {0.0125, 1443603, 52},       {0.0154, 75870, 41},
    {0.0304, 513197.9, 222.5},  {0.0347, 445267.1, 27.9},    {0.0409, 441199.8, 47.4},    {0.0458, 854535.2, 148.2},
    {0.0533, 1367733.1, 280.7}, {0.0571, 377336.3, 13.2},    {0.0588, 63863.5, 124.2},    {0.1144, 966404, 276.5},
    {0.1851, 35999.05, 87.53},  {0.2136, 954397.74, 179.93}, {0.6583, 890534.22, 145.7},  {1.274, 413335.35, 10.74},
    {6.2888, 477198.868, 44.963},
};
// A row dropped or doubled in an edit would still compile and only shift the new moons slightly,
// so the count is checked here.
static_assert(sizeof(kMoonWaves) / sizeof(kMoonWaves[0]) == 61);

template <size_t N>
double waveSum(const Wave (&waves)[N], double t) {
    double s = 0;
    for (const Wave& w : waves) s = s + w.amplitude * std::cos(CALnormDeg(w.rate * t + w.phase) * kDeg);
    return s;
}

// Mended: the original searched without a limit; over years 1-9999 it settles within
// six passes, so a hundred only stops a search that can never end.
constexpr int kMaxTermPasses = 100;

// Finds the latest moment up to v at which the sun's longitude was a multiple of step; inverse
// must be 1 / step. The target is fixed once from the longitude at v, then the time is corrected
// until it fits. With step 30 and the sun at 100.3, the target is 90 and the first move is 10.3 *
// 1.0144, about 10.45 days back.
void prevTerm(double v, CALTerm* term, double step, double inverse) {
    double tm1 = itrunc(v);
    // 0.375 day is the nine hours from Japan time to universal time, which the series need; it is
    // added back when the moment is stored.
    double tm2 = v - tm1 - 0.375;
    const double t0 = step * itrunc(CALsunLongitude(centuries(tm1, tm2)) * inverse);
    for (int pass = 0; pass < kMaxTermPasses; pass++) {
        double delta = CALsunLongitude(centuries(tm1, tm2)) - t0;
        // Takes the short way round the circle. If the target is 0 and a step overshoots to 359.9,
        // the difference becomes -0.1 and the next step goes slightly forward instead of a year
        // back.
        if (delta > 180)
            delta = delta - 360;
        else if (delta < -180)
            delta = delta + 360;
        // Written as a negated comparison so that a NaN correction also ends the loop.
        if (!(stepBack(tm1, tm2, delta * 1.0144444444444445) > kSecond)) break;  // 365.2 / 360 days a degree
    }
    term->moment = tm2 + tm1 + 0.375;
    term->longitude = t0;
}

bool isLeapYear(int32_t y) { return (y % 400 == 0) || (y % 4 == 0 && y % 100 != 0); }

}  // namespace

// Brings an angle into one turn: 725 gives 5 and -30 gives 330. The negative branch can return 360
// itself, as for -360, so callers must not count on a result strictly below 360.
double CALnormDeg(double a) {
    constexpr double kInv = 0.002777777777777778;
    if (a >= 0) return a - 360 * itrunc(a * kInv);
    const double b = -a;
    return 360 - (b - 360 * itrunc(b * kInv));
}

double CALsunLongitude(double t) {
    double s = waveSum(kSunWaves, t);
    const double c = std::cos(CALnormDeg(35999.05 * t + 267.52) * kDeg);
    // The yearly term's amplitude is 1.9147 - 0.0048 * t, applied as two additions; merging them
    // would round differently.
    s = s - 0.0048 * t * c;
    s = s + 1.9147 * c;
    const double mean = CALnormDeg(CALnormDeg(36000.7695 * t) + 280.4659);
    return CALnormDeg(s + mean);
}

double CALmoonLongitude(double t) {
    const double s = waveSum(kMoonWaves, t);
    const double mean = CALnormDeg(CALnormDeg(481267.8809 * t) + 218.3162);
    return CALnormDeg(s + mean);
}

void CALprevQuarterTerm(double v, CALTerm* term) { prevTerm(v, term, 90, 0.011111111111111112); }
void CALprevPrincipalTerm(double v, CALTerm* term) { prevTerm(v, term, 30, 0.03333333333333333); }

// Steps back from v to where moon and sun share a longitude. Each degree the moon leads counts as
// 29.530589 / 360 day, so a lead of 90 degrees moves about 7.4 days back.
double CALnewMoon(double v) {
    double tm1 = itrunc(v);
    double tm2 = v - tm1 - 0.375;
    for (int lc = 1;; lc++) {
        const double t = centuries(tm1, tm2);
        const double sun = CALsunLongitude(t), moon = CALmoonLongitude(t);
        double delta = moon - sun;
        // The first pass must go backwards, so a negative lead gets a full turn: moon 10 and sun
        // 350 give -340, which becomes 20.
        if (lc == 1 && delta < 0)
            delta = CALnormDeg(delta);
        else if (sun >= 0 && sun <= 20 && moon >= 300)
            delta = 360 - CALnormDeg(delta);
        else if (std::fabs(delta) > 40)
            delta = CALnormDeg(delta);
        if (!(stepBack(tm1, tm2, delta * 0.08202941388888889) > kSecond)) break;  // 29.530589 / 360
        // A search not settled by pass 15 starts once more from 26 days before v. The pass count
        // runs on, so the first-pass rule is not applied again and pass 31 ends the loop for good.
        if (lc == 15) {
            tm1 = itrunc(v - 26);
            tm2 = 0;
        }
        if (lc > 30) {
            tm1 = v;
            tm2 = 0;
            break;
        }
    }
    return tm2 + tm1 + 0.375;
}

double CALdateToJd(const PLTsystemTime* date) {
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. 2000-01-01 becomes year 1999, month 13: 730134 + 4 - 19 +
    // 336 + 1721088 + 1 = 2451544.
    int32_t y = date->wYear, m = date->wMonth;
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    const int32_t days = F2Itrunc(365.25 * y) + F2Itrunc(0.0025 * y) - F2Itrunc(0.01 * y) +
                         F2Itrunc(30.59 * (m - 2)) + 1721088 + date->wDay;
    return days + date->wHour * 0.041666666666666664 + date->wMinute * 0.0006944444444444445 +
           date->wSecond * 1.1574074074074073e-05 + date->wMilliseconds * 1.1574074074074074e-08;
}

void CALjdToDate(PLTsystemTime* date, double v) {
    // Peels off centuries (n), years (i) and months (j) counted from March, then k moves January
    // and February into the next year. For 2451544: l = 2520114, n = 68, l = 36465, i = 99, l =
    // 337, j = 11, k = 1, giving day 1, month 1, year 2000.
    int32_t l = F2Itrunc(v + 68570);
    const int32_t n = F2Itrunc(l * 2.7379070069885075e-05);
    l = l - F2Itrunc(n * 36524.25 + 0.75);
    const int32_t i = F2Itrunc((l + 1) * 0.002737907006988508);
    l = l - F2Itrunc(i * 365.25) + 31;
    const int32_t j = F2Itrunc(l * 0.032690421706440015);
    const int32_t k = F2Itrunc(j * 0.09090909090909091);
    int32_t day = l - F2Itrunc(j * 30.59);
    const int32_t month = j + 2 - 12 * k;
    const int32_t year = 100 * n + i + k - 4900;
    if (month == 2 && day > 28) day = isLeapYear(year) ? 29 : 28;
    double f = (v - itrunc(v)) * 86400000;
    const int32_t hour = F2Itrunc(f * 2.7777777777777776e-07);
    f = f - hour * 3600000.0;
    const int32_t minute = F2Itrunc(f * 1.6666666666666667e-05);
    f = f - minute * 60000.0;
    const int32_t second = F2Itrunc(f * 0.001);
    const int32_t ms = F2Itrunc(f - second * 1000.0);
    date->wYear = (uint16_t)year;
    date->wMonth = (uint16_t)month;
    date->wDay = (uint16_t)day;
    date->wHour = (uint16_t)hour;
    date->wMinute = (uint16_t)minute;
    date->wSecond = (uint16_t)second;
    date->wMilliseconds = (uint16_t)ms;
}

// The first day of month 1 gives 0, and month 8 day 15 gives 21 mod 6 = 3. The cycle advances
// daily but restarts with each month's number.
int32_t CALrokuyo(int32_t month, int32_t day) { return SAFEmod(WRAPsub(WRAPadd(month, day), 2), 6); }

// Lays out five lunar months from the equinox or solstice before v, numbers them by the sun's
// longitude, and then looks up the day in that table. Comparisons use whole local days, not
// moments.
void CALjdToOldDate(double v, CALOldDate* old) {
    CALTerm c[4];
    CALprevQuarterTerm(v, &c[0]);
    // Principal terms lie about 30 days apart, so searching back from 32 days after one finds the
    // next.
    for (int i = 1; i < 4; i++) CALprevPrincipalTerm(c[i - 1].moment + 32, &c[i]);

    double nm[5];
    nm[0] = CALnewMoon(c[0].moment);
    for (int i = 1; i < 5; i++) {
        nm[i] = CALnewMoon(nm[i - 1] + 30);
        // Two results within 26 days are the same new moon found again, so the search is repeated
        // from further ahead.
        if (std::abs(F2Itrunc(nm[i - 1]) - F2Itrunc(nm[i])) <= 26) nm[i] = CALnewMoon(nm[i - 1] + 35);
    }
    const int32_t c0 = F2Itrunc(c[0].moment);
    // Shifts the list by one where needed, so that month 0 is the one holding the quarter term;
    // its number is derived from that term.
    if (F2Itrunc(nm[1]) <= c0) {
        for (int i = 0; i < 4; i++) nm[i] = nm[i + 1];
        nm[4] = CALnewMoon(nm[3] + 35);
    } else if (F2Itrunc(nm[0]) > c0) {
        for (int i = 4; i > 0; i--) nm[i] = nm[i - 1];
        nm[0] = CALnewMoon(nm[1] - 27);
    }
    // Four whole months fitting between the first and last term, which are only three term
    // intervals apart, means one of them lacks a term and is a leap month.
    bool leapPossible = F2Itrunc(nm[4]) <= F2Itrunc(c[3].moment);

    struct Month {
        int32_t number, leap, start;
    } m[5];
    // Longitude 270 gives month 11, 0 gives 2, 90 gives 5 and 180 gives 8.
    m[0].number = 2 - F2Itrunc(c[0].longitude * -0.03333333333333333);
    if (m[0].number > 12) m[0].number -= 12;
    m[0].leap = 0;
    m[0].start = F2Itrunc(nm[0]);
    for (int i = 1; i < 5; i++) {
        const int32_t term = F2Itrunc(c[i - 1].moment);
        // The month without its term repeats the number before it, so 5, 6 turns into 5, leap 5,
        // and the next month becomes 6. Month 0 is excluded because it has no predecessor in the
        // table, and clearing the flag allows one leap month at most.
        if (leapPossible && i != 1 && (term <= F2Itrunc(nm[i - 1]) || term >= F2Itrunc(nm[i]))) {
            m[i - 1].number = m[i - 2].number;
            m[i - 1].leap = 1;
            m[i - 1].start = F2Itrunc(nm[i - 1]);
            leapPossible = false;
        }
        m[i].number = m[i - 1].number + 1;
        if (m[i].number > 12) m[i].number -= 12;
        m[i].leap = 0;
        m[i].start = F2Itrunc(nm[i]);
    }

    const int32_t day = F2Itrunc(v);
    // Stays 4 when the day lies after the last start.
    int k = 4;
    for (int i = 0; i < 5; i++) {
        if (day < m[i].start) {
            k = i > 0 ? i - 1 : 0;  // mended: a day before the first month is clamped to it
            break;
        }
        if (day == m[i].start) {
            k = i;
            break;
        }
    }
    old->leapMonth = m[k].leap;
    old->month = m[k].number;
    old->day = day - m[k].start + 1;
    // Mended: the month after the last one laid out is not known; its length reads 0.
    old->monthLength = k < 4 ? m[k + 1].start - m[k].start : 0;

    PLTsystemTime g{};
    CALjdToDate(&g, v);
    old->year = g.wYear;
    // An old month 10 to 12 that is ahead of the Gregorian month still belongs to the previous
    // year: old month 12 in January 2000 is in 1999.
    if (old->month > 9 && old->month > g.wMonth) old->year -= 1;
    old->rokuyo = CALrokuyo(old->month, old->day);
}

int32_t CALisSolarTermDay(double v, double longitude) {
    const int32_t d = F2Itrunc(v);
    // Local midnight in the series' time: the half day that centuries adds, less the nine hours.
    constexpr double kDayStart = 3.4223134839151265e-06;  // 0.125 / 36525
    const double l1 = CALsunLongitude((d - kJ2000) * kF + kDayStart);
    const double l2 = CALsunLongitude((d + 1 - kJ2000) * kF + kDayStart);
    const double target = CALnormDeg(longitude);
    // The interval from this midnight to the next is half-open, so a term exactly at midnight
    // belongs to the day it starts.
    if (l1 <= l2) return l1 <= target && target < l2;
    // The longitude passed 360 during the day: from 359.6 to 0.6, a target of 0 matches.
    return target >= l1 || target < l2;
}
