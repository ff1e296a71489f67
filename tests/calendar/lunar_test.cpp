#include "calendar/caldate.h"
#include "calendar/lunar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

SYSTEMTIME date(int y, int m, int d, int h = 0, int min = 0) {
    return SYSTEMTIME{(uint16_t)y, (uint16_t)m, 0, (uint16_t)d, (uint16_t)h, (uint16_t)min, 0, 0};
}

double jd(int y, int m, int d, int h = 0, int min = 0) {
    const SYSTEMTIME t = date(y, m, d, h, min);
    return CALdateToJd(&t);
}

}  // namespace

TEST(Lunar, DayValues) {
    EXPECT_EQ(jd(2000, 1, 1), 2451544.0);
    EXPECT_NEAR(jd(2005, 3, 15, 12, 30), 2453444.5208333, 1e-6);
    SYSTEMTIME t{};
    t.wDayOfWeek = 5;
    CALjdToDate(&t, 2453444.75);
    EXPECT_EQ(t.wYear, 2005);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 15);
    EXPECT_EQ(t.wHour, 18);
    EXPECT_EQ(t.wMinute, 0);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 0);
    EXPECT_EQ(t.wDayOfWeek, 5);  // left as it was
}

// Every day of 1800-2199 against the standard library's civil calendar: the day value's
// integer part is the day number + 1,721,424, and converting back gives the same date.
TEST(Lunar, RoundTripEveryDay1800To2199) {
    using namespace std::chrono;
    const sys_days first = year{1800} / January / 1, last = year{2199} / December / 31;
    constexpr int kEpoch = 2440588 - 1;  // the day value of 1969-12-31 + 1 = 1970-01-01
    for (sys_days d = first; d <= last; d += days{1}) {
        const year_month_day ymd{d};
        const SYSTEMTIME t = date((int)ymd.year(), (int)(unsigned)ymd.month(), (int)(unsigned)ymd.day());
        const double v = CALdateToJd(&t);
        const int expected = (int)d.time_since_epoch().count() + kEpoch;
        ASSERT_EQ(v, (double)expected) << (int)ymd.year() << "-" << (unsigned)ymd.month() << "-" << (unsigned)ymd.day();
        ASSERT_EQ(CALdayNumber(&t) + 1721424, expected);
        SYSTEMTIME back{};
        CALjdToDate(&back, v);
        ASSERT_EQ(back.wYear, t.wYear) << expected;
        ASSERT_EQ(back.wMonth, t.wMonth) << expected;
        ASSERT_EQ(back.wDay, t.wDay) << expected;
        ASSERT_EQ(back.wHour, 0);
    }
}

TEST(Lunar, NormDeg) {
    struct Case {
        double in, out;
    } cases[] = {{-360, 360}, {-30, 330}, {725, 5}, {360, 0}, {0, 0}, {359.5, 359.5}, {-720, 360}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CALnormDeg(c.in), c.out) << c.in;
}

TEST(Lunar, OldDates) {
    struct Case {
        int y, m, d;
        CALOldDate old;
    } cases[] = {
        {2005, 2, 9, {2005, 0, 1, 1, 29, 0}},   {2005, 3, 15, {2005, 0, 2, 6, 30, 0}},
        {2005, 3, 31, {2005, 0, 2, 22, 30, 4}}, {2005, 1, 1, {2004, 0, 11, 21, 29, 0}},
        {2006, 1, 28, {2005, 0, 12, 29, 29, 3}}, {2006, 1, 29, {2006, 0, 1, 1, 30, 0}},
        {2004, 3, 21, {2004, 1, 2, 1, 29, 1}},  {2017, 6, 24, {2017, 1, 5, 1, 29, 4}},
    };
    for (const Case& c : cases) {
        CALOldDate o{};
        CALjdToOldDate(jd(c.y, c.m, c.d), &o);
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(o.year, c.old.year);
        EXPECT_EQ(o.leapMonth, c.old.leapMonth);
        EXPECT_EQ(o.month, c.old.month);
        EXPECT_EQ(o.day, c.old.day);
        EXPECT_EQ(o.monthLength, c.old.monthLength);
        EXPECT_EQ(o.rokuyo, c.old.rokuyo);
    }
}

