// The game's calendar: the plans of the four plan files, today and a view of
// consecutive days, each matched against the plans with its holiday bits and rokuyō.
// The event scheduler opens and steps it and reads today and the first view day.
#pragma once
#include <cstdint>
#include "calendar/caldate.h"
#include "calendar/lunar.h"

struct CALCalendar {
    uint32_t open;
    int32_t planCount;
    CALPlan* plans;
    CALDay today;
    int32_t viewDays;  // CALopen sets 1
    CALDay* view;      // viewDays entries; view[0] is the first view day
    int32_t planCapacity;  // elements the plan array has room for
};

extern CALCalendar Calendar;    // the one calendar
extern CALOldDate CALcurOldDate;  // the lunisolar date last computed

// The four plan files in load order, with their source bits and whether they are
// searched only at the first location.
struct CALPlanFileEntry {
    const char* name;
    uint32_t flags;
};
extern const CALPlanFileEntry CALplanFiles[4];

// Weekday names 0-6 (Sunday first) and rokuyō names 0-5, code page 932; the accessors
// give "" outside the range.
extern const char* const CALweekdayNames[7];
extern const char* const CALrokuyoNames[6];
const char* CALweekdayName(int32_t weekday);
const char* CALrokuyoName(int32_t rokuyo);

// viewStart and today may be null: today then comes from the local clock, the view
// start from today (the Saturday 15 days before the Sunday on or before it).
int32_t CALopen(CALCalendar* cal, const SYSTEMTIME* viewStart, const SYSTEMTIME* today);
int32_t CALclose(CALCalendar* cal);
// Moves the view start by offsetDays and matches every view day and today again.
// 1, or 0 when its work array cannot be had (nothing changed) or the calendar is closed.
int32_t CALbuildView(CALCalendar* cal, int32_t offsetDays);

// Closes the calendar and empties the plan-file folders (start-up and tests).
void CALreset();
