/*
 * Drives the SLGPrmCtrl script command, and two of the functions behind it, against a record table
 * and the global variables. Configuration ops first tell the command which variables hold its
 * result, flags, date, money and per-slot outputs and parameters; later ops find those places only
 * through that configuration, so the fixture resets everything and configures anew before each
 * test. The tests then build records, check their availability, score them into a slot's outputs,
 * roll ten trials and apply effects. The effect op reads the record index, kind and trial word
 * that an evaluation left in the slot's outputs, and many tests write those outputs by hand
 * instead of evaluating first.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "calendar/slgprm.h"
#include "cmdcall.h"
#include "files/random.h"
#include "script/vars.h"

namespace {

// The configuration every test uses. Sys: result 100, state flags 101, done bits from
// 102, blocked bits from 140, any-of flags 180, pick 181, measure list 190-221, chosen
// 230-235. State: date 300-302, money 303, flag bits and mode bits from 304. Slot s:
// outputs from 400 + 40 s, parameters from 420 + 40 s; slot 2 also 800 and 810-813.
constexpr int32_t kResult = 100, kFlags = 101, kDone = 102, kBlocked = 140, kAnyOf = 180, kPick = 181,
                  kChosen = 230, kDate = 300, kMoney = 303, kMode = 304;
// Slots lie 40 variables apart with the parameters 20 after the outputs, so slot 3 has outputs
// from 520 and parameters from 540. The last slot ends below 800, where slot 2's further values
// begin, so no two areas overlap.
int32_t out(int32_t slot) { return 400 + 40 * slot; }
int32_t prm(int32_t slot) { return 420 + 40 * slot; }

// The result variable is preset to 0x5EED, so an op that writes no result cannot pass for one that
// returned 0, 1 or -1. This works only while variable 100 is configured as the result; a test that
// configures another one has to use CALLcmd directly.
int32_t slg(std::initializer_list<CmdArg> args) {
    GlobalVars[kResult] = 0x5EED;
    CALLcmd("SLGPrmCtrl", args);
    return GlobalVars[kResult];
}

// Uses CALLcmd and not slg, because no result variable is known until op 1 has run. Only slot 2
// gets the two extra indices, 800 and 810; the other slots pass 0 there.
void configure() {
    CALLcmd("SLGPrmCtrl", {1, kResult, kFlags, kDone, kBlocked, kAnyOf, kPick, 190, kChosen});
    CALLcmd("SLGPrmCtrl", {2, kDate, kMoney, kMode, 1, 2, 3, 4, 5});
    for (int32_t s = 0; s < 8; s++) CALLcmd("SLGPrmCtrl", {3, s, out(s), prm(s), s == 2 ? 800 : 0, s == 2 ? 810 : 0});
}

class Slg : public ::testing::Test {
protected:
    // The order matters: slg can read a result only once configure has named the result variable,
    // and configure runs last so that neither reset comes after it.
    void SetUp() override {
        VARreset();
        SLGreset();
        configure();
    }
    // A record that is available as it stands: its any-of mask meets the any-of flags,
    // no prerequisite, bound or score range, dates from 0 to 1 while the date is 0.
    SimRecord& plain(int32_t id) {
        // Op 0x13 creates the pair (id, 0) with cond[0] = 1, which meets the any-of flags set to 1
        // below. dateTo has to be 1 because the end of the range is exclusive: with both dates 0,
        // the date 0 would already be too late. The any-of flags are set on each call, so a test
        // that wants others must write them after its last call.
        EXPECT_EQ(slg({0x13, id, 0, 1}), 1);
        SimRecord& r = SlgRecords[SLGfind(id, 0)];
        r.dateTo = 1;
        GlobalVars[kAnyOf] = 1;
        return r;
    }
};

TEST_F(Slg, RecordsAreFoundByKeyOrIndex) {
    // Set ops look up the pair (id, subId) and create the record if there is none. An id of 0
    // switches to lookup by index, with the subId argument as the index, and that way never
    // creates.
    EXPECT_EQ(slg({0x10, 7, 0, "first"}), 1);
    EXPECT_EQ(SlgRecordCount, 1);
    EXPECT_EQ(SlgRecords[0].id, 7);
    EXPECT_EQ(slg({0x10, 7, 0, "second"}), 1);  // the same pair: changed, not created
    EXPECT_EQ(SlgRecordCount, 1);
    EXPECT_EQ(slg({0x20, 50, 0, 0}), 1);       // id 0: the record of index 0
    EXPECT_EQ(CALLregister(50), "second");
    slg({0x10, 8, 0, "b"});
    slg({0x10, 7, 1, "c"});                    // another subId: another record
    ASSERT_EQ(SlgRecordCount, 3);
    EXPECT_EQ(slg({0x20, 50, 7, 1}), 1);
    EXPECT_EQ(CALLregister(50), "c");
    struct Case {
        std::initializer_list<CmdArg> args;
    } refused[] = {
        {{0x20, 50, 0, 5}},       // index 5 of 3 records
        {{0x20, 50, 0, 3}},
        {{0x20, 50, 9, 0}},       // no such pair
        {{0x20, -1, 7, 0}},       // a negative variable
        {{0x20, 50, 7, -1}},      // a negative subId
        {{0x10, 7, -1, "x"}},
        {{0x10, 0, 3, "x"}},      // by index: nothing is created
        {{0x10, -4, 9, "x"}},
        {{0x10}},
    };
    // A refusal has to write 0; the preset of slg would show up if nothing were written. The count
    // after the loop proves that the refused set ops added no record either.
    for (const Case& c : refused) EXPECT_EQ(slg(c.args), 0);
    EXPECT_EQ(SlgRecordCount, 3);
    EXPECT_EQ(slg({0x10, 0, 2, "by index"}), 1);
    EXPECT_STREQ(SlgRecords[2].name, "by index");

    // Op 0 empties the table; a record made again where one was keeps its other fields.
    SlgRecords[0].weights[3] = 44;
    // Emptying only drops the count to 0. The next record created takes index 0 again and receives
    // its new key, while the name "second" and the weight 44 of the old occupant remain, so a
    // script must set every field it relies on.
    EXPECT_EQ(slg({0}), 1);
    EXPECT_EQ(SlgRecordCount, 0);
    EXPECT_EQ(slg({0x18, 99, 4}), 1);
    EXPECT_EQ(SlgRecords[0].id, 99);
    EXPECT_EQ(SlgRecords[0].subId, 4);
    EXPECT_STREQ(SlgRecords[0].name, "second");
    EXPECT_EQ(SlgRecords[0].weights[3], 44);
}

TEST_F(Slg, TheTableHoldsAtMost1024Records) {
    // Ids start at 1 because 0 would mean lookup by index. In a full table a new key is refused
    // with 0, but an existing record can still be changed: id 1024 at index 1023 takes 77.
    for (int32_t i = 1; i <= 1024; i++) ASSERT_EQ(slg({0x13, i, 0, i}), 1);
    EXPECT_EQ(slg({0x13, 1025, 0, 1}), 0);
    EXPECT_EQ(SlgRecordCount, 1024);
    EXPECT_EQ(slg({0x13, 1024, 0, 77}), 1);
    EXPECT_EQ(SlgRecords[1023].cond[0], 77);
}

TEST_F(Slg, FieldGroupsDatesAndTheirBounds) {
    EXPECT_EQ(slg({0x13, 5, 2, 10, 11, 12, 13, 14, 15, 16}), 1);
    EXPECT_EQ(slg({0x23, 200, 5, 2}), 1);
    // The get for cond writes the id and subId first and then seven values, nine variables in all;
    // the tenth is expected to be still 0. The gets of the other groups write their values alone.
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 200, GlobalVars + 210), (std::vector<int32_t>{5, 2, 10, 11, 12, 13, 14, 15, 16, 0}));
    // Values not supplied leave the field as it was.
    slg({0x18, 5, 2, 1, 2, 3, 4, 5, 6, 7, 8});
    slg({0x18, 5, 2, -1, -2});
    EXPECT_EQ(slg({0x28, 200, 5, 2}), 1);
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 200, GlobalVars + 208), (std::vector<int32_t>{-1, -2, 3, 4, 5, 6, 7, 8}));
    slg({0x19, 5, 2, 9, 8, 7, 6});
    slg({0x29, 210, 5, 2});
    // This group has four values, so the fifth variable stays 0.
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 210, GlobalVars + 215), (std::vector<int32_t>{9, 8, 7, 6, 0}));
    struct Group {
        int32_t set;
        int32_t(SimRecord::*field)[8];
    } groups[] = {{0x14, &SimRecord::groupB}, {0x15, &SimRecord::needIds}, {0x16, &SimRecord::needFlags},
                  {0x1A, &SimRecord::lowA},   {0x1B, &SimRecord::lowB},    {0x1C, &SimRecord::highA},
                  {0x1D, &SimRecord::highB},  {0x1E, &SimRecord::effA},    {0x1F, &SimRecord::effB}};
    // For each of these groups the get op is the set op plus 0x10, as with 0x14 and 0x24. The op
    // number at one end and its negative at the other tell the groups apart and catch a shift by
    // one entry.
    for (const Group& g : groups) {
        slg({g.set, 5, 2, g.set, 1, 2, 3, 4, 5, 6, -g.set});
        EXPECT_EQ((SlgRecords[0].*g.field)[0], g.set);
        EXPECT_EQ((SlgRecords[0].*g.field)[7], -g.set);
        EXPECT_EQ(slg({g.set + 0x10, 220, 5, 2}), 1);
        EXPECT_EQ(std::vector<int32_t>(GlobalVars + 220, GlobalVars + 228), (std::vector<int32_t>{g.set, 1, 2, 3, 4, 5, 6, -g.set}));
    }

    // Dates as day values of twelve 30-day months.
    EXPECT_EQ(slg({0x17, 5, 2, 2005, 4, 1, 2005, 5, 1}), 1);
    // The value is (year * 12 + month) * 30 + day: (2005 * 12 + 4) * 30 + 1 = 721921, and one
    // month later is 30 more.
    EXPECT_EQ(SlgRecords[0].dateFrom, 721921);
    EXPECT_EQ(SlgRecords[0].dateTo, 721951);
    slg({0x27, 230, 5, 2});
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 230, GlobalVars + 236), (std::vector<int32_t>{2005, 4, 1, 2005, 5, 1}));
    slg({0x17, 5, 2, 2005, 12, 1, 2006, 3});  // the second date's day repeats the first's
    slg({0x27, 230, 5, 2});
    // Months are not shifted to start at 0, so December does not survive the round trip.
    // 2005-12-01 is stored as 24072 * 30 + 1, and 24072 / 12 gives year 2006 with month 0.
    // Comparisons between day values still hold, because the order is kept.
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 230, GlobalVars + 236), (std::vector<int32_t>{2006, 0, 1, 2006, 3, 1}));
    slg({0x17, 5, 2, 2000, 1, 2});
    // With only one date given, the second takes all of its parts from the first.
    EXPECT_EQ(SlgRecords[0].dateTo, SlgRecords[0].dateFrom);
    slg({0x17, 5, 2});
    // A call without any date leaves the stored one alone, here still 2000-01-02.
    EXPECT_EQ(SlgRecords[0].dateFrom, (2000 * 12 + 1) * 30 + 2);

    // Texts: cut to the field by whole characters; read back into registers.
    const std::string a63(63, 'a'), a62(62, 'a');
    // The name holds 63 bytes and its terminator. After 63 letters the double-byte character is
    // dropped whole; after 62 its first byte would still fit, but half a character is never
    // stored, so the name ends at 62.
    slg({0x10, 5, 2, (a63 + "\x82\xa0").c_str()});
    EXPECT_EQ(std::string(SlgRecords[0].name), a63);
    slg({0x10, 5, 2, (a62 + "\x82\xa0").c_str()});
    EXPECT_EQ(std::string(SlgRecords[0].name), a62);
    const std::string long1(300, 'x'), long2(2000, 'y');
    slg({0x11, 5, 2, long1.c_str()});
    slg({0x12, 5, 2, long2.c_str()});
    slg({0x92, 5, 2, "third"});
    // The third text was written after both long ones, so these checks also show that the three
    // texts do not run into each other. The first two hold 255 and 1023 bytes.
    EXPECT_EQ(std::string(SlgRecords[0].text1), std::string(255, 'x'));
    EXPECT_EQ(std::string(SlgRecords[0].text2), std::string(1023, 'y'));
    slg({0x10, 5, 2});  // no text: unchanged
    EXPECT_EQ(std::string(SlgRecords[0].name), a62);
    slg({0xA2, 2000, 5, 2});
    EXPECT_EQ(CALLregister(2000), "third");
    slg({0x21, 2000, 5, 2});
    EXPECT_EQ(CALLregister(2000), std::string(255, 'x'));

    // Mended: gets stop at the last variable; a text is cut there by characters.
    GlobalVars[4995] = 5;
    // Only variables 4996 to 4999 are left for the eight values, so the first four are written and
    // the rest dropped, and the op still reports success. Variable 4995 guards the other side.
    EXPECT_EQ(slg({0x2E, 4996, 5, 2}), 1);
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 4995, GlobalVars + 5000), (std::vector<int32_t>{5, 0x1E, 1, 2, 3}));
    slg({0x92, 5, 2, "ABCDEFG"});
    EXPECT_EQ(slg({0xA2, 4999, 5, 2}), 1);
    // A register at the last variable has four bytes, which is room for three characters and the
    // terminator. In the next case the double-byte character would need bytes three and four and
    // leave no terminator, so it is dropped whole.
    EXPECT_EQ(CALLregister(4999), "ABC");
    slg({0x92, 5, 2, "AB\x82\xa0"});
    slg({0xA2, 4999, 5, 2});
    EXPECT_EQ(CALLregister(4999), "AB");
}

TEST_F(Slg, Configuration) {
    // Missing indices are -1; a slot outside 0-7 is refused and changes nothing.
    EXPECT_EQ(slg({3, 4, 11, 12}), 1);
    // The slot's row is rewritten completely: the indices that configure had set for slot 4 do not
    // survive a shorter call, they become -1.
    EXPECT_EQ(std::vector<int32_t>(SLGslotVars[4], SLGslotVars[4] + 8), (std::vector<int32_t>{11, 12, -1, -1, -1, -1, -1, -1}));
    int32_t before[8][8];
    std::memcpy(before, SLGslotVars, sizeof before);
    EXPECT_EQ(slg({3, 8, 1, 2, 3}), 0);
    EXPECT_EQ(slg({3, -1, 1, 2, 3}), 0);
    EXPECT_EQ(std::memcmp(before, SLGslotVars, sizeof before), 0);
    // An unknown op answers -1, which differs from the 0 of a refused one.
    EXPECT_EQ(slg({0x1234}), -1);
    // Without a result variable nothing is written, variable 0 included.
    CALLcmd("SLGPrmCtrl", {1, 0});
    // Index 0 means that no result variable is set, so variable 0 must keep its 7 when the next op
    // finishes. Op 1 also turns the indices it was not given into -1, as the last check shows.
    GlobalVars[0] = 7;
    CALLcmd("SLGPrmCtrl", {0});
    EXPECT_EQ(GlobalVars[0], 7);
    EXPECT_EQ(SLGsysVars[1], -1);
}

// The result is 0 for an available record. Otherwise bit 31 is the verdict and the lower bits are
// the reasons: bits 0 to 9 for flags, done state, kind, partners, needed records and flags, dates
// and score, bit 12 for a partner's state, and bit 15 + n for measure n, so that measure 13 gives
// 0x10000000. The top bit of cond[1] inverts the verdict alone and keeps the reasons, which is why
// one case expects a bare 1.
TEST_F(Slg, Availability) {
    // Each setup starts from a record that passes and spoils or satisfies one condition. Done bits
    // count record indices from 0, needed flags count from 1: flag 3 is bit 2 of the first mode
    // variable (value 4), flag 33 is bit 0 of the second. Positive entries in a need list must all
    // hold, while for negative ones a single match is enough. In measure 13 the share is what is
    // missing from the capacity in ten-thousandths: (200 - 50) / 200 is 7500, which meets a bound
    // of 7500 and fails 8000.
    struct Case {
        const char* what;
        std::function<void(SimRecord&)> setup;
        uint32_t expect;
        int32_t kindArg = 0, kind = 0;
    } cases[] = {
        {"available", [](SimRecord&) {}, 0},
        {"inverted verdict", [](SimRecord& r) { r.cond[1] = INT32_MIN; }, 0x80000000},
        {"no any-of flag", [](SimRecord& r) { r.cond[0] = 0; }, 0x80000001},
        {"inverted with a reason", [](SimRecord& r) { r.cond[0] = 0, r.cond[1] = INT32_MIN; }, 0x1},
        {"all-of missing", [](SimRecord& r) { r.cond[2] = 6, GlobalVars[kFlags] = 2; }, 0x80000002},
        {"all-of met", [](SimRecord& r) { r.cond[2] = 6, GlobalVars[kFlags] = 7; }, 0},
        {"any of the all-of", [](SimRecord& r) { r.cond[1] = 0x10000000, r.cond[2] = 6, GlobalVars[kFlags] = 2; }, 0},
        {"none of the all-of", [](SimRecord& r) { r.cond[1] = 0x10000000, r.cond[2] = 6, GlobalVars[kFlags] = 8; }, 0x80000002},
        {"none-of met", [](SimRecord& r) { r.cond[3] = 8, GlobalVars[kFlags] = 9; }, 0x80000004},
        {"done", [](SimRecord&) { GlobalVars[kDone] = 1; }, 0x80000008},
        {"done but repeatable", [](SimRecord& r) { r.cond[1] = 0x400, GlobalVars[kDone] = 1; }, 0},
        {"kind allowed", [](SimRecord& r) { r.cond[4] = 2; }, 0, 2, 1},
        {"kind not allowed", [](SimRecord& r) { r.cond[4] = 2; }, 0x80000010, 1, 1},
        {"kind 33 is bit 0", [](SimRecord& r) { r.cond[4] = 1; }, 0, 33, 1},
        {"the lowest kind is bit 31", [](SimRecord& r) { r.cond[4] = INT32_MIN; }, 0, INT32_MIN, 1},
        {"partners equal", [](SimRecord& r) { r.cond[1] = 0x10000, GlobalVars[out(1) + 6] = 3, GlobalVars[out(2) + 6] = 3; }, 0},
        {"partners differ", [](SimRecord& r) { r.cond[1] = 0x10000, GlobalVars[out(1) + 6] = 3, GlobalVars[out(2) + 6] = 4; }, 0x80000020},
        {"partner not the record's", [](SimRecord& r) { r.cond[1] = 0x10000, r.cond[6] = 5, GlobalVars[out(1) + 6] = 3, GlobalVars[out(2) + 6] = 3; }, 0x80000020},
        {"partner value without test", [](SimRecord& r) { r.cond[6] = 5; }, 0},
        {"second partner differs", [](SimRecord& r) { r.cond[1] = 0x20000, GlobalVars[out(1) + 6] = 3, GlobalVars[out(2) + 6] = 4; }, 0},
        {"no second partner", [](SimRecord& r) { r.cond[1] = 0x20000, GlobalVars[out(1) + 6] = 3; }, 0x80000020},
        {"first partner alone", [](SimRecord& r) { r.cond[1] = 0x40000, GlobalVars[out(1) + 6] = 3; }, 0},
        {"first partner equal", [](SimRecord& r) { r.cond[1] = 0x40000, GlobalVars[out(1) + 6] = 3, GlobalVars[out(2) + 6] = 3; }, 0x80000020},
        {"needed record not done", [](SimRecord& r) { r.needIds[0] = 20; }, 0x80000040},
        {"needed record done", [](SimRecord& r) { r.needIds[0] = 20, GlobalVars[kDone] = 2; }, 0},
        {"needed record missing", [](SimRecord& r) { r.needIds[0] = 20, r.needIds[1] = 30, GlobalVars[kDone] = 2; }, 0x80000040},
        {"entries after a 0 do not count", [](SimRecord& r) { r.needIds[0] = 20, r.needIds[2] = 30, GlobalVars[kDone] = 2; }, 0},
        {"one of the records done", [](SimRecord& r) { r.needIds[0] = -30, r.needIds[1] = -20, GlobalVars[kDone] = 2; }, 0},
        {"none of the records done", [](SimRecord& r) { r.needIds[0] = -30, r.needIds[1] = -20; }, 0x80000040},
        {"needed flag set", [](SimRecord& r) { r.needFlags[0] = 3, r.needFlags[1] = 33, GlobalVars[kMode] = 4, GlobalVars[kMode + 1] = 1; }, 0},
        {"needed flag unset", [](SimRecord& r) { r.needFlags[0] = 3, r.needFlags[1] = 33, GlobalVars[kMode] = 4; }, 0x80000080},
        {"one of the flags", [](SimRecord& r) { r.needFlags[0] = -1, r.needFlags[1] = -3, GlobalVars[kMode] = 4; }, 0},
        {"none of the flags", [](SimRecord& r) { r.needFlags[0] = -1, r.needFlags[1] = -3, GlobalVars[kMode] = 2; }, 0x80000080},
        {"on the first day", [](SimRecord& r) { r.dateFrom = 721921, r.dateTo = 721951, GlobalVars[kDate] = 2005, GlobalVars[kDate + 1] = 4, GlobalVars[kDate + 2] = 1; }, 0},
        {"after the last day", [](SimRecord& r) { r.dateFrom = 721900, r.dateTo = 721921, GlobalVars[kDate] = 2005, GlobalVars[kDate + 1] = 4, GlobalVars[kDate + 2] = 1; }, 0x80000100},
        {"before the first day", [](SimRecord& r) { r.dateFrom = 1; }, 0x80000100},
        {"partner state passes", [](SimRecord& r) { r.cond[1] = 0x100000, GlobalVars[out(2) + 2] = 1, GlobalVars[out(2) + 9] = 40 << 4; }, 0},
        {"partner state fails", [](SimRecord& r) { r.cond[1] = 0x100000, GlobalVars[out(2) + 2] = 1, GlobalVars[out(2) + 9] = 39 << 4; }, 0x80001000},
        {"partner state negative", [](SimRecord& r) { r.cond[1] = 0x200000, GlobalVars[out(2) + 2] = 1, GlobalVars[out(2) + 7] = -1; }, 0x80001000},
        {"own state low", [](SimRecord& r) { r.cond[1] = 0x800000, GlobalVars[out(1) + 2] = 1, GlobalVars[out(2) + 9] = 0x1A0; }, 0},
        {"parameter below its bound", [](SimRecord& r) { r.lowA[0] = 5, GlobalVars[prm(2)] = 4; }, 0x80008000},
        {"parameter at its bound", [](SimRecord& r) { r.lowA[0] = 5, GlobalVars[prm(2)] = 5; }, 0},
        {"parameter above its bound", [](SimRecord& r) { r.highA[7] = 5, GlobalVars[prm(2) + 7] = 6; }, 0x80000000u | 0x8000u << 7},
        {"second value of measure 8", [](SimRecord& r) { r.cond[1] = 8, r.highB[0] = 5, GlobalVars[804] = 6; }, 0x80000000u | 0x8000u << 8},
        {"measure 12", [](SimRecord& r) { r.lowB[4] = 5, GlobalVars[813] = 1; }, 0x80000000u | 0x8000u << 12},
        {"share of measure 13", [](SimRecord& r) { r.cond[1] = 1, r.lowB[5] = 8000, GlobalVars[prm(0) + 1] = 200, GlobalVars[prm(0) + 8] = 50; }, 0x90000000},
        {"share of measure 13 met", [](SimRecord& r) { r.cond[1] = 1, r.lowB[5] = 7500, GlobalVars[prm(0) + 1] = 200, GlobalVars[prm(0) + 8] = 50; }, 0},
        {"measure 14 of the kind's slot", [](SimRecord& r) { r.cond[5] = 4, r.highB[6] = 10, GlobalVars[prm(3) + 9] = 11; }, 0xA0000000},
        {"too much money", [](SimRecord& r) { r.highB[7] = 50, GlobalVars[kMoney] = 100; }, 0xC0000000},
        {"score outside the range", [](SimRecord& r) { r.range[0] = 10, r.range[2] = 20, r.weights[0] = 10000, GlobalVars[prm(0)] = 21; }, 0x80000200},
        {"score inside the range", [](SimRecord& r) { r.range[0] = 10, r.range[2] = 20, r.weights[0] = 10000, GlobalVars[prm(0)] = 20; }, 0},
    };
    // Everything is rebuilt for each case because the setups change variables as well as the
    // record. Record 20 is created second and so has index 1, which makes a done word of 2 mean
    // that it is done.
    for (const Case& c : cases) {
        VARreset();
        SLGreset();
        configure();
        plain(1);
        slg({0x13, 20, 0, 1});
        c.setup(SlgRecords[0]);
        // A copy is passed because the check may write a normalised kind back through the pointer,
        // and the case itself is const.
        int32_t kind = c.kind;
        EXPECT_EQ(SLGcheckRecord(0, c.kindArg, &kind), c.expect) << c.what;
    }
    // With two records, index 2 is the first one outside the table. The answer has bit 28 without
    // the verdict bit, so a caller that tests only bit 31 would take a missing record for an
    // available one. A null kind pointer is accepted.
    EXPECT_EQ(SLGcheckRecord(2, 0, nullptr), 0x10000000u);
    EXPECT_EQ(SLGcheckRecord(-1, 0, nullptr), 0x10000000u);
}

TEST_F(Slg, MeasureOfUnaffordableRecords) {
    // Measure 15 with flag bit 2: the listed records whose cost the money cannot meet.
    SimRecord& r = plain(1);
    r.cond[1] = 4;
    r.highB[7] = 1;
    // The last of the eight effB values is the cost; a negative value n costs -n * 10. The ids 2
    // to 4 land at indices 1 to 3.
    for (int32_t id = 2; id <= 4; id++) slg({0x1F, id, 0, 0, 0, 0, 0, 0, 0, 0, -id});  // costs 20, 30, 40
    GlobalVars[kMoney] = 25;
    // The list holds record indices, and 0 is a valid one, so unused entries are marked with -1.
    // The entries filled below include the first and the last of the 32.
    for (int32_t i = 0; i < 32; i++) GlobalVars[190 + i] = -1;
    GlobalVars[190] = 1;
    GlobalVars[191] = 2;
    GlobalVars[205] = 2;
    GlobalVars[221] = 3;
    GlobalVars[206] = 9;  // no such record
    // With money 25, record 1 (cost 20) is affordable. Record 2 (cost 30) is listed twice and
    // counts twice, and record 3 (cost 40) makes it three.
    EXPECT_EQ(SLGcheckRecord(0, 0, nullptr), 0xC0000000u);  // three, above the bound of 1
    GlobalVars[221] = 0;
    EXPECT_EQ(SLGcheckRecord(0, 0, nullptr), 0xC0000000u);  // two
    GlobalVars[205] = 1;
    // Only entry 191 is left as unaffordable; a count equal to the upper bound passes.
    EXPECT_EQ(SLGcheckRecord(0, 0, nullptr), 0u);           // one
}

// A single bit among the low seven of cond[5] dictates the kind, bit n giving n + 1 whatever the
// caller passed: 1 turns kind 5 into 1. Otherwise the caller's kind is kept if it is a valid slot
// number and becomes 0 if not, as with 9 and -1. Bit 7 names no slot, so 128 leaves kind 4 alone.
TEST_F(Slg, KindIsNormalised) {
    struct Case {
        int32_t cond5, kind, expect;
    } cases[] = {{1, 5, 1}, {2, 0, 2}, {4, 0, 3}, {8, 0, 4}, {16, 0, 5}, {32, 0, 6}, {64, 0, 7}, {3, 9, 0}, {0, 7, 7}, {0, -1, 0}, {128, 4, 4}};
    SimRecord& r = plain(1);
    for (const Case& c : cases) {
        r.cond[5] = c.cond5;
        int32_t kind = c.kind;
        SLGcheckRecord(0, 0, &kind);
        EXPECT_EQ(kind, c.expect) << c.cond5;
    }
}

TEST_F(Slg, EvaluationScores) {
    // The subId is changed after creation, so from here on the record answers to the pair (7, 3)
    // and no longer to (7, 0).
    SimRecord& r = plain(7);
    r.subId = 3;
    r.cond[6] = 9;
    for (int32_t k = 0; k < 8; k++) {
        r.weights[k] = 10000;
        GlobalVars[prm(0) + k] = k + 1;
    }
    r.range[0] = 0, r.range[1] = 0, r.range[2] = 100, r.range[3] = 1000;
    const int32_t o = out(3);
    EXPECT_EQ(slg({0x30, 3, 0, 0, 0, 0}), 0);
    // The parameters 1 to 8 at full weight add up to 36, and the range maps 0-100 onto 0-1000,
    // which gives 360. The outputs are, in order: record index, 0, id, subId, condition flags,
    // kind, cond[6], sum, score and trial word. The id is stored negated unless flag 0x100 is set.
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + o, GlobalVars + o + 10), (std::vector<int32_t>{0, 0, -7, 3, 0, 0, 9, 36, 360, 0}));
    r.cond[1] = 0x100;  // the id as it is
    EXPECT_EQ(slg({0x31, 3, 7, 3, 0, 0, 0}), 0);
    EXPECT_EQ(GlobalVars[o + 2], 7);
    EXPECT_EQ(GlobalVars[o + 4], 0x100);
    // No such record: nothing is evaluated.
    GlobalVars[o + 7] = 55;
    EXPECT_EQ(slg({0x31, 3, 7, 4, 0, 0, 0}), (int32_t)0x82000000);
    EXPECT_EQ(GlobalVars[o + 7], 55);
    // A slot or record index out of range returns 0, the same value as a successful evaluation, so
    // the return value alone does not tell them apart.
    EXPECT_EQ(SLGevaluate(8, 0, 0, 0, 0), 0);
    EXPECT_EQ(SLGevaluate(3, 1, 0, 0, 0), 0);
    // No range: no score.
    r.range[2] = 0;
    slg({0x30, 3, 0, 0, 0, 1});
    // Both ends of the range are now 0. All three outputs become -1, the trial word too, although
    // the last argument asks for a roll.
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + o + 7, GlobalVars + o + 10), (std::vector<int32_t>{-1, -1, -1}));

    // The condition of slot 1: below three quarters of its capacity the score loses
    // trunc((25/75)^3 * 6000) = 222, at full capacity it gains 1500.
    r.range[0] = 0, r.range[1] = 0, r.range[2] = 100, r.range[3] = 0;
    r.cond[5] = 1;
    GlobalVars[prm(1) + 1] = 100;
    GlobalVars[prm(1) + 8] = 50;
    slg({0x30, 3, 0, 0, 0, 0});
    EXPECT_EQ(GlobalVars[o + 5], 1);
    // The upper end of the range maps to 0 here, so the weighted sum adds nothing and the score
    // shows the adjustment for condition alone.
    EXPECT_EQ(GlobalVars[o + 8], -222);
    GlobalVars[prm(1) + 8] = 100;
    slg({0x30, 3, 0, 0, 0, 0});
    EXPECT_EQ(GlobalVars[o + 8], 1500);
    // Slot 2 has two conditions and the mode bits.
    r.cond[5] = 2;
    // Each capacity is paired with its own condition: parameter 1 with 8, and parameter 3 with 9.
    // The first pair is full and the second half full, and their adjustments add up.
    GlobalVars[prm(2) + 1] = 100, GlobalVars[prm(2) + 8] = 100;
    GlobalVars[prm(2) + 3] = 100, GlobalVars[prm(2) + 9] = 50;
    slg({0x30, 3, 0, 0, 0, 0});
    EXPECT_EQ(GlobalVars[o + 8], 1500 - 222);
    // A capacity of 0 gives no adjustment for condition. It also leaves every weighted parameter
    // of slot 2 at 0, so the table below sees the bonuses of the mode bits alone.
    GlobalVars[prm(2) + 1] = GlobalVars[prm(2) + 3] = 0;
    r.range[3] = 3000;
    struct Mode {
        int32_t bits, p1, p2, year, expect;
    } modes[] = {
        {0x10000, 0, 0, 0, 1000},   // early in the game
        {0x10000, 0, 0, 1, 0},
        {0x20000, 0, 0, 1, 1000},   // from the second year
        {0x40000, 1, 2, 0, 2500},   // partners differ
        {0x80000, 3, 3, 0, 3000},   // partners equal: 4000, within r3
        {0xF0000, 3, 3, 1, 3000},
    };
    // The bonuses add up before the cap applies: in the last row the year bonus of 1000 and the
    // 4000 for equal partners would make 5000, cut to the range's upper value of 3000. Evaluating
    // into slot 3 leaves the partner outputs of slots 1 and 2 as the loop sets them.
    for (const Mode& m : modes) {
        GlobalVars[kMode] = m.bits;
        GlobalVars[out(1) + 6] = m.p1;
        GlobalVars[out(2) + 6] = m.p2;
        GlobalVars[kDate] = m.year;
        slg({0x30, 3, 0, 0, 0, 0});
        EXPECT_EQ(GlobalVars[o + 8], m.expect) << std::hex << m.bits;
    }
}

TEST_F(Slg, SeededRolls) {
    SimRecord& r = plain(1);
    r.weights[0] = 10000;
    r.range[0] = 0, r.range[1] = 0, r.range[2] = 100, r.range[3] = 5000;
    GlobalVars[prm(0)] = 100;  // score 5000
    const int32_t o = out(3);
    // The trials of seed 12345 draw (4356, 0) (7927, 1) (3890, 0) (9376, 0) (7902, 0)
    // (6566, 1) (8769, 0) (1088, 1) (904, 1) (4211, 0): hits 0, 2, 7, 8, 9 with v = 2, 2,
    // 3, 3, 2, misses with v = 1, 0, 0, 1, 0; points 24, pattern 0xBC426.
    RNDstate = 12345;
    // The seed is set right before the evaluation because each draw advances the shared generator.
    // A trial hits when its first draw is below the score; v is the second draw, plus 2 for a hit.
    slg({0x30, 3, 0, 0, 0, 1});
    // The low 4 bits count the hits, the next 8 hold the points and the upper 20 keep v for each
    // trial, two bits apiece from trial 0 up. Here 5 | 24 << 4 is 0x185, and v = 2, 1, 2, 0, 0, 1,
    // 0, 3, 3, 2 packs to 0xBC426.
    EXPECT_EQ((uint32_t)GlobalVars[o + 9], 0xBC426185u);
    // Seed 1613 draws 1 for every v: ten hits of v = 3, points 50.
    r.range[3] = 10000;
    RNDstate = 1613;
    slg({0x30, 3, 0, 0, 0, 1});
    // Ten hits and 50 points give 10 | 50 << 4 = 0x32A, and ten times v = 3 fills all 20 pattern
    // bits.
    EXPECT_EQ((uint32_t)GlobalVars[o + 9], 0xFFFFF32Au);
    // With flag bit 31 the effects take those hits: 10 times a positive value.
    r.effA[0] = 7;
    GlobalVars[prm(2)] = 100;
    slg({0x50, 3, (int32_t)0x80000001});
    EXPECT_EQ(GlobalVars[prm(2)], 170);
    // Without a roll the trial word stays.
    GlobalVars[o + 9] = 1234;
    slg({0x30, 3, 0, 0, 0, 0});
    EXPECT_EQ(GlobalVars[o + 9], 1234);
}

TEST_F(Slg, PickListAndCost) {
    for (int32_t id = 1; id <= 6; id++) plain(id);
    SlgRecords[5].cond[0] = 0;  // not available
    // The list: every available record, -1 after them up to max.
    EXPECT_EQ(slg({0x41, 200, 2, 0, 0, -1}), 5);
    // The return value counts every available record, even when max cuts the list. Only max
    // variables are written, so the third one is still 0.
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 200, GlobalVars + 203), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(slg({0x41, 200, 8, 0, 0, -1}), 5);
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 200, GlobalVars + 209), (std::vector<int32_t>{0, 1, 2, 3, 4, -1, -1, -1, 0}));
    EXPECT_EQ(slg({0x41, 200, 8, 0, 0, 0}), 6);  // a mask of 0 lists every record
    EXPECT_EQ(slg({0x41, 4997, INT32_MAX, 0, 0, -1}), 5);  // only up to the last variable
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 4997, GlobalVars + 5000), (std::vector<int32_t>{0, 1, 2}));
    // The first two entries would fall on variables -2 and -1 and are skipped, not moved up, so
    // variable 0 receives the third one. A script can use this offset without shifting the rest of
    // the list.
    EXPECT_EQ(slg({0x41, -2, 4, 0, 0, -1}), 5);
    EXPECT_EQ(std::vector<int32_t>(GlobalVars + 0, GlobalVars + 3), (std::vector<int32_t>{2, 3, 0}));

    // The pick: candidates counted from 0, blocked ones counted and never chosen.
    GlobalVars[kBlocked] = 1 << 1;
    GlobalVars[kPick] = 1;
    // Candidate 1 is record 1, whose blocked bit is set, so nothing is picked. Because blocked
    // records still count, the pick number 2 keeps meaning record 2.
    EXPECT_EQ(slg({0x40, 3, 0, 0, -1, 0}), 0);
    GlobalVars[kPick] = 2;
    EXPECT_EQ(slg({0x40, 3, 0, 0, -1, 0}), 1);
    EXPECT_EQ(GlobalVars[out(3)], 2);
    GlobalVars[kPick] = 5;
    // Five records are available, numbered 0 to 4, so candidate 5 does not exist. With a mask of 0
    // the unavailable record 5 becomes a candidate and is found.
    EXPECT_EQ(slg({0x40, 3, 0, 0, -1, 0}), 0);
    EXPECT_EQ(slg({0x40, 3, 0, 0, 0, 0}), 1);  // every record a candidate
    EXPECT_EQ(GlobalVars[out(3)], 5);

    // Costs of the chosen records: effB[7] * 10 for negative values.
    const int32_t costs[6] = {-3, 0, 5, -1, 0, 0};
    for (int32_t i = 0; i < 6; i++) {
        SlgRecords[i].effB[7] = costs[i];
        GlobalVars[kChosen + i] = i;
    }
    // The first argument selects one chosen entry, or all with -1. The second names an entry whose
    // record is replaced by the one with the id and subId that follow, -1 replacing none. The sum
    // here is -30 - 10; the positive value 5 is no cost and is left out.
    EXPECT_EQ(slg({0x42, -1, -1, 0, 99}), -40);
    EXPECT_EQ(slg({0x42, 0, -1, 0, 99}), -30);
    EXPECT_EQ(slg({0x42, 2, 2, 4, 0}), -10);  // entry 2 is the record of id 4 itself
    EXPECT_EQ(slg({0x42, 2, 2, 9, 0}), 0);    // no such record
    GlobalVars[kChosen + 1] = 3000;          // outside the table
    GlobalVars[kChosen + 2] = -4;
    // Entry 0 counts as record 3 (-10), entry 3 really is record 3 (-10), and the two entries with
    // indices outside the table add nothing.
    EXPECT_EQ(slg({0x42, -1, 0, 4, 0}), -20);  // entry 0 is record 3
}

TEST_F(Slg, Effects) {
    SimRecord& r = plain(1);
    const int32_t o = out(3), p2 = prm(2);
    GlobalVars[o + 5] = 2;  // the kind of the evaluation: slot 2
    // Plays the part of the evaluation: it stores the trial word, then applies the effects with
    // bit 31, which makes them read the hits from that word. A case may also put points into the
    // word, as in 10 | 40 << 4.
    auto apply = [&](uint32_t flags, int32_t hits) {
        GlobalVars[o + 9] = hits;
        slg({0x50, 3, (int32_t)(flags | 0x80000000u)});
    };
    // Flag bit n applies effect n. A gain of 5 gives 5 for a hit and 2 for a miss, so 4 hits and 6
    // misses turn 100 into 132; a loss of 5 takes the full 50 even with no hit. Parameters stay
    // within 1 to 10000, further values may reach 0, and money stays within 0 to 999999.
    struct Case {
        const char* what;
        std::function<void()> setup;
        uint32_t flags;
        int32_t hits, var, expect;
    } cases[] = {
        {"miss of a gain", [&] { r.effA[0] = 5, GlobalVars[p2] = 100; }, 0x1, 0, p2, 120},
        {"loss", [&] { r.effA[0] = -5, GlobalVars[p2] = 100; }, 0x1, 0, p2, 50},
        {"never below 1", [&] { r.effA[0] = -5, GlobalVars[p2] = 30; }, 0x1, 0, p2, 1},
        {"never above 10000", [&] { r.effA[0] = 5, GlobalVars[p2] = 9990; }, 0x1, 10, p2, 10000},
        {"no loss under mode bit 8", [&] { r.effA[1] = -5, GlobalVars[p2 + 1] = 30, GlobalVars[kMode] = 0x100; }, 0x2, 10, p2 + 1, 30},
        {"mode bit 8 leaves gains", [&] { r.effA[1] = 5, GlobalVars[p2 + 1] = 30, GlobalVars[kMode] = 0x100; }, 0x2, 10, p2 + 1, 80},
        {"no loss under mode bit 11", [&] { r.effA[7] = -5, GlobalVars[p2 + 7] = 30, GlobalVars[kMode] = 0x800; }, 0x80, 10, p2 + 7, 30},
        {"flag without value", [&] { GlobalVars[p2 + 4] = 30; }, 0x10, 10, p2 + 4, 30},
        {"value without flag", [&] { r.effA[4] = 5, GlobalVars[p2 + 4] = 30; }, 0x8, 10, p2 + 4, 30},
        {"gentle miss", [&] { r.effA[0] = 5, r.groupB[2] = 1, GlobalVars[out(2) + 2] = 1, GlobalVars[p2] = 100; }, 0x1, 0, p2, 130},
        {"hits and misses", [&] { r.effA[0] = 5, GlobalVars[p2] = 100; }, 0x1, 4, p2, 132},
        {"first further value", [&] { r.effB[0] = 3, GlobalVars[800] = 100; }, 0x100, 10, 800, 130},
        {"first further value lost", [&] { r.effB[0] = -30, GlobalVars[800] = 100; }, 0x100, 10, 800, 0},
        {"fourth further value", [&] { r.effB[4] = 3, GlobalVars[813] = 100; }, 0x1000, 0, 813, 110},
        {"share of the capacity regained", [&] { r.cond[1] = 1, r.effB[5] = -20, GlobalVars[p2 + 1] = 1005, GlobalVars[p2 + 8] = 100; }, 0x2000, 10, p2 + 8, 121},
        {"share of the capacity spent", [&] { r.cond[1] = 1, r.effB[5] = 3, GlobalVars[p2 + 1] = 1005, GlobalVars[p2 + 8] = 100; }, 0x2000, 10, p2 + 8, 97},
        {"within the capacity", [&] { r.cond[1] = 1, r.effB[5] = -200, GlobalVars[p2 + 1] = 1000, GlobalVars[p2 + 8] = 900; }, 0x2000, 10, p2 + 8, 1000},
        {"loss of condition", [&] { r.effB[6] = -4, GlobalVars[p2 + 3] = 1000, GlobalVars[p2 + 9] = 100; }, 0x4000, 10, p2 + 9, 60},
        {"gentle loss, good roll", [&] { r.effB[6] = -5, r.groupB[2] = 2, GlobalVars[out(2) + 2] = 1, GlobalVars[p2 + 3] = 1000, GlobalVars[p2 + 9] = 100; }, 0x4000, 10 | 40 << 4, p2 + 9, 80},
        {"gentle loss, poor roll", [&] { r.effB[6] = -4, r.groupB[2] = 2, GlobalVars[out(2) + 2] = 1, GlobalVars[p2 + 3] = 1000, GlobalVars[p2 + 9] = 100; }, 0x4000, 10 | 10 << 4, p2 + 9, 20},
        {"money", [&] { r.effB[7] = 5, GlobalVars[kMoney] = 100; }, 0x8000, 10, kMoney, 150},
        {"money never above 999999", [&] { r.effB[7] = 5, GlobalVars[kMoney] = 999990; }, 0x8000, 10, kMoney, 999999},
        {"money never below 0", [&] { r.effB[7] = -200, GlobalVars[kMoney] = 100; }, 0x8000, 10, kMoney, 0},
        {"money left alone", [&] { r.cond[1] = 4, r.effB[7] = -2, GlobalVars[kMoney] = 100; }, 0x8000, 10, kMoney, 100},
        // The capacity carries its condition along: 60 * 150 / 100.
        {"rescaled condition", [&] { r.effA[1] = 5, GlobalVars[p2 + 1] = 100, GlobalVars[p2 + 8] = 60; }, 0x2002, 10, p2 + 8, 90},
        {"rescaled second condition", [&] { r.effA[3] = -5, GlobalVars[p2 + 3] = 100, GlobalVars[p2 + 9] = 60; }, 0x4008, 10, p2 + 9, 30},
        // Mended: from a capacity of 0 there is nothing to rescale by.
        {"no rescale from 0", [&] { r.effA[1] = 5, GlobalVars[p2 + 1] = 0, GlobalVars[p2 + 8] = 60; }, 0x2002, 10, p2 + 8, 60},
        {"done", [&] { r.id = 1; }, 0x10000, 10, kDone, 1},
        {"blocked", [&] {}, 0x20000, 10, kBlocked, 1},
        {"any-of flags", [&] { GlobalVars[kFlags] = 1, GlobalVars[kAnyOf] = 6; }, 0x40000, 10, kFlags, 7},
        {"flags of the op", [&] { GlobalVars[kFlags] = 1; }, 0x02080000, 10, kFlags, 0x02000001},
        // Mended: a record index outside the table does nothing.
        {"no such record", [&] { GlobalVars[o] = 1, r.effA[0] = 5, GlobalVars[p2] = 100; }, 0x10001, 10, p2, 100},
    };
    const SimRecord saved = r;
    for (const Case& c : cases) {
        r = saved;
        // The variables that the cases touch are cleared, and the record is restored, so that no
        // case sees the one before it. A new case that uses another variable has to add it here.
        // The kind in o + 5 is left out on purpose, since every case needs slot 2.
        for (int32_t v : {p2, p2 + 1, p2 + 3, p2 + 4, p2 + 7, p2 + 8, p2 + 9, 800, 813, kMoney, kDone, kBlocked, kFlags, kMode, out(2) + 2, o})
            GlobalVars[v] = 0;
        c.setup();
        apply(c.flags, c.hits);
        EXPECT_EQ(GlobalVars[c.var], c.expect) << c.what;
    }
    // Without flag bit 31 every effect counts ten hits.
    r = saved;
    r.effA[0] = 5;
    GlobalVars[p2] = 100;
    GlobalVars[o] = GlobalVars[o + 9] = 0;
    slg({0x50, 3, 1});
    EXPECT_EQ(GlobalVars[p2], 150);
    // The op answers -1 for a valid slot as well as for slot 8, so only the parameter shows what
    // happened: this second call adds 50 more, and the one for slot 8 adds nothing.
    EXPECT_EQ(slg({0x50, 3, 1}), -1);
    EXPECT_EQ(slg({0x50, 8, 1}), -1);
    EXPECT_EQ(GlobalVars[p2], 200);
}

TEST_F(Slg, BitsetsStayInsideTheVariables) {
    // The bitset ops refuse a record that does not exist, so index 400 needs 401 records; id n
    // sits at index n - 1.
    for (int32_t id = 1; id <= 401; id++) plain(id);
    // Bit 384 is bit 0 of the twelfth variable after the first, since 12 * 32 = 384. Op 0x32 takes
    // the index and op 0x33 the id and subId, so index 384 and id 385 ask for the same bit.
    GlobalVars[kDone + 12] = 1;  // bit 384
    EXPECT_EQ(slg({0x32, 384}), 1);
    EXPECT_EQ(slg({0x33, 385, 0}), 1);
    EXPECT_EQ(slg({0x32, 385}), 0);
    EXPECT_EQ(slg({0x32, -1}), 0);
    EXPECT_EQ(slg({0x33, 999, 0}), 0);
    // Bit 400 of a bitset from variable 4990 would lie in variable 5002.
    CALLcmd("SLGPrmCtrl", {1, kResult, kFlags, 4990, 4990});
    // The first output of a slot is the record index that the effect op marks. 400 / 32 is 12, and
    // the variables end at 4999, so the done and blocked marks are both dropped and a later query
    // reads 0.
    GlobalVars[out(3)] = 400;
    GlobalVars[out(3) + 9] = 10;
    slg({0x50, 3, 0x30000});
    EXPECT_EQ(slg({0x32, 400}), 0);
    EXPECT_EQ(slg({0x32, INT32_MAX}), 0);
    // 288 is 9 * 32, which lands exactly on the last variable and is therefore written.
    GlobalVars[out(3)] = 288;  // variable 4999, bit 0
    slg({0x50, 3, 0x10000});
    EXPECT_EQ(GlobalVars[4999], 1);
    EXPECT_EQ(slg({0x32, 288}), 1);
    // Without a done bitset no bit is ever set.
    CALLcmd("SLGPrmCtrl", {1, kResult, kFlags, 0});
    // Variable 4999 still holds its bit, but an index of 0 means that there is no done bitset, and
    // the query does not fall back to counting from variable 0.
    EXPECT_EQ(slg({0x32, 288}), 0);
}

}  // namespace
