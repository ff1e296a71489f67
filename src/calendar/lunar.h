// The Japanese lunisolar (old) calendar and rokuyō, from low-precision series for the
// apparent longitudes of the sun and the moon, in Japan Standard Time. Pure
// computation in IEEE double precision; built without contraction or fast-math so
// that every machine gives the same dates.
//
// The day value: a double whose integer part is the day number of a date plus
// 1,721,424 and whose fraction is the local time of day (2000-01-01 00:00 is 2451544.0).
#pragma once
#include <cstdint>
#include "platform/platform.h"

struct CALOldDate {
    int32_t year;
    int32_t leapMonth;    // 1 for a leap month
    int32_t month;        // 1-12
    int32_t day;          // 1-30
    int32_t monthLength;  // days of the lunar month; 0 when not known (the last month laid out)
    int32_t rokuyo;       // 0-5
};

struct CALTerm {
    double moment;     // a day value
    double longitude;  // degrees reached at it
};

double CALdateToJd(const PLTsystemTime* date);
void CALjdToDate(PLTsystemTime* date, double v);  // the weekday is left as it was
void CALjdToOldDate(double v, CALOldDate* old);
int32_t CALrokuyo(int32_t month, int32_t day);
int32_t CALisSolarTermDay(double v, double longitude);
void CALprevQuarterTerm(double v, CALTerm* term);
void CALprevPrincipalTerm(double v, CALTerm* term);
double CALnewMoon(double v);
double CALnormDeg(double a);
double CALsunLongitude(double t);
double CALmoonLongitude(double t);
