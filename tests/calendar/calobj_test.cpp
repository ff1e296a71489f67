/*
 * Checks the calendar object from opening to closing: the dates it works out, the six-day rokuyo
 * cycle, the plans it reads from disk and the flags those plans give a day. CALopen fills the
 * shared global Calendar with one day for today and an array of view days, and CALbuildView then
 * shifts the view by a number of days. Plan files must be in the data folder before CALopen, since
 * that call loads them. Expected values are fixed 2005 and 2006 dates, so the machine's clock
 * plays no part.
 */
#include "calendar/calobj.h"
#include "calendar/plan.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// SYSTEMTIME holds the weekday between month and day. It is left 0 here, so a correct wDayOfWeek
// in a test shows that the calendar computed it.
SYSTEMTIME date(int y, int m, int d) { return SYSTEMTIME{(uint16_t)y, (uint16_t)m, 0, (uint16_t)d, 0, 0, 0, 0}; }

void expectDate(const SYSTEMTIME& t, int y, int m, int d, int wd) {
    EXPECT_EQ(t.wYear, y);
    EXPECT_EQ(t.wMonth, m);
    EXPECT_EQ(t.wDay, d);
    EXPECT_EQ(t.wDayOfWeek, wd);
}

// Calendar and CALdataFolder are globals, so the state is reset before and after each test to keep
// plans or an open calendar from leaking into the next one.
class Cal : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs without a platform.
        ASSERT_TRUE(PLTinit(HLbackend()));
        dir = FIXgameFolder();
        CALreset();
        std::strcpy(CALdataFolder, "Dat");
    }
    void TearDown() override {
        CALreset();
        PLTshutdown();
    }
    // Takes today first and the view date second, while CALopen wants the view before today.
    int32_t open(int ty, int tm, int td, int vy, int vm, int vd) {
        const SYSTEMTIME today = date(ty, tm, td), view = date(vy, vm, vd);
        return CALopen(&Calendar, &view, &today);
    }
    std::string dir;
};

}  // namespace

TEST(CalNames, CodePage932Bytes) {
    // The raw bytes pin the encoding itself; the loops below compare through SJIStoUtf8 and so
    // also depend on that converter.
    EXPECT_STREQ(CALweekdayName(2), "\x89\xCE");                // 火
    EXPECT_STREQ(CALrokuyoName(2), "\x90\xE6\x95\x89");         // 先負
    EXPECT_STREQ(CALrokuyoName(1), "\x97\x46\x88\xF8");         // 友引, trail byte 'F'
    const char* weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    const char* rokuyo[] = {"先勝", "友引", "先負", "仏滅", "大安", "赤口"};
    for (int i = 0; i < 7; i++) EXPECT_EQ(SJIStoUtf8(CALweekdayName(i)), weekdays[i]) << i;
    for (int i = 0; i < 6; i++) EXPECT_EQ(SJIStoUtf8(CALrokuyoName(i)), rokuyo[i]) << i;
    EXPECT_STREQ(CALweekdayName(7), "");
    EXPECT_STREQ(CALweekdayName(-1), "");
    EXPECT_STREQ(CALrokuyoName(6), "");
}

