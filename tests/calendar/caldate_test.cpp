/*
 * Tests the calendar's date arithmetic and the matching of plans against a day. Dates are
 * SYSTEMTIME values with unsigned 16-bit fields, so negative numbers are cast in and CALnormalize
 * carries them back into range. For matching, Plans fills a CALCalendar from a list, and
 * CALmatchDay writes hit indices, a mask and an alarm into a CALDay. That day holds its hit list
 * until CALfreeDay, and its weekday must be right beforehand, since weekly plans compare it.
 */
#include "calendar/caldate.h"
#include "calendar/calobj.h"
#include "calendar/plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// SYSTEMTIME keeps the weekday between month and day, unlike the arguments here. The casts turn -1
// into 65535, which CALnormalize takes as -1; the weekday is stored unchecked.
SYSTEMTIME date(int y, int m, int d, int wd = 0) {
    return SYSTEMTIME{(uint16_t)y, (uint16_t)m, (uint16_t)wd, (uint16_t)d, 0, 0, 0, 0};
}
SYSTEMTIME normalized(int y, int m, int d) {
    SYSTEMTIME t = date(y, m, d);
    CALnormalize(&t);
    return t;
}

void expectDate(const SYSTEMTIME& t, int y, int m, int d, int wd) {
    EXPECT_EQ(t.wYear, y);
    EXPECT_EQ(t.wMonth, m);
    EXPECT_EQ(t.wDay, d);
    EXPECT_EQ(t.wDayOfWeek, wd);
}

// The low byte of kind chooses the repeat rule; the bits above it are mask bits and flags such as
// CALK_ALARM.
CALPlan plan(uint32_t kind, int y, int m, int d, int wd, int h = 0, int min = 0) {
    CALPlan p{};
    p.kindFlags = kind;
    p.when = SYSTEMTIME{(uint16_t)y, (uint16_t)m, (uint16_t)wd, (uint16_t)d, (uint16_t)h, (uint16_t)min, 0, 0};
    return p;
}

// A calendar holding just the given plans.
struct Plans {
    CALCalendar cal{};
    explicit Plans(const std::vector<CALPlan>& plans) {
        for (const CALPlan& p : plans) CALaddPlan(nullptr, &cal, &p);
    }
    ~Plans() { CALfreePlans(&cal); }
    // Whether the only plan hits y-m-d (weekday computed).
    bool hits(int y, int m, int d, const CALDay* prev = nullptr, const CALDay* next = nullptr) {
        CALDay day{};
        day.date = normalized(y, m, d);
        EXPECT_EQ(CALmatchDay(&day, &cal, prev, next), 1);
        const bool hit = day.hitCount > 0;
        CALfreeDay(&day, &cal);
        return hit;
    }
};

// A neighbouring day with nothing but its mask, which is enough for the rules that look at the day
// before or after.
CALDay withMask(uint32_t mask) {
    CALDay d{};
    d.mask = mask;
    return d;
}

}  // namespace

TEST(CalDate, DayNumbersAndMonthLengths) {
    const SYSTEMTIME first = date(1, 1, 1), ides = date(2005, 3, 15);
    EXPECT_EQ(CALdayNumber(&first), 1);
    EXPECT_EQ(CALdayNumber(&first) % 7, 1);  // a Monday
    // 2004 full years give 2004 * 365 + 486 leap days = 731946, and 15 March is day 74 of 2005:
    // 732020.
    EXPECT_EQ(CALdayNumber(&ides), 732020);
    EXPECT_EQ(CALdayNumber(&ides) % 7, 2);  // a Tuesday
    struct Case {
        int y, m, days;
    } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2005, 2, 28}, {2005, 4, 30}, {2005, 12, 31}};
    for (const Case& c : cases) {
        const SYSTEMTIME t = date(c.y, c.m, 1);
        EXPECT_EQ(CALdaysInMonth(&t), c.days) << c.y << "-" << c.m;
    }
    const SYSTEMTIME bad = date(2005, 13, 1);
    EXPECT_EQ(CALdaysInMonth(&bad), 0);
}