TEST(Lunar, TermAndNewMoon) {
    CALTerm term{};
    CALprevQuarterTerm(jd(2005, 3, 15), &term);
    EXPECT_EQ(term.longitude, 270);
    SYSTEMTIME t{};
    CALjdToDate(&t, term.moment);
    EXPECT_EQ(t.wYear, 2004);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 21);

    // The new moon of 2005-03-10 at about 18:12 local time.
    const double nm = CALnewMoon(jd(2005, 3, 15));
    CALjdToDate(&t, nm);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 10);
    EXPECT_EQ(t.wHour, 18);
    EXPECT_NEAR(t.wMinute, 12, 1);
    EXPECT_LE(nm, jd(2005, 3, 15));

    // A principal term lies on a multiple of 30 degrees, at or before the day value.
    CALprevPrincipalTerm(jd(2005, 3, 15), &term);
    EXPECT_EQ(term.longitude, 330);
    CALjdToDate(&t, term.moment);
    EXPECT_EQ(t.wMonth, 2);
    EXPECT_EQ(t.wDay, 18);
}

TEST(Lunar, EquinoxDays) {
    struct Case {
        int y, m, firstDay, lastDay, hitDay;
        double longitude;
    } cases[] = {{2005, 3, 18, 24, 20, 0}, {2006, 3, 18, 24, 21, 0}, {2005, 9, 20, 26, 23, 180}};
    for (const Case& c : cases) {
        for (int d = c.firstDay; d <= c.lastDay; d++) {
            EXPECT_EQ(CALisSolarTermDay(jd(c.y, c.m, d, 15), c.longitude), d == c.hitDay ? 1 : 0)
                << c.y << "-" << c.m << "-" << d;
        }
    }
    // The longitude is normalised first: 360 is the spring equinox too.
    EXPECT_EQ(CALisSolarTermDay(jd(2005, 3, 20), 360), 1);
}

TEST(Lunar, Rokuyo) {
    EXPECT_EQ(CALrokuyo(1, 1), 0);
    EXPECT_EQ(CALrokuyo(12, 29), 3);
    EXPECT_EQ(CALrokuyo(2, 6), 0);
    EXPECT_EQ(CALrokuyo(2, 22), 4);
}

// Across the whole range of years the searches end and give dates of the right shape:
// months 1-12, days within a month of 29 or 30 days (0 for the last month laid out).
TEST(Lunar, OldDatesWellFormedOverYears1To9999) {
    for (int y = 1; y <= 9999; y += 7) {
        for (int m : {1, 5, 9, 12}) {
            const double v = jd(y, m, 15);
            CALOldDate o{};
            CALjdToOldDate(v, &o);
            SCOPED_TRACE(testing::Message() << y << "-" << m);
            ASSERT_GE(o.month, 1);
            ASSERT_LE(o.month, 12);
            ASSERT_GE(o.day, 1);
            ASSERT_LE(o.day, 30);
            ASSERT_TRUE(o.monthLength == 0 || o.monthLength == 29 || o.monthLength == 30) << o.monthLength;
            if (o.monthLength) {
                ASSERT_LE(o.day, o.monthLength);
            }
            ASSERT_GE(o.rokuyo, 0);
            ASSERT_LT(o.rokuyo, 6);
            ASSERT_TRUE(o.year == y || o.year == y - 1);
        }
    }
}

// Day values far outside the series' range (the year field allows 0 to 65535) still end
// every search.
TEST(Lunar, ExtremeDayValuesEnd) {
    for (double v : {jd(0, 1, 1), jd(65535, 12, 31), 0.0, -1e6}) {
        CALOldDate o{};
        CALjdToOldDate(v, &o);
        CALTerm term{};
        CALprevPrincipalTerm(v, &term);
        EXPECT_EQ(std::fmod(term.longitude, 30), 0) << v;
    }
}
