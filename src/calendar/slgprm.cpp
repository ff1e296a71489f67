/*
 * Keeps a table of records that a script fills, checks and carries out through one numbered
 * command, SLGPrmCtrl. The live state sits in GlobalVars; the three index tables here hold
 * variable numbers, so the script must set those before checks mean anything. A check turns a
 * record's conditions into failure bits, an evaluation writes a block of ten values at a slot's
 * output base, and applying effects reads that block back to find the record, its kind and the
 * rolled result. Evaluation therefore has to come before application for the same slot.
 */
#include "calendar/slgprm.h"
#include "base/zero.h"
#include <algorithm>
#include <cstring>
#include "base/checked.h"
#include "files/random.h"
#include "vm/regs.h"
#include "script/vars.h"
#include "script/vmstack.h"

// Entries below SlgRecordCount are in use. A record's index is also its bit number in the done and
// blocked bitsets, so records must not be reordered while those bits matter.
SimRecord SlgRecords[kSlgMaxRecords];
int32_t SlgRecordCount;
// Variable numbers, not values: [0] receives the command result, [1] the flag word conditions
// test, [2] the done bitset, [3] the blocked bitset, [4] the word tested against cond[0], [5] the
// pick number, [6] a list of 32 records, [7] the six chosen records.
int32_t SLGsysVars[8];
// [0] is the first of three variables for year, month and day, [1] the money, [2] a flag bitset
// whose first word also switches bonuses and loss protection.
int32_t SLGstateVars[8];
// Per slot, [0] is the output base and [1] the parameter base; [2] and [3] are read for slot 2
// alone.
int32_t SLGslotVars[kSlgSlots][8];