TEST(CalDate, Normalize) {
    expectDate(normalized(2005, 2, 30), 2005, 3, 2, 3);
    expectDate(normalized(2005, 3, 0), 2005, 2, 28, 1);
    expectDate(normalized(2005, 14, 1), 2006, 2, 1, 3);
    // Month 0 is December of the year before, so month -1 is November 2004.
    expectDate(normalized(2005, -1, 1), 2004, 11, 1, 1);

    SYSTEMTIME t = date(2005, 1, 1, 6);
    // One millisecond before midnight borrows through all the fields, back into the previous year.
    t.wMilliseconds = (uint16_t)-1;
    EXPECT_EQ(CALnormalize(&t), 1);
    expectDate(t, 2004, 12, 31, 5);
    EXPECT_EQ(t.wHour, 23);
    EXPECT_EQ(t.wMinute, 59);
    EXPECT_EQ(t.wSecond, 59);
    EXPECT_EQ(t.wMilliseconds, 999);

    // Carries out of hours and minutes, and a minute offset that goes back a day.
    t = date(2005, 3, 15);
    // 61 minutes carry one hour, and 47 + 1 = 48 hours carry two days.
    t.wHour = 47;
    t.wMinute = 61;
    CALnormalize(&t);
    expectDate(t, 2005, 3, 17, 4);
    EXPECT_EQ(t.wHour, 0);
    EXPECT_EQ(t.wMinute, 1);
    t = date(2005, 3, 1);
    t.wMinute = (uint16_t)-90;
    CALnormalize(&t);
    expectDate(t, 2005, 2, 28, 1);
    EXPECT_EQ(t.wHour, 22);
    EXPECT_EQ(t.wMinute, 30);

    // Results are held between year 1 and year 9999. Past the upper end the time is clamped too:
    // the hour 5 set further down becomes 23.
    t = date(1, 1, 1);
    t.wSecond = (uint16_t)-1;
    CALnormalize(&t);
    expectDate(t, 1, 1, 1, 1);
    EXPECT_EQ(t.wSecond, 0);
    t = date(9999, 12, 31);
    t.wDay = 32;
    t.wHour = 5;
    CALnormalize(&t);
    expectDate(t, 9999, 12, 31, 5);
    EXPECT_EQ(t.wHour, 23);
    EXPECT_EQ(t.wMilliseconds, 999);

    // The weekday is always recomputed.
    t = date(2005, 3, 15, 6);
    CALnormalize(&t);
    EXPECT_EQ(t.wDayOfWeek, 2);
    EXPECT_EQ(CALnormalize(nullptr), 0);
}

TEST(CalDate, AddDays) {
    SYSTEMTIME t = date(2005, 3, 1, 2);
    CALaddDays(&t, -1);
    expectDate(t, 2005, 2, 28, 1);
    t = date(2005, 3, 1, 2);
    CALaddDays(&t, 365);
    expectDate(t, 2006, 3, 1, 3);
    // The weekday moves from its stored value, not from the date.
    t = date(2005, 3, 1, 5);
    CALaddDays(&t, -8);
    expectDate(t, 2005, 2, 21, 4);
    // Time fields stay; a far move lands where the day numbers say.
    t = date(2005, 3, 15, 2);
    t.wHour = 7;
    CALaddDays(&t, 1000000);
    EXPECT_EQ(CALdayNumber(&t), 732020 + 1000000);
    EXPECT_EQ(t.wDayOfWeek, CALdayNumber(&t) % 7);
    EXPECT_EQ(t.wHour, 7);
    CALaddDays(&t, -1000000);
    expectDate(t, 2005, 3, 15, 2);
}

