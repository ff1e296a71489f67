// Calendar dates and day matching: the date arithmetic the calendar and the event
// scheduler share, the plan record, the day entry and the matching of every plan of
// the calendar against one day (repeat kinds, the holiday rules, mask bits, the
// time-ordered hits and the alarm flag).
#pragma once
#include <cstdint>
#include "platform/platform.h"

// Dates are the Windows SYSTEMTIME record: year, month (1-12), weekday (0 Sunday),
// day, hour, minute, second, milliseconds.
using SYSTEMTIME = PLTsystemTime;
static_assert(sizeof(SYSTEMTIME) == 16);

// kindFlags bits.
enum : uint32_t {
    CALK_KIND = 0xFF,          // the repeat kind
    CALK_ALARM = 0x100,
    CALK_PREVDAY = 0x400,      // the time of day belongs to the previous day
    CALK_MASKBITS = 0x00F00000,  // day-mask bits given to every day the plan hits
    CALK_SOURCEBITS = 0x0F000000,
    CALK_NOALARM = 0x40000000,
};
// Day-mask bits tested by the holiday rules.
enum : uint32_t { CALM_21 = 1u << 21, CALM_22 = 1u << 22, CALM_23 = 1u << 23 };

struct CALPlan {
    uint32_t kindFlags;
    SYSTEMTIME when;
    int32_t field9, field10, field11;
    char title[32];  // at most 31 bytes of code page 932 text
    char* text;      // heap text owned by the plan, or null
};

struct CALDay {
    SYSTEMTIME date;  // its weekday must be correct
    int32_t rokuyo;   // 0-5
    uint32_t mask;    // OR of bits 20-23 of the hit plans
    int32_t hitCount;
    int32_t* hits;    // heap array of plan indices in hit order, or null
    uint32_t alarm;
};

struct CALCalendar;

int32_t CALdaysInMonth(const SYSTEMTIME* date);  // 0 for a month outside 1-12
int32_t CALdayNumber(const SYSTEMTIME* date);    // 0001-01-01 is day 1; weekday = day number mod 7
int32_t CALnormalize(SYSTEMTIME* date);          // 1, or 0 for null
int32_t CALaddDays(SYSTEMTIME* date, int32_t n);  // 1
// 1, or 0 when the hits array cannot be had. prev and next may be null; only their
// masks are read.
int32_t CALmatchDay(CALDay* day, const CALCalendar* cal, const CALDay* prev, const CALDay* next);
int32_t CALfreeDay(CALDay* day, const CALCalendar* cal);  // 1

