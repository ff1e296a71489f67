/*
 * Carries out the EvtCtrl script command, which defines maps, places and events, queues events in
 * slots, and reads or moves the calendar. EvtCtrl takes the op number first and the helpers read
 * the remaining arguments in script order; results go back into script variables. The slots hold
 * indices into EvtEvents, not ids, with the remaining turns in a parallel array and a counter per
 * slot and category. These must change together, so entries go in and out through queueAt,
 * removeAt and clearSlot. advanceTurn fills the slots by chance, sortSlots orders them, and ops
 * 0x32 and 0x33 read and take the head.
 */
#include "calendar/event.h"
#include <cstring>
#include "base/checked.h"
#include "calendar/calobj.h"
#include "calendar/evtmap.h"
#include "calendar/plan.h"
#include "files/random.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vars.h"
#include "script/vmstack.h"

EventQueueRec EventQueue;
MapUiListRec MapUiList;
MapDef EvtMaps[kEvtMaps];
int32_t EvtMapCount;
PlaceDef EvtPlaces[kEvtPlaces];
int32_t EvtPlaceCount;
EventDef EvtEvents[kEvtEvents];
int32_t EvtEventCount;

// An index outside the table yields an all-zero record, so callers can read fields without a test;
// the bound is the capacity, not EvtEventCount.
const EventDef& EVTevent(int32_t index) {
    static const EventDef zero{};
    return index >= 0 && index < kEvtEvents ? EvtEvents[index] : zero;
}
const MapDef& EVTmap(int32_t index) {
    static const MapDef zero{};
    return index >= 0 && index < kEvtMaps ? EvtMaps[index] : zero;
}
const PlaceDef& EVTplace(int32_t index) {
    static const PlaceDef zero{};
    return index >= 0 && index < kEvtPlaces ? EvtPlaces[index] : zero;
}

int32_t EVTslotCount(int32_t slot) {
    if (slot < 0 || slot >= kEvtSlots) return 0;
    const int32_t n = EventQueue.count[slot];
    // Clamped so that loops over a slot stay within kEvtSlotFull even if the stored count is out
    // of range.
    return n < 0 ? 0 : n > kEvtSlotFull ? kEvtSlotFull : n;
}

namespace {
// The lowest index among the first count records whose id equals id; count when none.
template <typename R>
int32_t indexOfId(const R* table, int32_t count, int32_t id) {
    int32_t i = 0;
    while (i < count && table[i].id != id) i++;
    return i;
}
}  // namespace

// Returns EvtEventCount when no event has the id, so callers must compare the result with the
// count before using it.
int32_t EVTfindEvent(int32_t id) { return indexOfId(EvtEvents, EvtEventCount, id); }
int32_t EVTfindMap(int32_t id) { return indexOfId(EvtMaps, EvtMapCount, id); }
int32_t EVTfindPlace(int32_t id) { return indexOfId(EvtPlaces, EvtPlaceCount, id); }

void EVTreset() {
    std::memset(&EventQueue, 0, sizeof EventQueue);
    std::memset(&MapUiList, 0, sizeof MapUiList);
    std::memset(EvtMaps, 0, sizeof EvtMaps);
    std::memset(EvtPlaces, 0, sizeof EvtPlaces);
    std::memset(EvtEvents, 0, sizeof EvtEvents);
    EvtMapCount = EvtPlaceCount = EvtEventCount = 0;
    EVMreset();
}