// The year field wraps as a 16-bit number; the largest moves end where day-by-month
// stepping would, and at once.
TEST(CalDate, AddDaysAcrossTheYearWrap) {
    // Year 0 counts as a leap year here. The sum is 23936532 days, which leaves 4 modulo 7, so the
    // move below returns to the same date with weekday (2 + 4) % 7 = 6.
    int32_t wrapDays = 0;  // the days of the years 0 to 65535
    for (int y = 0; y < 65536; y++) wrapDays += (y % 400 == 0 || (y % 4 == 0 && y % 100 != 0)) ? 366 : 365;
    SYSTEMTIME t = date(2005, 3, 15, 2);
    CALaddDays(&t, wrapDays);
    expectDate(t, 2005, 3, 15, (2 + wrapDays % 7) % 7);
    t = date(65535, 12, 31, 0);
    CALaddDays(&t, 1);
    expectDate(t, 0, 1, 1, 1);
    CALaddDays(&t, -1);
    expectDate(t, 65535, 12, 31, 0);
    t = date(2005, 3, 15, 2);
    // The three moves add up to 0, so date and weekday must return; they try both extremes of the
    // argument.
    CALaddDays(&t, INT32_MIN);
    CALaddDays(&t, INT32_MAX);
    CALaddDays(&t, 1);
    expectDate(t, 2005, 3, 15, 2);
}

// Mended: a month outside 1-12 never ended the stepping; it is brought into range.
TEST(CalDate, AddDaysFromAMonthOutOfRange) {
    // Month 13 becomes January 2006 and its day 40 becomes 9 February. This happens even for a
    // move of 0, which leaves the stored weekday alone.
    SYSTEMTIME t = date(2005, 13, 40, 0);
    CALaddDays(&t, 0);
    expectDate(t, 2006, 2, 9, 0);
    t = date(2005, 0, 0, 0);
    CALaddDays(&t, 1);
    expectDate(t, 2004, 12, 1, 1);
}

// Kind 0 hits its own date, 16 that date in other years, 18 the weekday of the same rank in that
// month: 19 September 2005 is a third Monday, as is 18 September 2006. Kind 32 repeats monthly by
// day, 34 by ranked weekday. Kind 33 counts from the month's end, so 30 January, the last day but
// one, gives 27 February.
TEST(CalDate, RepeatKinds) {
    // Kinds from 48 step in weeks and from 64 in days, both ways from the plan's date: 49 is every
    // 2 weeks, 63 every 16 weeks (1 March to 21 June is 112 days), 79 every 16 days. 81 and 82 hit
    // the spring and autumn equinox, whose dates vary by year. 47, 84 and 255 hit nothing, not
    // even the plan's own date.
    struct Case {
        CALPlan p;
        int y, m, d;
        bool hit;
    } cases[] = {
        {plan(0, 2005, 3, 15, 2), 2005, 3, 15, true},   {plan(0, 2005, 3, 15, 2), 2006, 3, 15, false},
        {plan(16, 2005, 3, 15, 2), 2010, 3, 15, true},  {plan(16, 2005, 3, 15, 2), 2010, 4, 15, false},
        {plan(18, 2005, 9, 19, 1), 2006, 9, 18, true},  {plan(18, 2005, 9, 19, 1), 2006, 9, 11, false},
        {plan(18, 2005, 9, 19, 1), 2006, 10, 16, false}, {plan(32, 2005, 3, 15, 2), 2007, 8, 15, true},
        {plan(32, 2005, 3, 15, 2), 2007, 8, 16, false}, {plan(33, 2005, 1, 31, 1), 2005, 2, 28, true},
        {plan(33, 2005, 1, 31, 1), 2005, 4, 30, true},  {plan(33, 2005, 1, 31, 1), 2005, 4, 29, false},
        {plan(33, 2005, 1, 30, 0), 2005, 2, 27, true},  {plan(34, 2005, 3, 15, 2), 2005, 7, 19, true},
        {plan(34, 2005, 3, 15, 2), 2005, 7, 12, false}, {plan(48, 2005, 3, 15, 2), 2001, 1, 2, true},
        {plan(48, 2005, 3, 15, 2), 2001, 1, 3, false},  {plan(49, 2005, 3, 1, 2), 2005, 3, 15, true},
        {plan(49, 2005, 3, 1, 2), 2005, 2, 15, true},   {plan(49, 2005, 3, 1, 2), 2005, 3, 8, false},
        {plan(49, 2005, 3, 1, 3), 2005, 3, 15, false},  {plan(49, 2005, 3, 1, 3), 2005, 3, 16, false},
        {plan(63, 2005, 3, 1, 2), 2005, 6, 21, true},   {plan(63, 2005, 3, 1, 2), 2005, 6, 14, false},
        {plan(64, 2005, 3, 1, 2), 1999, 12, 31, true},  {plan(65, 2005, 3, 1, 2), 2005, 2, 27, true},
        {plan(65, 2005, 3, 1, 2), 2005, 2, 28, false},  {plan(79, 2005, 3, 1, 2), 2005, 3, 17, true},
        {plan(79, 2005, 3, 1, 2), 2005, 3, 16, false},  {plan(81, 2000, 1, 1, 0), 2005, 3, 20, true},
        {plan(81, 2000, 1, 1, 0), 2005, 3, 21, false},  {plan(81, 2000, 1, 1, 0), 2006, 3, 21, true},
        {plan(82, 2000, 1, 1, 0), 2005, 9, 23, true},   {plan(82, 2000, 1, 1, 0), 2005, 9, 22, false},
        {plan(47, 2005, 3, 15, 2), 2005, 3, 15, false}, {plan(84, 2005, 3, 15, 2), 2005, 3, 15, false},
        {plan(0x1FF, 2005, 3, 15, 2), 2005, 3, 15, false},
    };
    for (const Case& c : cases) {
        Plans plans({c.p});
        EXPECT_EQ(plans.hits(c.y, c.m, c.d), c.hit)
            << "kind " << (c.p.kindFlags & 0xFF) << " on " << c.y << "-" << c.m << "-" << c.d;
    }
    // A stored weekday of 7 never matches.
    Plans weekly({plan(48, 2005, 3, 15, 7)});
    // 13 to 19 March runs from Sunday to Saturday, so weekdays 0 to 6 are all tried.
    for (int d = 13; d <= 19; d++) EXPECT_FALSE(weekly.hits(2005, 3, d));
}