TEST_F(Cal, OpenWithTheSchedulersDates) {
    ASSERT_EQ(open(2005, 3, 15, 2005, 3, 31), 1);
    EXPECT_EQ(Calendar.open, 1u);
    EXPECT_EQ(Calendar.planCount, 0);
    // Fatal because view[0] is read below and exists only when there is at least one view day.
    ASSERT_EQ(Calendar.viewDays, 1);
    expectDate(Calendar.today.date, 2005, 3, 15, 2);
    EXPECT_EQ(Calendar.today.rokuyo, 0);
    EXPECT_STREQ(CALrokuyoName(Calendar.today.rokuyo), "\x90\xE6\x8F\x9F");  // 先勝
    EXPECT_EQ(CALcurOldDate.year, 2005);
    EXPECT_EQ(CALcurOldDate.month, 2);
    EXPECT_EQ(CALcurOldDate.day, 6);
    expectDate(Calendar.view[0].date, 2005, 3, 31, 4);
    // The view is 16 days after today in the same lunisolar month, so the cycle moves from 0 to 16
    // % 6 = 4.
    EXPECT_EQ(Calendar.view[0].rokuyo, 4);
    EXPECT_STREQ(CALrokuyoName(Calendar.view[0].rokuyo), "\x91\xE5\x88\xC0");  // 大安
    EXPECT_STREQ(CALweekdayName(Calendar.today.date.wDayOfWeek), "\x89\xCE");  // 火
    EXPECT_STREQ(CALweekdayName(Calendar.view[0].date.wDayOfWeek), "\x96\xD8");  // 木
    EXPECT_EQ(Calendar.today.mask, 0u);
    EXPECT_EQ(Calendar.view[0].mask, 0u);
    EXPECT_EQ(Calendar.view[0].hitCount, 0);

    EXPECT_EQ(CALclose(&Calendar), 1);
    EXPECT_EQ(Calendar.open, 0u);
    EXPECT_EQ(Calendar.view, nullptr);
    EXPECT_EQ(Calendar.viewDays, 0);
    EXPECT_EQ(CALbuildView(&Calendar, 1), 0);  // closed
}

TEST_F(Cal, OpenOnTheClock) {
    HLsetLocalTime(SYSTEMTIME{2005, 3, 0, 15, 10, 20, 30, 400});
    HLadvanceMs(3600 * 1000);
    // Null dates make CALopen take today from the platform clock and derive the view start from
    // it. The clock was moved on 3,600,000 ms, so 10:20 reads as 11:20.
    ASSERT_EQ(CALopen(&Calendar, nullptr, nullptr), 1);
    expectDate(Calendar.today.date, 2005, 3, 15, 2);
    EXPECT_EQ(Calendar.today.date.wHour, 11);
    EXPECT_EQ(Calendar.today.date.wMinute, 20);
    // Tuesday 15 March goes back to Sunday the 13th, and 15 days before that is 26 February.
    EXPECT_EQ(Calendar.today.date.wMilliseconds, 400);
    // The Saturday 15 days before the Sunday on or before today.
    expectDate(Calendar.view[0].date, 2005, 2, 26, 6);
    // Opened on a Sunday, the view starts 15 days before that very day.
    HLsetLocalTime(SYSTEMTIME{2005, 3, 0, 13, 0, 0, 0, 0});
    ASSERT_EQ(CALopen(&Calendar, nullptr, nullptr), 1);
    expectDate(Calendar.view[0].date, 2005, 2, 26, 6);
}

TEST_F(Cal, StepTheView) {
    ASSERT_EQ(open(2005, 3, 15, 2005, 3, 31), 1);
    ASSERT_EQ(CALbuildView(&Calendar, 1), 1);
    expectDate(Calendar.view[0].date, 2005, 4, 1, 5);
    EXPECT_EQ(Calendar.view[0].rokuyo, 5);
    // Steps count from the current view date, not from today, so -1 undoes the +1 before it.
    ASSERT_EQ(CALbuildView(&Calendar, -1), 1);
    expectDate(Calendar.view[0].date, 2005, 3, 31, 4);
    EXPECT_EQ(Calendar.view[0].rokuyo, 4);
    expectDate(Calendar.today.date, 2005, 3, 15, 2);
    EXPECT_EQ(Calendar.today.rokuyo, 0);
    // Lunisolar month 3 begins on 2005-04-09: the cycle restarts at 先負.
    ASSERT_EQ(CALbuildView(&Calendar, 9), 1);
    expectDate(Calendar.view[0].date, 2005, 4, 9, 6);
    EXPECT_EQ(Calendar.view[0].rokuyo, 2);
    // After a build the counter holds today's lunisolar date.
    EXPECT_EQ(CALcurOldDate.month, 2);
    EXPECT_EQ(CALcurOldDate.day, 6);
}

