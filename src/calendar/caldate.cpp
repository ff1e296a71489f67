/*
 * Does the date arithmetic for SYSTEMTIME records and matches a day against the calendar's plans.
 * Dates convert to a running day number, from which weekdays and repeat distances follow;
 * CALnormalize and CALaddDays both settle surplus days through carryDays. CALmatchDay walks the
 * plans in index order, lets planHits decide on each, and collects mask bits as it goes, since
 * some holiday rules look at the bits gathered so far. The hits are then sorted by time into a
 * heap array that the day owns until CALfreeDay releases it.
 */
#include "calendar/caldate.h"
#include "calendar/calobj.h"
#include "calendar/lunar.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kCycleDays = 146097;  // days in 400 Gregorian years
// Days in the 65,536 years of the 16-bit year field, after which it comes round again.
constexpr int32_t kWrapDays = 65536 * 365 + 16384 - 656 + 164;

bool isLeap(int32_t y) { return (y % 400 == 0) || (y % 4 == 0 && y % 100 != 0); }

int32_t monthLength(int32_t year, int32_t month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeap(year) ? 29 : kMonthDays[month - 1];
}

// Brings a day count below 1 or above its month's length into the month, stepping
// the month (and year) back or forward. The month must lie in 1-12.
template <typename Year>
void carryDays(Year& year, int32_t& month, int64_t& day) {
    while (day < 1) {
        if (--month < 1) {
            month = 12;
            // A 16-bit Year, as in CALaddDays, wraps here from 0 to 65535; CALnormalize passes an
            // int32_t, so its limits still see a year below 1.
            year = (Year)(year - 1);
        }
        day += monthLength(year, month);
    }
    for (int32_t len; day > (len = monthLength(year, month));) {
        day -= len;
        if (++month > 12) {
            month = 1;
            year = (Year)(year + 1);
        }
    }
}

// Floor division and its remainder, for the carries of the time fields.
inline int32_t floorDiv(int32_t a, int32_t b) { return a / b - ((a % b) < 0); }
// For b = 60, a = -1 gives quotient -1 and remainder 59, so a negative field borrows from the next
// larger one.
inline int32_t floorMod(int32_t a, int32_t b) { return a - floorDiv(a, b) * b; }

inline int16_t s16(uint16_t v) { return (int16_t)v; }

bool weekdayMatches(const SYSTEMTIME& p, const SYSTEMTIME& d) { return p.wDayOfWeek == d.wDayOfWeek; }

int32_t dayDistance(const SYSTEMTIME& p, const SYSTEMTIME& d) {
    return std::abs(CALdayNumber(&p) - CALdayNumber(&d));
}

bool solarTermDuring(const SYSTEMTIME& d, double longitude) {
    return CALisSolarTermDay(CALdateToJd(&d), longitude) != 0;
}

bool planHits(const CALPlan& plan, const SYSTEMTIME& d, uint32_t maskSoFar, const CALDay* prev,
              const CALDay* next) {
    const SYSTEMTIME& p = plan.when;
    const uint32_t kind = plan.kindFlags & CALK_KIND;
    const uint32_t holidayBits = CALM_21 | CALM_22 | CALM_23;
    switch (kind) {
        case 0: return p.wYear == d.wYear && p.wMonth == d.wMonth && p.wDay == d.wDay;
        case 16: return p.wMonth == d.wMonth && p.wDay == d.wDay;
        case 18:
            // Days 8 to 14 give 1, so a plan on the 10th means the second such weekday of the
            // month.
            return p.wMonth == d.wMonth && (p.wDay - 1) / 7 == (d.wDay - 1) / 7 && weekdayMatches(p, d);
        case 32: return p.wDay == d.wDay;
        // Counts from the month's end: 30 January has one day after it, and so does 27 February in
        // a 28-day month.
        case 33: return CALdaysInMonth(&p) - p.wDay == CALdaysInMonth(&d) - d.wDay;
        case 34: return (p.wDay - 1) / 7 == (d.wDay - 1) / 7 && weekdayMatches(p, d);
        case 48: return weekdayMatches(p, d);
        case 64: return true;
        case 80:
            return prev && (prev->mask & (CALM_23 | CALM_22)) == (CALM_23 | CALM_22) && !(maskSoFar & holidayBits);
        case 81: return d.wMonth == 3 && d.wDay >= 18 && d.wDay <= 24 && solarTermDuring(d, 0);
        case 82: return d.wMonth == 9 && d.wDay >= 20 && d.wDay <= 26 && solarTermDuring(d, 180);
        case 83: {
            auto between = [](const CALDay* n) { return (n->mask & holidayBits) == CALM_23; };
            return prev && next && between(prev) && between(next) && !(maskSoFar & holidayBits);
        }
        default: break;
    }
    // Kind 49 repeats every 14 days and kind 63 every 112; the distance has no sign, so days
    // before the plan's date hit too.
    if (kind >= 49 && kind <= 63) return weekdayMatches(p, d) && dayDistance(p, d) % (7 * (int32_t)(kind - 47)) == 0;
    if (kind >= 65 && kind <= 79) return dayDistance(p, d) % (int32_t)(kind - 63) == 0;
    return false;
}