namespace {

bool validSlot(int32_t s) { return s >= 0 && s < kEvtSlots; }
bool validCategory(int32_t c) { return c >= 0 && c < kEvtCategories; }

void countCategory(int32_t s, int32_t event, int32_t by) {
    const int32_t c = EVTevent(event).category;
    if (validCategory(c)) EventQueue.counter[s][c] = WRAPadd(EventQueue.counter[s][c], by);
}

// Takes the entry at p out of slot s, moving the later ones down; lowers its
// category's counter unless told not to.
void removeAt(int32_t s, int32_t p, bool uncount = true) {
    const int32_t n = EVTslotCount(s);
    if (p < 0 || p >= n) return;
    if (uncount) countCategory(s, EventQueue.index[s][p], -1);
    // Index and remaining turns move together: removing position 1 of 7, 3, 9 leaves 7, 9 and a
    // zeroed last place.
    for (int32_t i = p; i + 1 < n; i++) {
        EventQueue.index[s][i] = EventQueue.index[s][i + 1];
        EventQueue.remain[s][i] = EventQueue.remain[s][i + 1];
    }
    EventQueue.index[s][n - 1] = 0;
    EventQueue.remain[s][n - 1] = 0;
    EventQueue.count[s] = n - 1;
}

// Puts event e at position p of slot s (appended when p is at or past the count).
// Mended: an index outside the event table is refused.
bool queueAt(int32_t s, int32_t p, int32_t e) {
    if (!validSlot(s) || e < 0 || e >= kEvtEvents) return false;
    const int32_t n = EVTslotCount(s);
    if (n >= kEvtSlotFull) return false;
    if (p < 0 || p > n) p = n;
    for (int32_t i = n; i > p; i--) {
        EventQueue.index[s][i] = EventQueue.index[s][i - 1];
        EventQueue.remain[s][i] = EventQueue.remain[s][i - 1];
    }
    EventQueue.index[s][p] = e;
    // The duration is copied at queueing time; a later change to the event does not alter entries
    // already queued.
    EventQueue.remain[s][p] = EvtEvents[e].duration;
    EventQueue.count[s] = n + 1;
    countCategory(s, e, +1);
    return true;
}

void clearSlot(int32_t s) {
    EventQueue.count[s] = 0;
    std::memset(EventQueue.index[s], 0, sizeof EventQueue.index[s]);
    std::memset(EventQueue.remain[s], 0, sizeof EventQueue.remain[s]);
    std::memset(EventQueue.counter[s], 0, sizeof EventQueue.counter[s]);
}

// Removes every entry the predicate picks, examining the same position again after a
// removal.
template <typename F>
void removeWhere(F pick) {
    for (int32_t s = 0; s < kEvtSlots; s++)
        for (int32_t p = 0; p < EVTslotCount(s);)
            if (pick(EventQueue.index[s][p])) removeAt(s, p);
            else p++;
}

bool queued(int32_t s, int32_t e) {
    for (int32_t p = 0; p < EVTslotCount(s); p++)
        if (EventQueue.index[s][p] == e) return true;
    return false;
}

// One draw of RNDnext(n) from the script's own state in randomVar (when it names a
// variable), leaving the engine's generator as it was.
uint32_t drawWith(int32_t randomVar, uint32_t n) {
    const uint32_t saved = RNDstate;
    const bool own = VARvalid(randomVar);
    if (own) RNDstate = (uint32_t)GlobalVars[randomVar];
    const uint32_t r = RNDnext(n);
    if (own) {
        GlobalVars[randomVar] = (int32_t)RNDstate;
        RNDstate = saved;
    }
    return r;
}

// Op arguments past the op: integers, -1 for the ones not given.
int32_t arg(VmToken* t, int32_t preset = -1) { return VMargIntOr(t, preset); }

// Reads the fields the script gives into a record, in order; the rest stay.
void readFields(VmToken* t, int32_t* first, int32_t n) {
    // Writes n consecutive integers from first, so the record's fields must lie in the order the
    // script gives them.
    for (int32_t i = 0; i < n; i++) VMargInt(t, &first[i]);
}

// Ops 1 to 4: the record with that id, or the next free one; null when the table is
// full and the id new.
template <typename R>
R* defined(R* table, int32_t count, int32_t capacity, int32_t id, bool* fresh) {
    const int32_t i = indexOfId(table, count, id);
    *fresh = i == count;
    // The first free record is table[count]; the caller raises the count once it has filled it.
    return i < capacity ? &table[i] : nullptr;
}

void defineRow(VmToken* t) {
    const int32_t id = arg(t, 0), row = arg(t, 0);
    bool fresh;
    MapDef* m = defined(EvtMaps, EvtMapCount, kEvtMaps, id, &fresh);
    if (!m) return;
    m->id = id;
    // Mended: a row other than 0 or 1 stores no steps.
    if (row == 0 || row == 1) readFields(t, &m->anim[row][0].frame, 32);
    // A new map counts even when its row was refused.
    if (fresh) EvtMapCount++;
}

// Ops 1 and 3: id, name, then nFields integers from the given field on.
template <typename R>
void defineNamed(VmToken* t, R* table, int32_t& count, int32_t capacity, int32_t R::*first, int32_t nFields) {
    const int32_t id = arg(t, 0);
    char name[260] = "";
    // Asked before VMargStr takes the argument: a redefinition without a name keeps the old one.
    const bool named = VMargsLeft(t);
    VMargStr(t, name);
    bool fresh;
    R* r = defined(table, count, capacity, id, &fresh);
    if (!r) return;
    r->id = id;
    if (named) STRcopy(r->name, sizeof r->name, name);
    if (first) readFields(t, &(r->*first), nFields);
    if (fresh) count++;
}

void defineEvent(VmToken* t) {
    char name[260] = "";
    const bool named = VMargsLeft(t);
    VMargStr(t, name);
    const int32_t id = arg(t, 0);
    bool fresh;
    EventDef* e = defined(EvtEvents, EvtEventCount, kEvtEvents, id, &fresh);
    if (!e) return;
    if (named) STRcopy(e->name, sizeof e->name, name);
    e->id = id;
    readFields(t, &e->enablingVar, 13);
    if (fresh) EvtEventCount++;
}

void resetDefinitions() {
    std::memset(EvtMaps, 0, sizeof EvtMaps);
    std::memset(EvtPlaces, 0, sizeof EvtPlaces);
    std::memset(EvtEvents, 0, sizeof EvtEvents);
    EvtMapCount = EvtPlaceCount = EvtEventCount = 0;
    CALrootFolder[0] = 0;
    STRcopy(CALdataFolder, sizeof CALdataFolder, "Dat");
    const SYSTEMTIME viewStart{2005, 3, 0, 31, 0, 0, 0, 0}, today{2005, 3, 0, 15, 0, 0, 0, 0};
    CALopen(&Calendar, &viewStart, &today);
}

// Ops 0x16 and 0x17: the next entry after the one the two variables name whose event
// (or event id) matches.
void findNext(VmToken* t, bool byId) {
    const int32_t slotVar = arg(t), posVar = arg(t), want = arg(t, 0);
    // Returns with both variables unchanged, so event index 0 cannot be searched for.
    if (want < 1) return;
    int32_t s = VARvalid(slotVar) ? VARget(slotVar) : 0;
    if (s < 0) s = 0;
    const int32_t p = VARvalid(posVar) ? VARget(posVar) : -1;
    int32_t from = 0;
    // Position 2 of a slot with 3 entries has no successor, so the search goes on at position 0 of
    // the next slot; a negative position starts at the head of slot s.
    if (p >= 0) {
        if ((int64_t)p + 1 < EVTslotCount(s)) from = p + 1;
        else s = s < kEvtSlots ? s + 1 : s;
    }
    for (; s < kEvtSlots; s++, from = 0)
        for (int32_t q = from; q < EVTslotCount(s); q++) {
            const int32_t e = EventQueue.index[s][q];
            if ((byId ? EVTevent(e).id : e) == want) {
                VARset(slotVar, s);
                VARset(posVar, q);
                return;
            }
        }
    // With both at -1 the next call starts again from slot 0, position 0.
    VARset(slotVar, -1);
    VARset(posVar, -1);
}

void readEvent(VmToken* t) {
    int32_t v[14];
    for (int32_t& x : v) x = arg(t);
    const int32_t nameVar = v[0], outcomeVar = v[11], indexVar = v[12], randomVar = v[13];
    int32_t i = VARvalid(indexVar) ? VARget(indexVar) : 0;
    if (i < 0) i = 0;
    if (i < EvtEventCount) {
        const EventDef& e = EvtEvents[i];
        // Cut at the end of the variables.
        if (nameVar >= 0) REGwriteText(nameVar, e.name);
        const int32_t fields[10] = {e.id,       e.enablingVar, e.slot,      e.sortKey,   e.placeId,
                                    e.category, e.spare,       e.weight[0], e.weight[1], e.weight[2]};
        for (int32_t k = 0; k < 10; k++) VARset(v[1 + k], fields[k]);
        if (outcomeVar >= 0) {
            const int32_t sum = WRAPadd(WRAPadd(e.weight[0], e.weight[1]), e.weight[2]);
            int64_t r = drawWith(randomVar, (uint32_t)sum);
            // Weights 50, 30, 20 and a draw of 60: 60 - 50 = 10, then 10 - 30 is below 0, so the
            // outcome is 1. If no weight takes the rest below 0, it stays -1.
            int32_t outcome = -1;
            for (int32_t k = 0; k < 3 && outcome < 0; k++)
                if ((r -= e.weight[k]) < 0) outcome = k;
            VARset(outcomeVar, outcome);
        }
    } else {
        // Tells a script that steps the index upward that the events have ended.
        i = -1;
    }
    VARset(indexVar, i);
}

void writeEvent(VmToken* t) {
    const int32_t i = arg(t);
    int32_t v[11];
    for (int32_t& x : v) x = arg(t);
    if (i < 0 || i >= EvtEventCount) return;
    EventDef& e = EvtEvents[i];
    if (VARvalid(v[0])) {
        char name[260];
        VMregisterText(v[0], name, sizeof name);
        STRcopy(e.name, sizeof e.name, name);
    }
    // Same order as in readEvent, so values read there can be written back from the same
    // variables; duration, chance and cap are out of this op's reach.
    int32_t* fields[10] = {&e.id,       &e.enablingVar, &e.slot,      &e.sortKey,   &e.placeId,
                           &e.category, &e.spare,       &e.weight[0], &e.weight[1], &e.weight[2]};
    for (int32_t k = 0; k < 10; k++)
        if (VARvalid(v[1 + k])) *fields[k] = GlobalVars[v[1 + k]];
}

int32_t packBytes(int32_t x, const int32_t (&byteVars)[4]) {
    // 0x11223344 with only byteVars[1] valid and holding 0x1AB becomes 0x1122AB44; bytes without a
    // variable stay.
    uint32_t u = (uint32_t)x;
    for (int32_t k = 0; k < 4; k++)
        if (VARvalid(byteVars[k])) u = (u & ~(0xFFu << 8 * k)) | ((uint32_t)GlobalVars[byteVars[k]] & 0xFF) << 8 * k;
    return (int32_t)u;
}
void unpackBytes(int32_t x, const int32_t (&byteVars)[4]) {
    // The cast to int8_t keeps the sign, so a byte 0xFF arrives as -1; packBytes turns it back
    // into 0xFF.
    for (int32_t k = 0; k < 4; k++) VARset(byteVars[k], (int8_t)((uint32_t)x >> 8 * k));
}

void bytesOp(VmToken* t, int32_t op) {
    const int32_t first = arg(t);
    int32_t b[4];
    for (int32_t& x : b) x = arg(t);
    // Ops 0x23 and 0x24 work on the variable named by first; 0x25 and 0x26 take first as an event
    // id and use that event's enabling variable.
    if (op == 0x23 || op == 0x24) {
        if (!VARvalid(first)) return;
        if (op == 0x23) GlobalVars[first] = packBytes(GlobalVars[first], b);
        else unpackBytes(GlobalVars[first], b);
        return;
    }
    for (int32_t i = 0; i < EvtEventCount; i++) {
        const int32_t ev = EvtEvents[i].enablingVar;
        if (EvtEvents[i].id != first || !VARvalid(ev)) continue;
        if (op == 0x25) GlobalVars[ev] = packBytes(GlobalVars[ev], b);
        else unpackBytes(GlobalVars[ev], b);
    }
}

void convertId(VmToken* t) {
    const int32_t idVar = arg(t), indexVar = arg(t);
    int32_t id = idVar >= 0 ? VARget(idVar) : -1, index = indexVar >= 0 ? VARget(indexVar) : -1;
    // Each missing half is filled from the other: a negative id from the index, a negative index
    // from the id. When both are given, neither is checked against the other.
    if (id < 0 && index >= 0 && index < EvtEventCount) id = EvtEvents[index].id;
    if (index < 0) {
        index = EVTfindEvent(id);
        if (index >= EvtEventCount) index = -1;
    }
    VARset(idVar, id);
    VARset(indexVar, index);
}

// Only the low byte counts, as a signed number: 1 to 127 enables, while 128 (-128) and 256 (0) do
// not.
bool enabled(const EventDef& e) { return VARvalid(e.enablingVar) && (int8_t)GlobalVars[e.enablingVar] > 0; }

void advanceTurn(VmToken* t) {
    const int32_t randomVar = arg(t), expire = arg(t, 0);
    // Expiry comes first, so an event whose time runs out here leaves room and lowers its counter,
    // and can be queued again in the same turn.
    if (expire != 0)
        for (int32_t s = 0; s < kEvtSlots; s++)
            for (int32_t p = 0; p < EVTslotCount(s);) {
                int32_t& r = EventQueue.remain[s][p];
                // An entry with remain 0 or less never runs out. After a removal p stays, as the
                // next entry has moved into it.
                if (r > 0 && --r == 0) removeAt(s, p);
                else p++;
            }
    for (int32_t e = 0; e < EvtEventCount; e++) {
        const EventDef& d = EvtEvents[e];
        if (!enabled(d)) continue;
        const int32_t s = d.slot & 0xFF;
        // Mended: a slot byte above 4 names no slot; the event is passed over.
        if (!validSlot(s) || queued(s, e)) continue;
        // A negative cap means no limit; with cap 2, two counted events of the category in this
        // slot hold back a third.
        if (validCategory(d.category) && d.cap >= 0 && EventQueue.counter[s][d.category] >= d.cap) continue;
        if (EVTslotCount(s) >= kEvtSlotFull) continue;
        // The draw comes after the other tests, so an event that cannot be queued uses up no
        // random number. A draw of 29 passes a chance of 30, a draw of 30 does not.
        if ((int64_t)drawWith(randomVar, 100) < d.chance) queueAt(s, kEvtSlotSize, e);
    }
}

void sortSlots() {
    for (int32_t s = 0; s < kEvtSlots; s++) {
        const int32_t n = EVTslotCount(s);
        int32_t* idx = EventQueue.index[s];
        int32_t* rem = EventQueue.remain[s];
        for (int32_t i = 0; i + 1 < n; i++) {
            int32_t best = i;
            for (int32_t j = i + 1; j < n; j++) {
                // Higher sort keys come first, and equal keys go by the lower event index, so the
                // order of events does not depend on how they were queued.
                const int32_t kj = EVTevent(idx[j]).sortKey, kb = EVTevent(idx[best]).sortKey;
                if (kj > kb || (kj == kb && idx[j] < idx[best])) best = j;
            }
            std::swap(idx[i], idx[best]);
            std::swap(rem[i], rem[best]);
        }
    }
}

// Ops 0x40 to 0x42: write, move and read the date fields of today or view[0].
void dates(VmToken* t, int32_t op) {
    const int32_t var = arg(t);
    const uint32_t mask = (uint32_t)arg(t, 0);
    const int32_t viewDays = op == 0x40 ? arg(t, 0) : 0, todayDays = op == 0x40 ? arg(t, 0) : 0,
                  todayMinutes = op == 0x40 ? arg(t, 0) : 0;
    if (op != 0x40 && var < 0) return;
    // A closed calendar has no days: nothing happens.
    if (!Calendar.open || !Calendar.view || Calendar.viewDays < 1) return;
    // Bit 31 of the mask picks the first view day instead of today.
    CALDay& d = mask & 0x80000000u ? Calendar.view[0] : Calendar.today;
    if (op != 0x42 && var >= 0) {
        // Bit 3 (the weekday) takes no variable: the date decides it.
        uint16_t* fields[8] = {&d.date.wYear, &d.date.wMonth,  &d.date.wDay,    nullptr,
                               &d.date.wHour, &d.date.wMinute, &d.date.wSecond, &d.date.wMilliseconds};
        // Variables are used up only by the bits that are set: mask 5 and var 100 take the year
        // from 100 and the day from 101.
        int64_t n = var;
        for (int32_t b = 0; b < 8; b++)
            if (fields[b] && mask & 1u << b) *fields[b] = (uint16_t)VARget(n < kGlobalVarCount ? (int32_t)n++ : -1);
        // The weekday must stay right for what follows (the day view, bit 3).
        if (op == 0x41) CALnormalize(&d.date);
    }
    if (op == 0x40) {
        SYSTEMTIME& v = Calendar.view[0].date;
        // Adds modulo 65536, and CALnormalize reads the field as signed: 1 March less 3 days
        // stores 65534, read as -2, which becomes 26 February in a 28-day month.
        v.wDay = (uint16_t)((uint32_t)v.wDay + (uint32_t)viewDays);
        CALnormalize(&v);
        SYSTEMTIME& td = Calendar.today.date;
        td.wDay = (uint16_t)((uint32_t)td.wDay + (uint32_t)todayDays);
        td.wMinute = (uint16_t)((uint32_t)td.wMinute + (uint32_t)todayMinutes);
        CALnormalize(&td);
    }
    // Rebuilds the mask, hits and rokuyo for the changed dates before they are read out below.
    if (op != 0x42) CALbuildView(&Calendar, 0);
    if (var < 0) return;
    const CALDay& r = mask & 0x80000000u ? Calendar.view[0] : Calendar.today;
    int64_t n = var;
    auto put = [&](int32_t v) {
        if (n < kGlobalVarCount) GlobalVars[n] = v;
        n++;
    };
    auto putText = [&](int32_t regs, const char* text) {
        if (n < kGlobalVarCount) REGstoreText((int32_t)n, regs, text);
        n += regs;
    };
    const SYSTEMTIME& dt = r.date;
    const int32_t values[10] = {dt.wYear,   dt.wMonth,  dt.wDay,           dt.wDayOfWeek, dt.wHour,
                                dt.wMinute, dt.wSecond, dt.wMilliseconds, r.rokuyo,      (int32_t)r.mask};
    // Mask 0x109 (bits 0, 3 and 8) puts the year, weekday and rokuyo into var, var + 1 and var +
    // 2.
    for (int32_t b = 0; b < 10; b++)
        if (mask & 1u << b) put(values[b]);
    if (mask & 1u << 10) putText(1, CALweekdayName(dt.wDayOfWeek));
    if (mask & 1u << 11) putText(2, CALrokuyoName(r.rokuyo));
    if (mask & 1u << 13) put(CALdayNumber(&Calendar.today.date) - CALdayNumber(&Calendar.view[0].date));
}

void orderBySize(VmToken* t) {
    const int32_t outVar = arg(t), inVar = arg(t), n0 = arg(t, 0);
    // Bit 4j + 1 marks value j as out, and the script may set it beforehand; eight values reach
    // bit 29, so a ninth would not fit.
    uint32_t flags = (uint32_t)arg(t, 0);
    const int32_t n = n0 > 8 ? 8 : n0;
    if (n <= 0) return;
    int32_t in[8];
    for (int32_t j = 0; j < n; j++) in[j] = VARget((int32_t)((int64_t)inVar + j < kGlobalVarCount ? inVar + j : -1));
    for (int32_t k = 0; k < n; k++) {
        // Values 5, 9, 9 give 1, 2, 0, as a tie keeps the lower position. With flags 0x20 value 1
        // is out and the result is 2, 0, -1; values of -999999 or less are left out too.
        int32_t best = -1;
        for (int32_t j = 0; j < n; j++)
            if (!(flags & 1u << (4 * j + 1)) && in[j] > -999999 && (best < 0 || in[j] > in[best])) best = j;
        if (outVar >= 0 && (int64_t)outVar + k < kGlobalVarCount) VARset(outVar + k, best);
        if (best >= 0) flags |= 1u << (4 * best + 1);
    }
}

}  // namespace

