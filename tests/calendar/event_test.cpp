// EvtCtrl definitions and scheduler: defining records, queuing and removing entries,
// the turn advance, event fields through variables, the calendar dates and ordering.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "save/stateimage.h"
#include "calendar/calobj.h"
#include "calendar/event.h"
#include "cmdcall.h"
#include "files/random.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "script/vars.h"

namespace {

void evt(std::initializer_list<CmdArg> args) { CALLcmd("EvtCtrl", args); }

// An event with the fields the tests care about; the rest 0.
struct Ev {
    int32_t id, enablingVar = -1, slot = 0, sortKey = 0, placeId = 0, category = 0, cap = -1, duration = 0,
                chance = 100, pinLimit = 10, w0 = 0, w1 = 0, w2 = 0;
};
void define(const char* name, const Ev& e) {
    evt({4, name, e.id, e.enablingVar, e.slot, e.sortKey, e.placeId, e.category, e.cap, e.duration, 0, e.chance,
         e.pinLimit, e.w0, e.w1, e.w2});
}

std::vector<int32_t> slot(int32_t s) {
    std::vector<int32_t> v;
    for (int32_t p = 0; p < EventQueue.count[s]; p++) v.push_back(EventQueue.index[s][p]);
    return v;
}

class Evt : public ::testing::Test {
protected:
    void SetUp() override {
        VARreset();
        RNDreset();
        CALreset();
        EVTreset();
        SAVresetStateImage();
    }
    void TearDown() override { CALreset(); }
};

TEST_F(Evt, DefinitionsFindTheirIdOrTakeTheNextRecord) {
    for (int32_t i = 0; i < 16; i++) evt({1, 100 + i, "map"});
    EXPECT_EQ(EvtMapCount, 16);
    evt({1, 999, "seventeenth"});  // a full table and a new id: nothing
    EXPECT_EQ(EvtMapCount, 16);
    for (const MapDef& m : EvtMaps) EXPECT_NE(m.id, 999);
    evt({1, 103, "renamed"});  // an id that exists: changed in place
    EXPECT_EQ(EvtMapCount, 16);
    EXPECT_STREQ(EvtMaps[3].name, "renamed");

    // A row stores only the id and its steps; an unknown row (mended) stores no steps.
    evt({2, 105, 1, 7, 3, 8, 4});
    EXPECT_STREQ(EvtMaps[5].name, "map");
    EXPECT_EQ(EvtMaps[5].anim[1][0].frame, 7);
    EXPECT_EQ(EvtMaps[5].anim[1][1].ticks, 4);
    EXPECT_EQ(EvtMaps[5].anim[0][0].frame, 0);
    evt({2, 105, 2, 9, 9});
    evt({2, 105, -1, 9, 9});
    EXPECT_EQ(EvtMaps[5].anim[1][0].frame, 7);

    // Fields not given stay; names are cut at 31 bytes by whole characters.
    evt({3, 4, "place", 10, 20, 30, 40, 50, 0, 2, 3, 4, 5, 6, 7});
    const std::string kanji16 = [] {
        std::string k;
        for (int i = 0; i < 16; i++) k += "\x93\xFA";
        return k;
    }();
    evt({3, 4, kanji16.c_str(), 11});
    EXPECT_EQ(EvtPlaceCount, 1);
    EXPECT_EQ(EvtPlaces[0].x0, 11);
    EXPECT_EQ(EvtPlaces[0].y0, 20);
    EXPECT_EQ(EvtPlaces[0].matchB, 7);
    EXPECT_EQ(std::strlen(EvtPlaces[0].name), 30u);  // 15 whole characters
    define("0123456789012345678901234567890123456789", Ev{.id = 8, .chance = 55, .w2 = 9});
    EXPECT_EQ(std::strlen(EvtEvents[0].name), 31u);
    EXPECT_EQ(EvtEvents[0].chance, 55);
    EXPECT_EQ(EvtEvents[0].weight[2], 9);
}

TEST_F(Evt, IndexZeroAgainstIdZero) {
    define("zero", Ev{.id = 0, .category = 5});
    define("one", Ev{.id = 1, .category = 5, .duration = 3});
    evt({0x18, 0, 0});  // index 0 is refused
    EXPECT_EQ(EventQueue.count[0], 0);
    evt({0x19, 0, 0});  // the event whose id is 0 is queued
    evt({0x18, 0, 1});
    EXPECT_EQ(slot(0), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(EventQueue.remain[0][1], 3);
    EXPECT_EQ(EventQueue.counter[0][5], 2);
    GlobalVars[10] = GlobalVars[11] = -1;
    evt({0x16, 10, 11, 0});  // index 0 never matches
    EXPECT_EQ(GlobalVars[10], -1);
    evt({0x12, 0});
    EXPECT_EQ(EventQueue.count[0], 2);
    evt({0x12, 1});
    EXPECT_EQ(slot(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(EventQueue.counter[0][5], 1);
    EXPECT_EQ(EventQueue.index[0][1], 0);
    EXPECT_EQ(EventQueue.remain[0][1], 0);
}

TEST_F(Evt, AFullSlotRefusesEveryQueuing) {
    GlobalVars[50] = 1;
    for (int32_t i = 0; i < 17; i++) define("e", Ev{.id = 10 + i, .enablingVar = 50, .slot = 1});
    for (int32_t i = 1; i <= 15; i++) evt({0x18, 1, i});
    EXPECT_EQ(EventQueue.count[1], 15);
    evt({0x18, 1, 16});
    evt({0x1C, 1, 0, 16});
    evt({0x19, 1, 0});
    evt({0x30, -1, 0});  // events 0 and 16 are enabled and not queued, yet the slot is full
    EXPECT_EQ(EventQueue.count[1], 15);
    EXPECT_EQ(EventQueue.index[1][15], 0);
    // Insert and the positions they accept.
    evt({0x11, 1, 14});
    evt({0x1C, 1, 16, 16});  // position above 15: nothing
    EXPECT_EQ(EventQueue.count[1], 14);
    evt({0x1C, 1, 2, 16});
    EXPECT_EQ(EventQueue.index[1][2], 16);
    EXPECT_EQ(EventQueue.index[1][3], 3);
    EXPECT_EQ(EventQueue.index[1][14], 14);
    // Mended: indices outside the event table and slots outside 0-4 queue nothing.
    evt({0x11, 1, 0});
    evt({0x18, 1, 1024});
    evt({0x18, 5, 1});
    EXPECT_EQ(EventQueue.count[1], 14);
    evt({0x18, 1, 1023});  // inside the table, past the count: an all-zero record
    EXPECT_EQ(EventQueue.index[1][14], 1023);
}

TEST_F(Evt, TurnAdvanceChanceCapsAndEnabling) {
    GlobalVars[60] = 1;
    GlobalVars[61] = 0x100;  // low byte 0: off
    GlobalVars[62] = 0x80;   // negative as a signed byte: off
    GlobalVars[63] = 0x17F;
    define("always", Ev{.id = 1, .enablingVar = 60, .slot = 0x300, .category = 2, .cap = 2});
    define("never", Ev{.id = 2, .enablingVar = 60, .chance = 0});
    define("off1", Ev{.id = 3, .enablingVar = 61});
    define("off2", Ev{.id = 4, .enablingVar = 62});
    define("on", Ev{.id = 5, .enablingVar = 63, .slot = 4, .category = 2, .duration = 1});
    define("far", Ev{.id = 6, .enablingVar = 4999 + 1});  // mended: no variable there
    define("bigslot", Ev{.id = 7, .enablingVar = 60, .slot = 9});
    evt({0x30, -1, 1});
    EXPECT_EQ(slot(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(slot(4), (std::vector<int32_t>{4}));
    for (int32_t s : {1, 2, 3}) EXPECT_EQ(EventQueue.count[s], 0);
    // Already queued: not again. The entry of duration 1 expires next turn and is
    // queued afresh after it.
    evt({0x30, -1, 1});
    EXPECT_EQ(slot(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(slot(4), (std::vector<int32_t>{4}));
    EXPECT_EQ(EventQueue.counter[4][2], 1);
    evt({0x30, -1, 0});  // no expiry: duration stays
    EXPECT_EQ(EventQueue.remain[4][0], 1);

    // The cap counts entries of the category in the slot.
    evt({0x10, -1});
    define("cat", Ev{.id = 8, .category = 2});
    evt({0x18, 0, 7});
    evt({0x18, 0, 7});
    evt({0x30, -1, 0});
    EXPECT_EQ(slot(0), (std::vector<int32_t>{7, 7}));
    // Counters follow the arithmetic: the pop leaves its count behind; a removal after
    // the category changed lowers the new one, below 0.
    evt({0x33, 0});
    EXPECT_EQ(EventQueue.counter[0][2], 2);
    EvtEvents[7].category = 9;
    evt({0x11, 0, 0});
    EXPECT_EQ(EventQueue.counter[0][9], -1);
    EXPECT_EQ(EventQueue.count[0], 0);
}

TEST_F(Evt, TheScriptsRandomVariableMakesTurnsRepeat) {
    GlobalVars[70] = 1;
    for (int32_t i = 0; i < 12; i++) define("e", Ev{.id = 1 + i, .enablingVar = 70, .slot = i % 3, .chance = 50});
    RNDstate = 0x1234;
    GlobalVars[80] = 777;
    evt({0x30, 80, 0});
    const EventQueueRec first = EventQueue;
    const int32_t after = GlobalVars[80];
    EXPECT_NE(after, 777);
    EXPECT_EQ(RNDstate, 0x1234u);  // the engine's generator is untouched
    evt({0x10, -1});
    RNDnext(1000);
    RNDnext(7);
    GlobalVars[80] = 777;
    evt({0x30, 80, 0});
    EXPECT_EQ(std::memcmp(&first, &EventQueue, sizeof first), 0);
    EXPECT_EQ(GlobalVars[80], after);
    int32_t queued = 0;
    for (int32_t s = 0; s < 3; s++) queued += EventQueue.count[s];
    EXPECT_GT(queued, 0);
    EXPECT_LT(queued, 12);
}

TEST_F(Evt, ReadAnEventAndPickAnOutcome) {
    struct Case {
        int32_t w0, w1, w2;
        std::vector<int32_t> allowed;
    } cases[] = {{0, 0, 0, {-1}}, {1, 0, 0, {0}}, {2, 0, 2, {0, 2}}, {0, 0, 5, {2}}};
    for (const Case& c : cases) {
        EVTreset();
        define("first", Ev{.id = 41, .enablingVar = 3, .slot = 2, .placeId = 6, .w0 = c.w0, .w1 = c.w1, .w2 = c.w2});
        for (int32_t round = 0; round < 20; round++) {
            GlobalVars[212] = 0;
            GlobalVars[213] = round * 7919;
            evt({0x21, 100, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213});
            EXPECT_EQ(GlobalVars[212], 0);
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), GlobalVars[211]), c.allowed.end())
                << c.w0 << "," << c.w1 << "," << c.w2 << " gave " << GlobalVars[211];
        }
    }
    EXPECT_EQ(CALLregister(100), "first");
    EXPECT_EQ(GlobalVars[201], 41);
    EXPECT_EQ(GlobalVars[203], 2);
    EXPECT_EQ(GlobalVars[205], 6);
    EXPECT_EQ(GlobalVars[210], 5);
    GlobalVars[212] = 1;  // past the count
    evt({0x21, 100, 201, -1, -1, -1, -1, -1, -1, -1, -1, -1, 211, 212, -1});
    EXPECT_EQ(GlobalVars[212], -1);

    // The name near the last variable is cut at the variables' end.
    CALLsetRegister(300, "a much longer event name");
    GlobalVars[320] = 77;
    evt({0x22, 0, 300, 320, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    EXPECT_EQ(EvtEvents[0].id, 77);
    EXPECT_STREQ(EvtEvents[0].name, "a much longer event name");
    std::memset(&GlobalVars[4990], 0x55, 40);
    GlobalVars[212] = 0;
    evt({0x21, 4998, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 212, -1});
    EXPECT_EQ(std::memcmp(&GlobalVars[4998], "a much ", 8), 0);
}

TEST_F(Evt, IterateConvertAndPackBytes) {
    define("a", Ev{.id = 5, .enablingVar = 30});
    define("b", Ev{.id = 6, .enablingVar = 31});
    define("c", Ev{.id = 7, .enablingVar = 32});
    evt({0x18, 1, 2});
    evt({0x18, 3, 1});
    evt({0x18, 3, 2});
    GlobalVars[10] = GlobalVars[11] = -1;
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int32_t i = 0; i < 4; i++) {
        evt({0x17, 10, 11, 7});
        seen.push_back({GlobalVars[10], GlobalVars[11]});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {3, 1}, {-1, -1}, {1, 0}}));

    GlobalVars[12] = 6;
    GlobalVars[13] = -1;
    evt({0x27, 12, 13});
    EXPECT_EQ(GlobalVars[13], 1);
    GlobalVars[12] = -1;
    GlobalVars[13] = 2;
    evt({0x27, 12, 13});
    EXPECT_EQ(GlobalVars[12], 7);

    GlobalVars[40] = 0x11223344;
    GlobalVars[41] = 0x1FF;
    GlobalVars[42] = 0x80;
    evt({0x23, 40, 41, -1, 42, -1});
    EXPECT_EQ((uint32_t)GlobalVars[40], 0x118033FFu);
    evt({0x24, 40, 43, 44, 45, 46});
    EXPECT_EQ(GlobalVars[43], -1);
    EXPECT_EQ(GlobalVars[45], -128);
    EXPECT_EQ(GlobalVars[46], 0x11);
    evt({0x25, 5, 41, -1, -1, -1});
    EXPECT_EQ(GlobalVars[30], 0xFF);
    EXPECT_EQ(GlobalVars[31], 0);
    EXPECT_EQ(GlobalVars[32], 0);
}

TEST_F(Evt, SortPopAndFirst) {
    define("a", Ev{.id = 1, .sortKey = 5});
    define("b", Ev{.id = 2, .sortKey = 9});
    define("c", Ev{.id = 3, .sortKey = 5});
    define("d", Ev{.id = 4, .sortKey = -1, .duration = 7});
    for (int32_t e : {3, 2, 1, 1}) evt({0x18, 0, e});
    evt({0x31});
    EXPECT_EQ(slot(0), (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(EventQueue.remain[0][3], 7);
    evt({0x32, 20, 0});
    EXPECT_EQ(GlobalVars[20], 1);
    evt({0x32, 20, 2});
    EXPECT_EQ(GlobalVars[20], -1);
}

TEST_F(Evt, OrderBySize) {
    struct Case {
        std::vector<int32_t> in;
        int32_t flags;
        std::vector<int32_t> out;
    } cases[] = {
        {{5, 9, 5}, 0, {1, 0, 2}},
        {{5, 9, 5}, 1 << 5, {0, 2, -1}},  // input 1 excluded in advance
        {{-999999, 3}, 0, {1, -1}},
    };
    for (const Case& c : cases) {
        for (size_t j = 0; j < c.in.size(); j++) GlobalVars[60 + j] = c.in[j];
        evt({0xF8, 70, 60, (int32_t)c.in.size(), c.flags});
        for (size_t k = 0; k < c.out.size(); k++) EXPECT_EQ(GlobalVars[70 + k], c.out[k]) << k;
    }
    GlobalVars[4999] = 0x77;
    evt({0xF8, 4999, 60, 3, 0});  // outputs past the variables are not written
    EXPECT_EQ(GlobalVars[4999], 2);
}

TEST_F(Evt, CalendarDatesMoveAndRead) {
    evt({0});
    ASSERT_EQ(Calendar.open, 1u);
    // Today 2005-03-15 (Tuesday), the view starts 2005-03-31.
    evt({0x42, 10, (int32_t)(0x2000 | 0xF)});
    EXPECT_EQ(GlobalVars[10], 2005);
    EXPECT_EQ(GlobalVars[11], 3);
    EXPECT_EQ(GlobalVars[12], 15);
    EXPECT_EQ(GlobalVars[13], 2);
    EXPECT_EQ(GlobalVars[14], 15 - 31);  // bit 13: today - view
    evt({0x40, -1, 0, 0, 0, 1440});  // a day of minutes
    evt({0x42, 20, 0x41C});
    EXPECT_EQ(GlobalVars[20], 16);
    EXPECT_EQ(GlobalVars[21], 3);
    EXPECT_EQ(GlobalVars[22], 0);
    EXPECT_EQ(CALLregister(23), "\x90\x85");  // 水
    evt({0x40, -1, 0, 30, -17, 0});
    evt({0x42, 20, (int32_t)0x80000007u});
    EXPECT_EQ(GlobalVars[20], 2005);
    EXPECT_EQ(GlobalVars[21], 4);
    EXPECT_EQ(GlobalVars[22], 30);
    EXPECT_EQ(Calendar.today.date.wDay, 27);
    EXPECT_EQ(Calendar.today.date.wMonth, 2);

    // A written date is normalised, so its weekday is right.
    GlobalVars[30] = 2024;
    GlobalVars[31] = 13;
    GlobalVars[32] = 1;
    evt({0x41, 30, 0x0F});
    EXPECT_EQ(GlobalVars[30], 2025);
    EXPECT_EQ(GlobalVars[31], 1);
    EXPECT_EQ(GlobalVars[32], 1);
    EXPECT_EQ(GlobalVars[33], 3);  // 2025-01-01 is a Wednesday
    evt({0x42, 4999, 0x807});  // text and numbers past the last variable are skipped
    EXPECT_EQ(GlobalVars[4999], 2025);

    evt({0x1F});
    EXPECT_EQ(Calendar.open, 0u);
    GlobalVars[40] = 123;
    evt({0x42, 40, 1});  // a closed calendar reads nothing
    EXPECT_EQ(GlobalVars[40], 123);
}

// Ops 0x40 and 0x41 write the set bits of the mask from consecutive variables: bit 0
// year, 1 month, 2 day, 4 hour, 5 minute, 6 second, 7 milliseconds; bit 3 (the weekday)
// takes no variable. Their read-back, with the same mask, gives the fields in bit order,
// the weekday included.
TEST_F(Evt, DatesWrittenWithEveryMaskReadBackTheSame) {
    // Per bit: the field today starts with (2005-03-15 00:00:00.000) and the one written.
    const int32_t before[8] = {2005, 3, 15, 2, 0, 0, 0, 0};
    const int32_t written[8] = {2006, 7, 20, -1, 13, 45, 30, 250};
    // The weekdays of the dates the mixes give, by (year 2006, month 7, day 20).
    auto weekday = [](int32_t y, int32_t m, int32_t d) {
        const int32_t days[2][2][2] = {{{2, 0}, {5, 3}}, {{3, 1}, {6, 4}}};  // 2005-03-15 Tuesday ...
        return days[y == 2006][m == 7][d == 20];
    };
    constexpr int32_t kVar = 30, kJunk = 11;
    for (int32_t op : {0x40, 0x41})
        for (int32_t mask = 0; mask < 256; mask++) {
            SCOPED_TRACE(testing::Message() << "op " << op << " mask " << mask);
            evt({0});
            int32_t n = kVar;
            for (int32_t b = 0; b < 8; b++)
                if (b != 3 && mask & 1 << b) GlobalVars[n++] = written[b];
            for (int32_t k = n; k < kVar + 10; k++) GlobalVars[k] = kJunk;  // must stay unread
            if (op == 0x40) evt({0x40, kVar, mask, 0, 0, 0});
            else evt({0x41, kVar, mask});

            int32_t want[8];
            for (int32_t b = 0; b < 8; b++) want[b] = b != 3 && mask & 1 << b ? written[b] : before[b];
            want[3] = weekday(want[0], want[1], want[2]);
            const SYSTEMTIME& d = Calendar.today.date;
            const int32_t got[8] = {d.wYear, d.wMonth, d.wDay, d.wDayOfWeek, d.wHour, d.wMinute, d.wSecond,
                                    d.wMilliseconds};
            for (int32_t b = 0; b < 8; b++) EXPECT_EQ(got[b], want[b]) << "field of bit " << b;
            n = kVar;
            for (int32_t b = 0; b < 8; b++) {
                if (mask & 1 << b) {
                    EXPECT_EQ(GlobalVars[n++], want[b]) << "read-back of bit " << b;
                }
            }
        }
}

TEST_F(Evt, DayStepsAtTheEndsOfTheRangeWrapInTheDateFields) {
    evt({0});
    // Only the low 16 bits reach a date field: a step of 0x7FFFFFFF is 0xFFFF, i.e. -1,
    // and one of INT32_MIN is 0.
    evt({0x40, -1, 0, INT32_MAX, INT32_MIN, INT32_MAX});
    EXPECT_EQ(Calendar.view[0].date.wMonth, 3);
    EXPECT_EQ(Calendar.view[0].date.wDay, 30);
    EXPECT_EQ(Calendar.today.date.wMonth, 3);
    EXPECT_EQ(Calendar.today.date.wDay, 14);
    EXPECT_EQ(Calendar.today.date.wHour, 23);
    EXPECT_EQ(Calendar.today.date.wMinute, 59);
}

TEST_F(Evt, ReplayGuardAndTheQueueSurviveReset) {
    define("a", Ev{.id = 1});
    evt({0x18, 0, 1});
    evt({0});  // definitions go, the queue stays
    EXPECT_EQ(EvtEventCount, 0);
    EXPECT_EQ(EventQueue.count[0], 1);
    VmModeFlags |= 0x800;
    ReplayContext = kMainContext;
    evt({0x10, -1});
    EXPECT_EQ(EventQueue.count[0], 1);
}

TEST_F(Evt, ARestoredQueueIsReadWithinItsBounds) {
    // What a bad save could hold: counts and indices outside their ranges.
    EventQueue.count[0] = 99;
    EventQueue.count[1] = -4;
    for (int32_t p = 0; p < 16; p++) EventQueue.index[0][p] = p % 2 ? 0x7FFFFFFF : -3;
    evt({0x31});
    evt({0x12, 0x7FFFFFFF});
    EXPECT_EQ(EventQueue.count[0], 8);
    evt({0x18, 1, 1});
    EXPECT_EQ(EventQueue.count[1], 1);
    GlobalVars[10] = 0;
    GlobalVars[11] = 0x7FFFFFFF;
    evt({0x16, 10, 11, 1});
    EXPECT_EQ(GlobalVars[10], 1);
    EXPECT_EQ(GlobalVars[11], 0);
}

}  // namespace