// Mended: the key is 64-bit; plan files allow time fields whose 32-bit key overflowed.
int64_t timeKey(const CALPlan& plan) {
    const SYSTEMTIME& w = plan.when;
    int64_t key = (((int64_t)s16(w.wHour) * 60 + s16(w.wMinute)) * 60 + s16(w.wSecond)) * 1000 + s16(w.wMilliseconds);
    // 23:00 becomes 82800000 - 86400000 = -3600000 and sorts before midnight's 0.
    if (plan.kindFlags & CALK_PREVDAY) key -= 86400000;
    return key;
}

// Shell sort with the gaps 1, 4, 13, 40, ... over (time key, plan index).
void sortHits(int32_t* hits, int32_t n, const CALPlan* plans) {
    // Equal times fall back to the plan index; without it the shell sort, which is not stable,
    // could reorder them.
    auto before = [plans](int32_t a, int32_t b) {
        const int64_t ka = timeKey(plans[a]), kb = timeKey(plans[b]);
        return ka < kb || (ka == kb && a < b);
    };
    // For n = 20 the gap grows 1, 4, 13, and the passes run with 13, 4 and 1.
    int32_t gap = 1;
    while (gap < n / 3) gap = 3 * gap + 1;
    for (; gap > 0; gap /= 3) {
        for (int32_t i = gap; i < n; i++) {
            const int32_t v = hits[i];
            int32_t j = i;
            for (; j >= gap && before(v, hits[j - gap]); j -= gap) hits[j] = hits[j - gap];
            hits[j] = v;
        }
    }
}

}  // namespace

int32_t CALdaysInMonth(const SYSTEMTIME* date) { return monthLength(date->wYear, date->wMonth); }

int32_t CALdayNumber(const SYSTEMTIME* date) {
    const int32_t y = (int32_t)date->wYear - 1;
    // 2005-03-15 gives 731460 + 501 - 20 + 5 = 731946, then 59 for January and February and 15, so
    // 732020; mod 7 that is 2, a Tuesday.
    int32_t n = 365 * y + y / 4 - y / 100 + y / 400;
    for (int32_t m = 1; m < date->wMonth && m <= 12; m++) n += monthLength(date->wYear, m);
    return n + date->wDay;
}

int32_t CALnormalize(SYSTEMTIME* date) {
    if (!date) return 0;
    int32_t year = s16(date->wYear), month = s16(date->wMonth);
    // Month 0 gives -1 year and month 12; carryDays needs a month in 1-12, so this comes first.
    const int32_t years = floorDiv(month - 1, 12);
    year += years;
    month -= years * 12;

    int32_t ms = s16(date->wMilliseconds), sec = s16(date->wSecond), min = s16(date->wMinute);
    int32_t hour = s16(date->wHour);
    // Each carry is added before the next larger field is divided, so the order must stay from
    // milliseconds up to days.
    sec += floorDiv(ms, 1000);
    ms = floorMod(ms, 1000);
    min += floorDiv(sec, 60);
    sec = floorMod(sec, 60);
    hour += floorDiv(min, 60);
    min = floorMod(min, 60);
    int64_t day = (int64_t)s16(date->wDay) + floorDiv(hour, 24);
    hour = floorMod(hour, 24);
    carryDays(year, month, day);

    if (year < 1) {
        *date = SYSTEMTIME{1, 1, 0, 1, 0, 0, 0, 0};
    } else if (year > 9999) {
        *date = SYSTEMTIME{9999, 12, 0, 31, 23, 59, 59, 999};
    } else {
        *date = SYSTEMTIME{(uint16_t)year, (uint16_t)month, 0,           (uint16_t)day,
                           (uint16_t)hour, (uint16_t)min,   (uint16_t)sec, (uint16_t)ms};
    }
    // Recomputed on all three paths; the caller's weekday is never read.
    date->wDayOfWeek = (uint16_t)(CALdayNumber(date) % 7);
    return 1;
}