TEST_F(Cal, PlanFilesInOrderWithTheirSourceBits) {
    // The array is in the expected load order: position i is both the index in Calendar.plans and
    // the offset of the source bit, from bit 24 for AS_PlanS to bit 27 for AS_Plan.
    const char* names[] = {"AS_PlanS.CPD", "AS_PlanE.CPD", "AS_PlanA.CPD", "AS_Plan.CPD"};
    for (int i = 0; i < 4; i++) {
        // The hour is 12 - i, so the files load in the reverse of their time order and the two
        // orderings can't be confused.
        const std::string rec = "64 2005 3 15 2 " + std::to_string(12 - i) + " 0 0 0 0 0 0 F" + std::to_string(i) + " x\n";
        FIXwrite(dir, std::string("Dat/") + names[i], FIXbytes(rec));
    }
    ASSERT_EQ(open(2005, 3, 15, 2005, 3, 31), 1);
    ASSERT_EQ(Calendar.planCount, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Calendar.plans[i].title, "F" + std::to_string(i));
        EXPECT_EQ(Calendar.plans[i].kindFlags, 64u | (1u << (24 + i)));
    }
    // Every plan hits every day, ordered by time: 09:00 (AS_Plan) first.
    ASSERT_EQ(Calendar.today.hitCount, 4);
    // Hits are indices into Calendar.plans, not copies: plan 3 at 09:00 leads and plan 0 at 12:00
    // comes last.
    EXPECT_EQ(Calendar.today.hits[0], 3);
    EXPECT_EQ(Calendar.today.hits[3], 0);
    // Opening again reads the files again instead of adding to the list.
    ASSERT_EQ(open(2005, 3, 15, 2005, 3, 31), 1);
    EXPECT_EQ(Calendar.planCount, 4);
}

TEST_F(Cal, HolidaysInTheViewAndToday) {
    // 2005-03-20 is the spring equinox (a Sunday); the Monday after is its substitute.
    const uint32_t holiday = 0x00C00000, substitute = 0x00A00000;
    // Both records are dated 2000-01-01, so a match on the days below can't come from the stored
    // date.
    const std::string text = std::to_string(81 | holiday) + " 2000 1 1 0 0 0 0 0 0 0 0 Equinox x\n" +
                             std::to_string(80 | substitute) + " 2000 1 1 0 0 0 0 0 0 0 0 Substitute x\n";
    FIXwrite(dir, "Dat/AS_PlanS.CPD", FIXbytes(text));
    ASSERT_EQ(open(2005, 3, 21, 2005, 3, 20), 1);
    // The day's mask keeps just the holiday flags: neither the low bits from 81 nor the source bit
    // of the file shows up in it.
    EXPECT_EQ(Calendar.view[0].mask, holiday);
    ASSERT_EQ(Calendar.view[0].hitCount, 1);
    EXPECT_EQ(Calendar.view[0].hits[0], 0);
    EXPECT_EQ(Calendar.today.mask, substitute);
    ASSERT_EQ(CALbuildView(&Calendar, 1), 1);
    EXPECT_EQ(Calendar.view[0].mask, substitute);
    ASSERT_EQ(CALbuildView(&Calendar, 1), 1);
    // The 21st carries bits 21 and 23 but not bit 22, so a substitute day does not produce another
    // one on the 22nd.
    EXPECT_EQ(Calendar.view[0].mask, 0u);
    // The rule reads only the day before: after any day with bits 22 and 23 (the data
    // decides which days carry bit 22), here 2006-03-21, a Tuesday.
    ASSERT_EQ(open(2006, 3, 22, 2006, 3, 21), 1);
    EXPECT_EQ(Calendar.view[0].mask, holiday);
    EXPECT_EQ(Calendar.today.mask, substitute);
}