void EvtCtrl(VmToken* t) {
    if (VMreplayGuard()) return;
    const int32_t op = arg(t);
    switch (op) {
        case 0x00: resetDefinitions(); break;
        // The type is spelled out because nullptr gives the compiler no member type to deduce R
        // from.
        case 0x01: defineNamed<MapDef>(t, EvtMaps, EvtMapCount, kEvtMaps, nullptr, 0); break;
        case 0x02: defineRow(t); break;
        case 0x03: defineNamed(t, EvtPlaces, EvtPlaceCount, kEvtPlaces, &PlaceDef::x0, 12); break;
        case 0x04: defineEvent(t); break;
        case 0x10: {
            // A missing slot means 0; a negative one clears them all.
            const int32_t s = arg(t, 0);
            if (s < 0) {
                for (int32_t i = 0; i < kEvtSlots; i++) clearSlot(i);
            } else if (validSlot(s)) {
                clearSlot(s);
            }
            break;
        }
        case 0x11: {
            const int32_t s = arg(t), p = arg(t);
            if (validSlot(s)) removeAt(s, p);
            break;
        }
        case 0x12: {
            const int32_t e = arg(t, 0);
            if (e >= 1) removeWhere([e](int32_t x) { return x == e; });
            break;
        }
        case 0x13: {
            const int32_t id = arg(t, 0);
            if (id >= 1) removeWhere([id](int32_t x) { return EVTevent(x).id == id; });
            break;
        }
        case 0x15: {
            const int32_t var = arg(t), s = arg(t), p = arg(t);
            if (var >= 0 && validSlot(s) && p >= 0 && p < kEvtSlotSize)
                VARset(var, p < EVTslotCount(s) ? EventQueue.index[s][p] : 0);
            break;
        }
        case 0x16: findNext(t, false); break;
        case 0x17: findNext(t, true); break;
        case 0x18:
        case 0x19:
        case 0x1C:
        case 0x1D: {
            const int32_t s = arg(t);
            // Ops 0x18 and 0x19 append, 0x1C and 0x1D insert at p; the even ones take an event
            // index, the odd ones an id.
            const bool insert = op >= 0x1C;
            const int32_t p = insert ? arg(t) : kEvtSlotSize;
            const int32_t x = arg(t);
            if (insert && (p < 0 || p > 15)) break;
            int32_t e = x;
            if (op == 0x19 || op == 0x1D) {
                if (x < 0) break;
                e = EVTfindEvent(x);
                if (e >= EvtEventCount) break;
            } else if (x < 1) {
                break;
            }
            queueAt(s, p, e);
            break;
        }
        case 0x1F: CALclose(&Calendar); break;
        case 0x20: {
            const int32_t var = arg(t), reseed = arg(t, 0);
            if (reseed != 0) RNDseedTime();
            // A script can keep this state in a variable and pass that variable as randomVar to
            // get its own sequence.
            VARset(var, (int32_t)RNDstate);
            break;
        }
        case 0x21: readEvent(t); break;
        case 0x22: writeEvent(t); break;
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26: bytesOp(t, op); break;
        case 0x27: convertId(t); break;
        case 0x30: advanceTurn(t); break;
        case 0x31: sortSlots(); break;
        case 0x32: {
            const int32_t var = arg(t), s = arg(t);
            // An empty slot gives -1, where op 0x15 gives 0.
            if (var >= 0 && validSlot(s)) VARset(var, EVTslotCount(s) ? EventQueue.index[s][0] : -1);
            break;
        }
        case 0x33: {
            const int32_t s = arg(t);
            // Takes the head without lowering its category counter, so the cap still counts events
            // already taken, until the slot is cleared.
            if (validSlot(s)) removeAt(s, 0, false);
            break;
        }
        case 0x40:
        case 0x41:
        case 0x42: dates(t, op); break;
        case 0xF0: EVMbuild(); break;
        case 0xF1: EVMtick(t); break;
        case 0xF2: EVMhover(t); break;
        case 0xF8: orderBySize(t); break;
        default: break;
    }
}