namespace {
// Variable base + offset of a configured base; unset bases read 0 and take no write.
int32_t cfgGet(int32_t base, int64_t offset = 0) {
    // The sum is made in 64 bits so that a large base plus offset cannot wrap back into the valid
    // range. Variable 0 cannot serve as a base, since 0 means unset here.
    const int64_t n = (int64_t)base + offset;
    return base > 0 && n >= 0 && n < kGlobalVarCount ? GlobalVars[n] : 0;
}
void cfgSet(int32_t base, int64_t offset, int32_t v) {
    const int64_t n = (int64_t)base + offset;
    if (base > 0 && n >= 0 && n < kGlobalVarCount) GlobalVars[n] = v;
}

// Bit i of the bitset from variable base on: bit i % 32 of variable base + i / 32.
// Mended: a negative bit or a word beyond the variables is never read or written.
bool bitGet(int32_t base, int32_t i) { return i >= 0 && ((uint32_t)cfgGet(base, i / 32) >> (i % 32) & 1u); }
// Bit 37, for example, is bit 5 of variable base + 1. The word is read first so that its other 31
// bits survive.
void bitSet(int32_t base, int32_t i) {
    if (i >= 0) cfgSet(base, i / 32, (int32_t)((uint32_t)cfgGet(base, i / 32) | 1u << (i % 32)));
}

bool validRecord(int64_t rec) { return rec >= 0 && rec < SlgRecordCount; }
bool done(int32_t rec) { return bitGet(SLGsysVars[2], rec); }

// The parameter base of slot t, O(s) the output base; a slot outside 0-7 has none.
int32_t P(int32_t t) { return t >= 0 && t < kSlgSlots ? SLGslotVars[t][1] : 0; }
// Has no range check, unlike P: callers pass a constant or a slot they have already tested.
int32_t O(int32_t s) { return SLGslotVars[s][0]; }

// Counts days with 30-day months and 12-month years: year 2, month 3, day 5 gives (2 * 12 + 3) *
// 30 + 5 = 815. It must stay in step with dayValue, because the two results are compared.
int32_t today() {
    const int32_t d = SLGstateVars[0];
    return WRAPadd(WRAPmul(WRAPadd(WRAPmul(cfgGet(d), 12), cfgGet(d, 1)), 30), cfgGet(d, 2));
}
// Dividing the number up again returns the same date only for months 0-11 and days 0-29; day 30 of
// month 3 comes back as day 0 of month 4.
int32_t dayValue(int32_t y, int32_t m, int32_t d) { return WRAPadd(WRAPmul(WRAPadd(WRAPmul(y, 12), m), 30), d); }

// Records may share an id and differ in subId; the lowest index stands for the id.
int32_t firstWithId(int32_t id) {
    for (int32_t i = 0; i < SlgRecordCount; i++)
        if (SlgRecords[i].id == id) return i;
    return -1;
}

// The entries of a prerequisite list up to its first 0.
template <typename F>
bool anyEntry(const int32_t (&list)[8], F pred) {
    for (int32_t e : list) {
        if (e == 0) break;
        if (pred(e)) return true;
    }
    // An empty list has no match, so callers that negate the result must look at the first entry
    // themselves.
    return false;
}

// Each product is divided before it is added, so fractions are dropped per term. A value of 5000
// with weight 3000 adds 1500.
int32_t weightedSum(const SimRecord& r, int32_t t) {
    int32_t s = 0;
    for (int32_t k = 0; k < 8; k++) s = WRAPadd(s, SAFEdiv(WRAPmul(cfgGet(P(t), k), r.weights[k]), 10000));
    return s;
}

// (a - b) * 10000 / a as a share of a, 10000 for a below 1; or b itself.
int32_t shareOrValue(bool share, int32_t a, int32_t b) {
    if (!share) return b;
    // The share is the missing part: a = 200 and b = 150 give 50 * 10000 / 200 = 2500.
    return a < 1 ? 10000 : SAFEdiv(WRAPmul(WRAPsub(a, b), 10000), a);
}

// Supplies the 16 values that the low and high limits of a record are held against, k running
// through lowA then lowB. Bits of cond[1] choose between two readings for k = 8, 13, 14 and 15.
int32_t measure(const SimRecord& r, int32_t k, int32_t t) {
    const uint32_t f = (uint32_t)r.cond[1];
    if (k < 8) return cfgGet(P(2), k);
    if (k == 8) return cfgGet(SLGslotVars[2][2], f & 0x8 ? 4 : 0);
    if (k < 13) return cfgGet(SLGslotVars[2][3], k - 9);
    if (k == 13) return shareOrValue(f & 0x1, cfgGet(P(t), 1), cfgGet(P(t), 8));
    if (k == 14) return shareOrValue(f & 0x2, cfgGet(P(t), 3), cfgGet(P(t), 9));
    const int32_t money = cfgGet(SLGstateVars[1]);
    if (!(f & 0x4)) return money;
    // The listed records whose cost the money cannot pay.
    int32_t n = 0;
    for (int32_t i = 0; i < 32; i++) {
        const int32_t rec = cfgGet(SLGsysVars[6], i);
        if (!validRecord(rec)) continue;
        // Costs are negative and stored in tenths of the money unit: -50 means 500, which a
        // balance of 400 cannot pay.
        const int32_t cost = SlgRecords[rec].effB[7];
        if (cost < 0 && WRAPadd(money, WRAPmul(cost, 10)) < 0) n++;
    }
    return n;
}

// The partner test of bit 0x20: whether it fails; *made says whether one was made.
bool partnerFails(uint32_t f, int32_t p1, int32_t p2, bool* made) {
    *made = true;
    // The three bits are tried in this order and the first one set decides: same partner, a
    // different partner in p2, or a partner in p1 that differs from p2.
    if (f & 0x10000) return p1 < 1 || p2 < 1 || p1 != p2;
    if (f & 0x20000) return !(p2 > 0 && p1 != p2);
    if (f & 0x40000) return p1 < 1 || p1 == p2;
    *made = false;
    // With no bit set the test passes, and *made tells the caller to leave out its own comparison
    // with cond[6].
    return false;
}

// The partner-state test of bit 0x1000: whether it fails.
bool partnerStateFails(uint32_t f) {
    const int32_t s1 = O(1), s2 = O(2);
    // Word 9 of an output block holds the hits in bits 0-3 and the points in bits 4-11, as
    // SLGevaluate packs them; u8 is the points.
    const int32_t u8 = (cfgGet(s2, 9) >> 4) & 0xFF, u4 = (cfgGet(s2, 9) >> 4) & 0xF;
    // Offset 2 is non-zero once a record with an id was evaluated, and offset 7 is -1 for a record
    // without a score, so both must hold before the points count.
    auto fails = [](int32_t a, int32_t b, bool uOk) { return !(a != 0 && b >= 0 && uOk); };
    if (f & 0x100000) return fails(cfgGet(s2, 2), cfgGet(s2, 7), u8 > 39);
    if (f & 0x200000) return fails(cfgGet(s2, 2), cfgGet(s2, 7), u8 < 11);
    if (f & 0x400000) return fails(cfgGet(s1, 2), cfgGet(s1, 7), u8 > 39);
    if (f & 0x800000) return fails(cfgGet(s1, 2), cfgGet(s1, 7), u4 < 11);
    return false;
}

// A single bit in cond[5] fixes the kind to its position, 16 giving 5. Other values leave the
// choice to the caller's kind, or 0 when that is absent or outside 0-7, so the result can index
// the slots.
int32_t normalisedKind(int32_t cond5, const int32_t* kind) {
    switch (cond5) {
        case 1:
        case 2: return cond5;
        case 4: return 3;
        case 8: return 4;
        case 16: return 5;
        case 32: return 6;
        case 64: return 7;
        default: return kind && *kind >= 0 && *kind <= 7 ? *kind : 0;
    }
}

int32_t limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The field group a set or get op names, and its length; null for a text op or none.
int32_t* group(SimRecord& r, int32_t op, int32_t* n) {
    *n = 8;
    // Just the low four bits count, so that 0x14 and 0x24 reach the same field. Callers must try
    // text() first and, for 0x23, their own case.
    switch (op & 0xF) {
        case 0x3: *n = 7; return r.cond;
        case 0x4: return r.groupB;
        case 0x5: return r.needIds;
        case 0x6: return r.needFlags;
        case 0x8: return r.weights;
        case 0x9: *n = 4; return r.range;
        case 0xA: return r.lowA;
        case 0xB: return r.lowB;
        case 0xC: return r.highA;
        case 0xD: return r.highB;
        case 0xE: return r.effA;
        case 0xF: return r.effB;
        default: return nullptr;
    }
}

char* text(SimRecord& r, int32_t op, size_t* cap) {
    // The whole op is compared here because 0x12 and 0x92 share their low digit but name different
    // texts.
    switch (op) {
        case 0x10: case 0x20: *cap = sizeof r.name; return r.name;
        case 0x11: case 0x21: *cap = sizeof r.text1; return r.text1;
        case 0x12: case 0x22: *cap = sizeof r.text2; return r.text2;
        case 0x92: case 0xA2: *cap = sizeof r.text3; return r.text3;
        default: return nullptr;
    }
}

int32_t setGroup(VmToken* t, int32_t op) {
    // Separate declarators are evaluated left to right, which keeps the arguments in script order;
    // as arguments of one call they would have no fixed order.
    const int32_t id = VMargIntOr(t, -1), subId = VMargIntOr(t, -1);
    if (subId < 0) return 0;
    int32_t rec = SLGfind(id, subId);
    if (rec < 0) {
        // A new record needs a positive id, since with id 0 or below subId is a direct index and
        // there is nothing to create.
        if (id <= 0 || SlgRecordCount >= kSlgMaxRecords) return 0;
        rec = SlgRecordCount++;
        SlgRecords[rec].id = id;
        SlgRecords[rec].subId = subId;
    }
    SimRecord& r = SlgRecords[rec];
    size_t cap;
    int32_t n;
    if (char* s = text(r, op, &cap)) {
        VMargStr(t, s, cap);
    } else if (int32_t* g = group(r, op, &n)) {
        for (int32_t k = 0; k < n; k++) VMargInt(t, &g[k]);
    } else if (VMargsLeft(t)) {  // 0x17: two dates; missing values of the second repeat the first
        // The stored start date is taken apart first to preload the three values: 815 becomes year
        // 2, month 3, day 5.
        int32_t y = r.dateFrom / 360, m = r.dateFrom / 30 % 12, d = r.dateFrom % 30;
        VMargInt(VMargInt(VMargInt(t, &y), &m), &d);
        r.dateFrom = dayValue(y, m, d);
        VMargInt(VMargInt(VMargInt(t, &y), &m), &d);
        r.dateTo = dayValue(y, m, d);
    }
    return 1;
}

// Variable var + k of a variable number the script gives (0 included); skipped
// outside the variables.
void setVar(int32_t var, int64_t k, int32_t v) {
    // Unlike cfgSet this accepts variable 0, because the number comes straight from the script and
    // is not a configured base.
    const int64_t n = (int64_t)var + k;
    if (n >= 0 && n < kGlobalVarCount) GlobalVars[n] = v;
}

int32_t getGroup(VmToken* t, int32_t op) {
    const int32_t var = VMargIntOr(t, -1), id = VMargIntOr(t, -1), subId = VMargIntOr(t, -1);
    if (var < 0 || subId < 0) return 0;
    const int32_t rec = SLGfind(id, subId);
    if (rec < 0) return 0;
    SimRecord& r = SlgRecords[rec];
    // Mended: every group stops at the last variable and texts are cut by characters at
    // the end of the variables (the original wrote on past them).
    size_t cap;
    int32_t n;
    if (const char* s = text(r, op, &cap)) {
        REGwriteText(var, s);
    } else if (op == 0x23) {
        // Tested ahead of group(), which would return the seven cond values without the id and
        // subId in front.
        const int32_t values[9] = {r.id, r.subId, r.cond[0], r.cond[1], r.cond[2], r.cond[3], r.cond[4], r.cond[5], r.cond[6]};
        for (int32_t k = 0; k < 9; k++) setVar(var, k, values[k]);
    } else if (const int32_t* g = group(r, op, &n)) {
        for (int32_t k = 0; k < n; k++) setVar(var, k, g[k]);
    } else {
        const int32_t dates[2] = {r.dateFrom, r.dateTo};
        // Six variables in a row: year, month and day of the start, then of the end.
        for (int32_t k = 0; k < 2; k++) {
            setVar(var, 3 * k, dates[k] / 360);
            setVar(var, 3 * k + 1, dates[k] / 30 % 12);
            setVar(var, 3 * k + 2, dates[k] % 30);
        }
    }
    return 1;
}

int32_t listAvailable(VmToken* t) {
    const int32_t var0 = VMargIntOr(t), max = VMargIntOr(t), kindArg = VMargIntOr(t), kind = VMargIntOr(t),
                  mask = VMargIntOr(t);
    int32_t n = 0;
    for (int32_t i = 0; i < SlgRecordCount; i++) {
        // Copied afresh for each record, because the check replaces it with that record's own
        // kind.
        int32_t k = kind;
        // The mask says which failures exclude a record; bits outside it are ignored, and a mask
        // of 0 lists everything.
        if (SLGcheckRecord(i, kindArg, &k) & (uint32_t)mask) continue;
        if (n < max) setVar(var0, n, i);
        n++;
    }
    // The rest of the list gets -1, within the variables only.
    for (int64_t j = std::max<int64_t>(n, -(int64_t)var0), end = std::min<int64_t>(max, kGlobalVarCount - (int64_t)var0);
         j < end; j++)
        setVar(var0, j, -1);
    // Counts all that passed, even past max: five passes with max 3 store three indices and return
    // 5.
    return n;
}

int32_t costOfChosen(VmToken* t) {
    const int32_t which = VMargIntOr(t), self = VMargIntOr(t, -1), id = VMargIntOr(t, -1), subId = VMargIntOr(t, -1);
    const int32_t found = SLGfind(id, subId);
    // An unknown record becomes an index just past the table, which cost() rejects and counts as
    // 0.
    const int32_t r = found < 0 ? SlgRecordCount : found;
    auto cost = [&](int32_t e) {
        // The entry numbered self is costed as the given record instead of the stored one, so a
        // choice can be priced before it is written to the list.
        const int32_t rec = e == self ? r : cfgGet(SLGsysVars[7], e);
        if (!validRecord(rec) || SlgRecords[rec].effB[7] >= 0) return 0;
        return WRAPmul(SlgRecords[rec].effB[7], 10);
    };
    // A which of 0 or more prices that one entry; a negative one adds up all six. Results are 0 or
    // negative.
    if (which >= 0) return cost(which);
    int32_t sum = 0;
    for (int32_t e = 0; e < 6; e++) sum = WRAPadd(sum, cost(e));
    return sum;
}

int32_t evaluatePick(VmToken* t) {
    const int32_t slot = VMargIntOr(t), kindArg = VMargIntOr(t), kind = VMargIntOr(t), mask = VMargIntOr(t),
                  roll = VMargIntOr(t);
    const int32_t pick = cfgGet(SLGsysVars[5]);
    // The pick counts from 0 over the records that pass the mask, in table order as in
    // listAvailable. If records 0, 3 and 5 pass, pick 2 is record 5; the same kind and mask are
    // needed for the numbers to agree.
    for (int32_t i = 0, n = 0; i < SlgRecordCount; i++) {
        int32_t k = kind;
        const uint32_t c = SLGcheckRecord(i, kindArg, &k);
        if (c & (uint32_t)mask) continue;
        // Blocked candidates are counted but never chosen.
        if (n++ == pick && !bitGet(SLGsysVars[3], i)) return SLGevaluate(slot, i, k, c, roll) ? 1 : 0;
    }
    return 0;
}
}  // namespace