TEST(CalDate, SubstituteAndInBetweenHolidays) {
    const uint32_t holiday = CALM_23 | CALM_22;
    CALDay prevHoliday = withMask(holiday), prevPlain = withMask(CALM_23), blank = withMask(0);
    // Kind 80 needs both holiday bits on the day before; CALM_23 alone or no day at all is no hit.
    Plans substitute({plan(80 | CALM_23, 2000, 1, 1, 0)});
    EXPECT_TRUE(substitute.hits(2005, 3, 21, &prevHoliday));
    EXPECT_FALSE(substitute.hits(2005, 3, 21, &prevPlain));
    EXPECT_FALSE(substitute.hits(2005, 3, 21, nullptr));

    // Kind 83 needs CALM_23 on both neighbours, but a previous day that also has CALM_22 rules it
    // out.
    Plans between({plan(83 | CALM_21, 2000, 1, 1, 0)});
    EXPECT_TRUE(between.hits(2005, 5, 4, &prevPlain, &prevPlain));
    EXPECT_FALSE(between.hits(2005, 5, 4, &prevHoliday, &prevPlain));
    EXPECT_FALSE(between.hits(2005, 5, 4, &prevPlain, &blank));
    EXPECT_FALSE(between.hits(2005, 5, 4, &prevPlain, nullptr));
    EXPECT_FALSE(between.hits(2005, 5, 4, nullptr, &prevPlain));

    // A rule plan sees only the bits of the plans before it.
    Plans before({plan(80 | CALM_21, 2000, 1, 1, 0), plan(16 | holiday, 2000, 3, 21, 0)});
    CALDay day{};
    day.date = normalized(2005, 3, 21);
    // The kind 80 plan comes first here, while the day's mask is still empty, so it hits and the
    // holiday plan then hits as well.
    CALmatchDay(&day, &before.cal, &prevHoliday, nullptr);
    EXPECT_EQ(day.hitCount, 2);
    EXPECT_EQ(day.mask, holiday | CALM_21);
    Plans after({plan(16 | holiday, 2000, 3, 21, 0), plan(80 | CALM_21, 2000, 1, 1, 0)});
    // The same day is matched again without freeing it, and the new result replaces the old one.
    // Now the holiday bits are already in the mask, so the kind 80 plan stays out.
    CALmatchDay(&day, &after.cal, &prevHoliday, nullptr);
    EXPECT_EQ(day.hitCount, 1);
    EXPECT_EQ(day.mask, holiday);
    CALfreeDay(&day, nullptr);
}