int32_t CALaddDays(SYSTEMTIME* date, int32_t n) {
    int64_t day = (int64_t)date->wDay + n;
    // n = -15 gives 7 - 1 = 6 steps forward, the same as one back; the stored weekday must already
    // be right, as it is stepped and not recomputed.
    const int32_t step = n >= 0 ? n % 7 : 7 - (int32_t)((-(int64_t)n) % 7);
    date->wDayOfWeek = (uint16_t)((date->wDayOfWeek + step) % 7);
    uint16_t year = date->wYear;
    int32_t month = date->wMonth;
    // Mended: a month outside 1-12 has no length, and stepping from it never ended;
    // it is brought into range first.
    if (month < 1 || month > 12) {
        const int32_t years = floorDiv(month - 1, 12);
        year = (uint16_t)(year + years);
        month -= years * 12;
    }
    // Whole turns of the 16-bit year and 400-year cycles first, so that a large n takes
    // few steps; a cycle is taken only where the year cannot wrap within it.
    while (day > kWrapDays) day -= kWrapDays;
    while (day < -kWrapDays) day += kWrapDays;
    // A 400-year cycle repeats the same month lengths, so the month stands: day 146100 in 2000
    // becomes day 3 in 2400.
    while (day > kCycleDays && year <= 65535 - 400) {
        day -= kCycleDays;
        year = (uint16_t)(year + 400);
    }
    while (day < -kCycleDays && year >= 400) {
        day += kCycleDays;
        year = (uint16_t)(year - 400);
    }
    carryDays(year, month, day);
    date->wYear = year;
    date->wMonth = (uint16_t)month;
    date->wDay = (uint16_t)day;
    return 1;
}

int32_t CALfreeDay(CALDay* day, const CALCalendar*) {
    if (!day) return 1;
    // The date and rokuyo stay, and nulling the pointer lets the same day be freed again.
    std::free(day->hits);
    day->hits = nullptr;
    day->hitCount = 0;
    day->mask = 0;
    day->alarm = 0;
    return 1;
}

int32_t CALmatchDay(CALDay* day, const CALCalendar* cal, const CALDay* prev, const CALDay* next) {
    CALfreeDay(day, cal);
    static std::vector<int32_t> found;  // the hits in index order; kept between calls
    found.clear();
    for (int32_t i = 0; i < cal->planCount; i++) {
        const CALPlan& plan = cal->plans[i];
        if (!planHits(plan, day->date, day->mask, prev, next)) continue;
        day->mask |= plan.kindFlags & CALK_MASKBITS;
        found.push_back(i);
    }
    const int32_t n = (int32_t)found.size();
    if (n == 0) return 1;
    int32_t* hits = (int32_t*)std::malloc(sizeof(int32_t) * (size_t)n);
    // The mask is already filled here, while hits stays null and hitCount and alarm stay 0.
    if (!hits) return 0;
    std::memcpy(hits, found.data(), sizeof(int32_t) * (size_t)n);
    sortHits(hits, n, cal->plans);
    day->hits = hits;
    day->hitCount = n;
    for (int32_t i = 0; i < n; i++) {
        const uint32_t f = cal->plans[hits[i]].kindFlags;
        if ((f & CALK_ALARM) && !(f & CALK_NOALARM)) day->alarm = 1;
    }
    return 1;
}