// Zeroed index tables mean unset bases, so later reads give 0 and writes are dropped. The script
// variables themselves are untouched.
void SLGreset() {
    MEMzero(SlgRecords, sizeof SlgRecords);
    SlgRecordCount = 0;
    std::memset(SLGsysVars, 0, sizeof SLGsysVars);
    std::memset(SLGstateVars, 0, sizeof SLGstateVars);
    std::memset(SLGslotVars, 0, sizeof SLGslotVars);
}

int32_t SLGfind(int32_t id, int32_t subId) {
    // An id of 0 or below makes subId a plain table index; otherwise the first record matching
    // both numbers is returned.
    if (id <= 0) return validRecord(subId) ? subId : -1;
    for (int32_t i = 0; i < SlgRecordCount; i++)
        if (SlgRecords[i].id == id && SlgRecords[i].subId == subId) return i;
    return -1;
}

// Returns 0 when every condition holds, else one bit per failure plus bit 31, unless the record
// inverts the verdict. *kind goes in as the caller's wish and comes out as the kind that applies;
// it stays unchanged for an invalid record.
uint32_t SLGcheckRecord(int32_t rec, int32_t kindArg, int32_t* kind) {
    if (!validRecord(rec)) return 0x10000000;
    const SimRecord& r = SlgRecords[rec];
    const uint32_t sf = (uint32_t)cfgGet(SLGsysVars[1]), af = (uint32_t)cfgGet(SLGsysVars[4]);
    const uint32_t f = (uint32_t)r.cond[1], all = (uint32_t)r.cond[2];
    uint32_t c = 0;
    if (((uint32_t)r.cond[0] & af) == 0) c |= 0x1;
    // Bit 0x10000000 asks for at least one of the flags instead of all. With all = 6 and sf = 2
    // the first form passes and the second fails.
    if (f & 0x10000000 ? (all & sf) == 0 : (all & sf) != all) c |= 0x2;
    if ((uint32_t)r.cond[3] & sf) c |= 0x4;
    if (!(f & 0x400) && done(rec)) c |= 0x8;
    // The shift count is taken mod 32, as the x86 shift does.
    if (kind && *kind > 0 && !((uint32_t)r.cond[4] & 1u << (((uint32_t)kindArg - 1u) & 31))) c |= 0x10;
    // Comes after the kind test above, which needs the caller's value before it is overwritten.
    const int32_t t = normalisedKind(r.cond[5], kind);
    if (kind) *kind = t;

    // Offset 6 of an output block is the cond[6] of the record evaluated into that slot.
    const int32_t p1 = cfgGet(O(1), 6), p2 = cfgGet(O(2), 6);
    bool made;
    if (partnerFails(f, p1, p2, &made) || (made && r.cond[6] > 0 && p1 != r.cond[6])) c |= 0x20;

    auto doneId = [](int32_t id) {
        const int32_t i = firstWithId(id);
        return i >= 0 && done(i);
    };
    // The sign of the first entry picks the rule: 3, 7 needs both records done, -3, -7 needs
    // either, and a leading 0 asks for nothing.
    if (r.needIds[0] > 0 ? anyEntry(r.needIds, [&](int32_t e) { return !doneId(e); })
                         : r.needIds[0] < 0 && !anyEntry(r.needIds, [&](int32_t e) { return doneId(WRAPneg(e)); }))
        c |= 0x40;
    const int32_t flagBase = SLGstateVars[2];
    // The same sign rule over flag bits, with entries counted from 1 so that 0 can end the list:
    // entry 1 is bit 0.
    if (r.needFlags[0] > 0
            ? anyEntry(r.needFlags, [&](int32_t e) { return !bitGet(flagBase, WRAPsub(e, 1)); })
            : r.needFlags[0] < 0 && !anyEntry(r.needFlags, [&](int32_t e) { return bitGet(flagBase, WRAPsub(WRAPneg(e), 1)); }))
        c |= 0x80;

    const int32_t day = today();
    // The end day is excluded: 815 to 816 is open on day 815 alone, and equal dates leave no open
    // day.
    if (day < r.dateFrom || day >= r.dateTo) c |= 0x100;
    if (partnerStateFails(f)) c |= 0x1000;
    for (int32_t k = 0; k < 16; k++) {
        const int32_t low = k < 8 ? r.lowA[k] : r.lowB[k - 8], high = k < 8 ? r.highA[k] : r.highB[k - 8];
        // A limit of 0 means no limit on that side.
        if (!low && !high) continue;
        const int32_t m = measure(r, k, t);
        // The 16 limits fill bits 15 to 30, leaving bit 31 for the verdict.
        if ((low && m < low) || (high && m > high)) c |= 0x8000u << k;
    }
    if (r.range[0] != r.range[2]) {
        const int32_t s = weightedSum(r, t);
        if (s < r.range[0] || s > r.range[2]) c |= 0x200;
    }
    // Normally bit 31 accompanies any failure. With this record flag it is set only when nothing
    // failed, while the failure bits are still reported.
    if (!(f & 0x80000000u)) return c ? c | 0x80000000u : 0;
    return c ? c : 0x80000000u;  // the verdict inverted
}