TEST(CalDate, HitOrderMaskAndAlarm) {
    // Plans 0, 2 and 4 keep this 1999 date and miss, so the hits must hold plan indices, not a
    // running count.
    std::vector<CALPlan> ps(6, plan(0, 1999, 1, 1, 0));
    ps[1] = plan(64 | (1u << 20), 2000, 1, 1, 0, 9, 0);
    ps[3] = plan(64 | CALK_ALARM | (1u << 21), 2000, 1, 1, 0, 9, 0);
    ps[5] = plan(64 | CALK_PREVDAY, 2000, 1, 1, 0, 23, 0);
    Plans plans(ps);
    CALDay day{};
    day.date = normalized(2005, 3, 15);
    ASSERT_EQ(CALmatchDay(&day, &plans.cal, nullptr, nullptr), 1);
    ASSERT_EQ(day.hitCount, 3);
    // CALK_PREVDAY places the time on the day before, so 23:00 sorts as -1 hour, ahead of 9:00.
    // Plans 1 and 3 share a time and keep their index order.
    EXPECT_EQ(day.hits[0], 5);
    EXPECT_EQ(day.hits[1], 1);
    EXPECT_EQ(day.hits[2], 3);
    EXPECT_EQ(day.mask, (1u << 20) | (1u << 21));
    EXPECT_EQ(day.alarm, 1u);
    plans.cal.plans[3].kindFlags |= CALK_NOALARM;
    CALmatchDay(&day, &plans.cal, nullptr, nullptr);
    EXPECT_EQ(day.alarm, 0u);
    CALfreeDay(&day, nullptr);
    EXPECT_EQ(day.hits, nullptr);
    EXPECT_EQ(day.hitCount, 0);
    EXPECT_EQ(day.mask, 0u);
    EXPECT_EQ(CALfreeDay(nullptr, nullptr), 1);

    // A day no plan hits.
    day.date = normalized(1998, 1, 1);
    Plans none({plan(0, 1999, 1, 1, 5)});
    CALmatchDay(&day, &none.cal, nullptr, nullptr);
    EXPECT_EQ(day.mask, 0u);
    EXPECT_EQ(day.hitCount, 0);
    EXPECT_EQ(day.hits, nullptr);
    EXPECT_EQ(day.alarm, 0u);
}

// Mended: the time key is 64-bit. An hour field of 1,000 overflowed the 32-bit key and
// sorted that plan before every other.
TEST(CalDate, HitOrderWithLargeTimeFields) {
    std::vector<CALPlan> ps = {plan(64, 2000, 1, 1, 0, 1000, 0), plan(64, 2000, 1, 1, 0, 9, 0),
                               plan(64, 2000, 1, 1, 0, (uint16_t)-2, 0)};
    Plans plans(ps);
    CALDay day{};
    day.date = normalized(2005, 3, 15);
    CALmatchDay(&day, &plans.cal, nullptr, nullptr);
    ASSERT_EQ(day.hitCount, 3);
    EXPECT_EQ(day.hits[0], 2);  // -2 hours
    EXPECT_EQ(day.hits[1], 1);
    EXPECT_EQ(day.hits[2], 0);  // 1,000 hours
    CALfreeDay(&day, nullptr);
}

// Many plans at a few times: the order is by time key, then by index.
TEST(CalDate, HitOrderManyPlans) {
    std::vector<CALPlan> ps;
    // The hours run 0, 2, 4, 1, 3 and repeat, giving 8 plans per hour scattered over the list;
    // hour 0 must yield 0, 5, 10 and so on up to 35.
    for (int i = 0; i < 40; i++) ps.push_back(plan(64, 2000, 1, 1, 0, (i * 7) % 5, 0));
    Plans plans(ps);
    CALDay day{};
    day.date = normalized(2005, 3, 15);
    CALmatchDay(&day, &plans.cal, nullptr, nullptr);
    ASSERT_EQ(day.hitCount, 40);
    std::vector<int> expected;
    for (int h = 0; h < 5; h++)
        for (int i = 0; i < 40; i++)
            if ((i * 7) % 5 == h) expected.push_back(i);
    EXPECT_EQ(std::vector<int>(day.hits, day.hits + 40), expected);
    CALfreeDay(&day, nullptr);
}
