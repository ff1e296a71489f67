// EvtCtrl: the event scheduler. Scripts define maps, places and events, keep up to 15
// queued events in each of 5 queue slots, advance the schedule turn by turn, read and
// write event fields through variables and move the calendar's dates. The queue and the
// map screen's element list travel in every state image, so their layouts are fixed.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;

constexpr int32_t kEvtSlots = 5;
constexpr int32_t kEvtSlotSize = 16;  // entries per slot; queuing stops at 15
constexpr int32_t kEvtSlotFull = 15;
constexpr int32_t kEvtCategories = 64;
constexpr int32_t kEvtMaps = 16;
constexpr int32_t kEvtPlaces = 128;
constexpr int32_t kEvtEvents = 1024;

// The schedule; entries beyond a slot's count are 0.
struct EventQueueRec {
    int32_t index[kEvtSlots][kEvtSlotSize];  // queued event indices in queue order
    int32_t count[kEvtSlots];
    int32_t counter[kEvtSlots][kEvtCategories];  // queued entries per category; may go negative
    int32_t remain[kEvtSlots][kEvtSlotSize];  // turns left beside each index; 0 or less: until removed
};
static_assert(sizeof(EventQueueRec) == 1940);
static_assert(offsetof(EventQueueRec, index) == 0);
static_assert(offsetof(EventQueueRec, count) == 320);
static_assert(offsetof(EventQueueRec, counter) == 340);
static_assert(offsetof(EventQueueRec, remain) == 1620);

// One element of the map screen.
struct MapUiEntry {
    int32_t kind;      // 0x1100 background, 0x1200 hit layer, 0x1300 panel A, 0x1400 panel B, 0x2100 + k pin k
    int32_t event;     // event index shown
    int32_t map;       // MapDef index of a pin
    int32_t place;     // PlaceDef index; -1 none
    int32_t cell;
    int32_t subState;  // panels: 0 closed, 0x100 opening, 0x200 open, 0x300 closing
    int32_t step;      // panels: 0-8
    int32_t row;       // pins: animation row, 1 while hovered
    int32_t lastRow;
    int32_t column;
    int32_t ticks;
};
static_assert(sizeof(MapUiEntry) == 44);
static_assert(offsetof(MapUiEntry, kind) == 0 && offsetof(MapUiEntry, event) == 4);
static_assert(offsetof(MapUiEntry, map) == 8 && offsetof(MapUiEntry, place) == 12);
static_assert(offsetof(MapUiEntry, cell) == 16 && offsetof(MapUiEntry, subState) == 20);
static_assert(offsetof(MapUiEntry, step) == 24 && offsetof(MapUiEntry, row) == 28);
static_assert(offsetof(MapUiEntry, lastRow) == 32 && offsetof(MapUiEntry, column) == 36);
static_assert(offsetof(MapUiEntry, ticks) == 40);

constexpr int32_t kMapUiMax = 64;
struct MapUiListRec {
    MapUiEntry e[kMapUiMax];
    int32_t count;
};
static_assert(sizeof(MapUiListRec) == 2820);
static_assert(offsetof(MapUiListRec, count) == 2816);

extern EventQueueRec EventQueue;
extern MapUiListRec MapUiList;

struct MapAnimStep {
    int32_t frame;  // negative: jump back by that many steps
    int32_t ticks;
};
struct MapDef {
    int32_t id;
    char name[32];
    MapAnimStep anim[2][16];  // row 0 normal, row 1 hovered
};
static_assert(sizeof(MapDef) == 292);

struct PlaceDef {
    int32_t id;  // also the number of the place picture "mppos%03d"
    char name[32];
    int32_t x0, y0, z;  // pin position and start of the info panel
    int32_t x1, y1;     // end of the info panel
    int32_t spare;
    int32_t divR, matchR, divG, matchG, divB, matchB;  // hit-layer tests; match < 0 is off
};
static_assert(sizeof(PlaceDef) == 84);

struct EventDef {
    char name[32];
    int32_t id;
    int32_t enablingVar;  // scheduled while the low byte of that variable, signed, is above 0
    int32_t slot;         // low byte: the queue slot
    int32_t sortKey;
    int32_t placeId;
    int32_t category;  // 0-63 counted per slot; the map id of a map event
    int32_t cap;       // most entries of the category per slot; negative none
    int32_t duration;
    int32_t spare;
    int32_t chance;    // percent per turn
    int32_t pinLimit;  // how many more pins may follow on the map screen
    int32_t weight[3];
};
static_assert(sizeof(EventDef) == 88);
static_assert(offsetof(EventDef, id) == 32 && offsetof(EventDef, weight) == 76);

extern MapDef EvtMaps[kEvtMaps];
extern int32_t EvtMapCount;
extern PlaceDef EvtPlaces[kEvtPlaces];
extern int32_t EvtPlaceCount;
extern EventDef EvtEvents[kEvtEvents];
extern int32_t EvtEventCount;

// Checked access by index: a zero record outside the table (queued indices and element
// fields come from saves too).
const EventDef& EVTevent(int32_t index);
const MapDef& EVTmap(int32_t index);
const PlaceDef& EVTplace(int32_t index);
// Entries held by a slot, kept inside 0-15 whatever a restored queue says; 0 outside 0-4.
int32_t EVTslotCount(int32_t slot);
// The lowest index among the defined events, maps or places whose id equals id; the
// count when none has it.
int32_t EVTfindEvent(int32_t id);
int32_t EVTfindMap(int32_t id);
int32_t EVTfindPlace(int32_t id);

void EVTreset();  // no definitions, an empty queue and map screen

void EvtCtrl(VmToken* t);