// Writes the slot's block: offsets 0-6 identify the record and its check, 7 is the weighted sum, 8
// the chance, 9 the rolled result. The check is stored but not acted on, so callers decide whether
// a failing record may be evaluated.
int32_t SLGevaluate(int32_t slot, int32_t rec, int32_t t, uint32_t check, int32_t roll) {
    if (slot < 0 || slot >= kSlgSlots || !validRecord(rec)) return 0;
    const SimRecord& rd = SlgRecords[rec];
    const int32_t o = O(slot), f = rd.cond[1];
    const int32_t head[7] = {rec, (int32_t)check, f & 0x100 ? rd.id : WRAPneg(rd.id), rd.subId, f, t, rd.cond[6]};
    for (int32_t k = 0; k < 7; k++) cfgSet(o, k, head[k]);
    const int32_t r0 = rd.range[0], r1 = rd.range[1], r2 = rd.range[2], r3 = rd.range[3];
    // Equal bounds mean the record has no score; the -1 values mark that for later tests, and the
    // division by r2 - r0 is avoided.
    if (r0 == r2) {
        for (int32_t k = 7; k < 10; k++) cfgSet(o, k, -1);
        return 1;
    }
    const int32_t s = weightedSum(rd, t);
    cfgSet(o, 7, s);
    int32_t r = WRAPadd(SAFEdiv(WRAPmul(WRAPsub(r3, r1), WRAPsub(s, r0)), WRAPsub(r2, r0)), r0);
    // Loss below three quarters of the capacity, gain above it, cubed.
    auto condition = [&](int32_t capIndex, int32_t valueIndex) {
        const double a = (float)cfgGet(P(t), capIndex), v = cfgGet(P(t), valueIndex);
        // A capacity of 0 would divide by zero below, so it has no influence.
        if (a == 0) return;
        const double q = 0.75 * a;
        // With capacity 1000 the turning point is 750: a value of 375 gives x = 0.5 and costs 750,
        // an empty one costs 6000, a full one adds 1500.
        if (v < q) {
            const double x = (q - v) / q;
            r = WRAPsub(r, F2Itrunc(x * x * x * 6000));
        } else {
            const double x = (v - q) / (0.25 * a);
            r = WRAPadd(r, F2Itrunc(x * x * x * 1500));
        }
    };
    if (t == 1 || t == 2) condition(1, 8);
    if (t == 2) condition(3, 9);
    if (SLGstateVars[2] > 0 && t == 2) {
        const uint32_t m = (uint32_t)cfgGet(SLGstateVars[2]);
        const bool dated = SLGstateVars[0] > 0;
        const int32_t day = today(), p1 = cfgGet(O(1), 6), p2 = cfgGet(O(2), 6);
        // The cap also pulls down a chance that already stood above r3.
        auto raise = [&](int32_t by) { r = std::min(WRAPadd(r, by), r3); };
        // Day numbers below 360 are year 0. Without a configured date this bonus applies and the
        // next one does not.
        if (m & 0x10000 && (!dated || day < 360)) raise(1000);
        if (m & 0x20000 && dated && day >= 360) raise(1000);
        if (m & 0x40000 && p1 != p2) raise(2500);
        if (m & 0x80000 && p1 == p2) raise(4000);
    }
    cfgSet(o, 8, r);
    // Without a roll offset 9 keeps whatever it held before.
    if (roll) {
        static constexpr uint32_t kPoints[4] = {0, 1, 4, 5};
        uint32_t pattern = 0, points = 0, hits = 0;
        for (uint32_t i = 0; i < 10; i++) {
            // The cast keeps the comparison signed; otherwise a negative chance would turn into a
            // huge unsigned one and hit.
            const bool hit = (int32_t)RNDnext(10000) < r;
            // A hit becomes 2 or 3 and a miss 0 or 1, so the upper bit of each pair in the pattern
            // tells them apart.
            const uint32_t v = hit ? 2 + RNDnext(2) : RNDnext(2);
            hits += hit;
            points += kPoints[v];
            pattern |= v << (2 * i);
        }
        // Hits reach 10 and points 50, so they fit 4 and 8 bits, with the 20-bit pattern above.
        // Seven hits with 28 points give 0x1C7 in the low 12 bits.
        cfgSet(o, 9, (int32_t)(((pattern << 8 | points) << 4) | hits));
    }
    return 1;
}

// Bits 0-15 of the flags choose the effects, 16-19 the bookkeeping at the end, and bit 31 the
// rolled result. Each effect also needs a non-zero value in the record.
void SLGapplyEffects(int32_t slot, uint32_t flags) {
    if (slot < 0 || slot >= kSlgSlots) return;
    const int32_t o = O(slot), rec = cfgGet(o);
    // Mended: the record index comes from a variable and is checked against the table.
    if (!validRecord(rec)) return;
    const SimRecord& rd = SlgRecords[rec];
    const int32_t t = cfgGet(o, 5), f = rd.cond[1];
    const int32_t result = cfgGet(o, 9);
    // Without bit 31 the effects count as ten hits and 50 points, the best possible roll.
    const int32_t h = flags & 0x80000000u ? result & 0xF : 10, p = flags & 0x80000000u ? (result >> 4) & 0xFF : 50;
    const int32_t s2 = O(2);
    const bool gentle = (rd.groupB[2] & 3) != 0 && s2 > 0 && cfgGet(s2, 2) != 0 && cfgGet(s2, 7) >= 0;
    auto scaled = [&](int32_t e) {
        if (e < 0) return WRAPmul(e, 10);
        const int32_t miss = gentle && p <= 10 ? (e + 1) / 2 : SAFEdiv(WRAPadd(e, 3), 4);
        // Each hit brings the full effect and each miss about a quarter, rounded up: e = 10 with 6
        // hits gives 3 * 4 + 10 * 6 = 72. Losses ignore the hits.
        return WRAPadd(WRAPmul(miss, 10 - h), WRAPmul(e, h));
    };
    // Here a miss brings nothing.
    auto plain = [&](int32_t e) { return e < 0 ? WRAPmul(e, 10) : WRAPmul(e, h); };
    const uint32_t m = (uint32_t)cfgGet(SLGstateVars[2]);
    // Adds the change to variable base + k within the limits; a base that is unset is
    // neither read nor written.
    auto change = [&](int32_t base, int32_t k, int32_t by, int32_t lo, int32_t hi) {
        if (base <= 0) return;
        cfgSet(base, k, limit(WRAPadd(cfgGet(base, k), by), lo, hi));
    };
    const int32_t P2 = P(2);
    // A condition follows its capacity: value * (old + change) / old, within the new
    // capacity. Mended: a rescale from an old capacity of 0 is skipped.
    auto rescale = [&](int32_t k, int32_t capIndex, int32_t old, int32_t by) {
        if (old == 0) return;
        // An old capacity of 1000 raised by 100 turns a value of 500 into 550. The capacity must
        // already have been changed, as the limit reads the new one.
        const int32_t v = SAFEdiv(WRAPmul(cfgGet(P2, k), WRAPadd(old, by)), old);
        cfgSet(P2, k, limit(v, 0, cfgGet(P2, capIndex)));
    };
    // For each effect, the bit of the flag word that cancels its loss; a fifth effect below 0 is
    // dropped when bit 10 is set.
    static constexpr uint32_t kNoLossBit[8] = {8, 8, 9, 9, 10, 11, 9, 11};
    for (int32_t k = 0; k < 8; k++) {
        const int32_t e = rd.effA[k];
        if (!(flags & 1u << k) || e == 0 || P2 <= 0) continue;
        int32_t by = scaled(e);
        if (by < 0 && m & 1u << kNoLossBit[k]) by = 0;
        // Read before the change because the rescale needs the former capacity.
        const int32_t old = cfgGet(P2, k);
        change(P2, k, by, 1, 10000);
        if (k == 1 && flags & 0x2000) rescale(8, 1, old, by);
        if (k == 3 && flags & 0x4000) rescale(9, 3, old, by);
    }
    if (flags & 0x100 && rd.effB[0]) change(SLGslotVars[2][2], 0, plain(rd.effB[0]), 0, 10000);
    for (int32_t k = 1; k <= 4; k++)
        if (flags & 0x100u << k && rd.effB[k]) change(SLGslotVars[2][3], k - 1, scaled(rd.effB[k]), 0, 10000);
    // The conditions: a share of the capacity when the record asks for it, else scaled,
    // with losses halved or doubled under the gentle rule.
    for (int32_t k = 0; k < 2; k++) {
        // The capacity is read after the first loop, so for kind 2 it includes the changes just
        // made.
        const int32_t e = rd.effB[5 + k], valueIndex = 8 + k, cap = cfgGet(P(t), 1 + 2 * k);
        if (!(flags & 0x2000u << k) || e == 0 || P(t) <= 0) continue;
        int32_t by;
        // The share is of the missing part, as in shareOrValue, so the sign turns round: with
        // capacity 1000, e = -500 adds 500 and e = 500 takes 500 away. The 9999 rounds gains up.
        if (f & 1 << k) {
            const int32_t x = WRAPmul(WRAPmul(-10, e), cap);
            by = e < 0 ? SAFEdiv(WRAPadd(x, 9999), 10000) : x / 10000;
        } else if (e > 0) {
            by = scaled(e);
        } else {
            by = gentle && p >= 40 ? WRAPmul(e / 2, 10) : gentle && p <= 10 ? WRAPmul(e, 20) : WRAPmul(e, 10);
        }
        change(P(t), valueIndex, by, 0, cap);
    }
    // A record whose cond[1] has bit 0x4 leaves the money alone.
    if (flags & 0x8000 && !(f & 0x4) && rd.effB[7]) change(SLGstateVars[1], 0, plain(rd.effB[7]), 0, 999999);
    if (flags & 0x10000) bitSet(SLGsysVars[2], rec);
    if (flags & 0x20000) bitSet(SLGsysVars[3], rec);
    if (flags & 0x40000) cfgSet(SLGsysVars[1], 0, cfgGet(SLGsysVars[1]) | cfgGet(SLGsysVars[4]));
    // Bits 24-30 of the argument go straight into the flag word; bit 31 is masked out because it
    // selects the rolled result.
    if (flags & 0x80000) cfgSet(SLGsysVars[1], 0, cfgGet(SLGsysVars[1]) | (int32_t)(flags & 0x7F000000u));
}

void SLGPrmCtrl(VmToken* t) {
    const int32_t op = VMargIntOr(t, -1);
    int32_t result = -1;
    auto readIndices = [t](int32_t (&into)[8]) {
        // Missing numbers become -1, which counts as an unset base.
        for (int32_t& v : into) v = VMargIntOr(t, -1);
    };
    switch (op) {
        case 0:
            SlgRecordCount = 0;
            result = 1;
            break;
        case 1:
            readIndices(SLGsysVars);
            result = 1;
            break;
        case 2:
            readIndices(SLGstateVars);
            result = 1;
            break;
        case 3: {
            const int32_t slot = VMargIntOr(t, -1);
            // With a bad slot the result is 0 and the bases stay as they are.
            result = slot >= 0 && slot < kSlgSlots;
            if (result) readIndices(SLGslotVars[slot]);
            break;
        }
        case 0x30: {
            const int32_t slot = VMargIntOr(t), rec = VMargIntOr(t), kindArg = VMargIntOr(t);
            int32_t kind = VMargIntOr(t);
            const int32_t roll = VMargIntOr(t);
            const uint32_t c = SLGcheckRecord(rec, kindArg, &kind);
            // Runs whatever the check found, with the kind the check settled on; the script gets
            // the check bits as its result.
            SLGevaluate(slot, rec, kind, c, roll);
            result = (int32_t)c;
            break;
        }
        case 0x31: {
            const int32_t slot = VMargIntOr(t), id = VMargIntOr(t, -1), subId = VMargIntOr(t, -1), kindArg = VMargIntOr(t);
            int32_t kind = VMargIntOr(t);
            const int32_t roll = VMargIntOr(t);
            const int32_t rec = SLGfind(id, subId);
            if (rec < 0) {
                // A code of its own for an unknown id and subId pair; the slot's block is not
                // written.
                result = (int32_t)0x82000000u;
                break;
            }
            const uint32_t c = SLGcheckRecord(rec, kindArg, &kind);
            SLGevaluate(slot, rec, kind, c, roll);
            result = (int32_t)c;
            break;
        }
        case 0x32: result = SLGsysVars[2] > 0 && done(VMargIntOr(t, -1)); break;
        case 0x33: {
            const int32_t id = VMargIntOr(t, -1), subId = VMargIntOr(t, -1);
            result = 0;
            // Compares both numbers directly instead of calling SLGfind, so an id of 0 or below is
            // not taken as a request for a table index.
            for (int32_t i = 0; i < SlgRecordCount; i++)
                if (SlgRecords[i].id == id && SlgRecords[i].subId == subId) {
                    result = SLGsysVars[2] > 0 && done(i);
                    break;
                }
            break;
        }
        case 0x40: result = evaluatePick(t); break;
        case 0x41: result = listAvailable(t); break;
        case 0x42: result = costOfChosen(t); break;
        case 0x50: {
            const int32_t slot = VMargIntOr(t, -1), flags = VMargIntOr(t);
            SLGapplyEffects(slot, (uint32_t)flags);
            break;
        }
        default:
            if ((op >= 0x10 && op <= 0x1F) || op == 0x92) result = setGroup(t, op);
            else if ((op >= 0x20 && op <= 0x2F) || op == 0xA2) result = getGroup(t, op);
            break;
    }
    // Every op ends here, with -1 for an unknown op and for 0x50. After op 1 the result already
    // goes to the newly set variable.
    cfgSet(SLGsysVars[0], 0, result);
}
