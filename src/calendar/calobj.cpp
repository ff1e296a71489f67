#include "calendar/calobj.h"
#include "calendar/plan.h"

#include <cstdlib>
#include <cstring>

CALCalendar Calendar;
CALOldDate CALcurOldDate;

// Load order gives the plan indices, and so the hit tie-breaks and the mask order.
const CALPlanFileEntry CALplanFiles[4] = {
    {"AS_PlanS.CPD", 1u << 24},
    {"AS_PlanE.CPD", (1u << 25) | CALLOAD_FIRSTONLY},
    {"AS_PlanA.CPD", (1u << 26) | CALLOAD_FIRSTONLY},
    {"AS_Plan.CPD", 1u << 27},
};

// Code page 932: 日 月 火 水 木 金 土, and 先勝 友引 先負 仏滅 大安 赤口.
const char* const CALweekdayNames[7] = {"\x93\xFA", "\x8C\x8E", "\x89\xCE", "\x90\x85",
                                        "\x96\xD8", "\x8B\xE0", "\x93\x79"};
const char* const CALrokuyoNames[6] = {"\x90\xE6\x8F\x9F", "\x97\x46\x88\xF8", "\x90\xE6\x95\x89",
                                       "\x95\xA7\x96\xC5", "\x91\xE5\x88\xC0", "\x90\xD4\x8C\xFB"};

namespace {

void computeOldDate(const SYSTEMTIME& date) { CALjdToOldDate(CALdateToJd(&date), &CALcurOldDate); }

SYSTEMTIME shifted(SYSTEMTIME d, int32_t days) {
    CALaddDays(&d, days);
    return d;
}

void freeDays(CALDay* days, int32_t n, const CALCalendar* cal) {
    for (int32_t i = 0; i < n; i++) CALfreeDay(&days[i], cal);
}

}  // namespace

const char* CALweekdayName(int32_t weekday) { return weekday >= 0 && weekday < 7 ? CALweekdayNames[weekday] : ""; }
const char* CALrokuyoName(int32_t rokuyo) { return rokuyo >= 0 && rokuyo < 6 ? CALrokuyoNames[rokuyo] : ""; }

int32_t CALopen(CALCalendar* cal, const SYSTEMTIME* viewStart, const SYSTEMTIME* today) {
    CALDay* view = (CALDay*)std::calloc(1, sizeof(CALDay));
    if (!view) return 0;  // the calendar stays as it was
    if (cal->view) {
        freeDays(cal->view, cal->viewDays, cal);
        std::free(cal->view);
    }
    cal->view = view;
    cal->viewDays = 1;

    CALclearPlans(cal);
    for (const CALPlanFileEntry& f : CALplanFiles) CALloadPlanFile(cal, f.name, f.flags);

    CALfreeDay(&cal->today, cal);
    if (today) {
        cal->today.date = *today;
        CALnormalize(&cal->today.date);
    } else {
        PLTlocalTime(&cal->today.date);
    }
    computeOldDate(cal->today.date);
    cal->today.rokuyo = CALcurOldDate.rokuyo;

    if (viewStart) {
        view[0].date = *viewStart;
        CALnormalize(&view[0].date);
    } else {
        view[0].date = cal->today.date;
        for (int i = 0; i < 7 && view[0].date.wDayOfWeek != 0; i++) CALaddDays(&view[0].date, -1);
        CALaddDays(&view[0].date, -15);
    }
    CALbuildView(cal, 0);
    cal->open = 1;
    return 1;
}

int32_t CALbuildView(CALCalendar* cal, int32_t offsetDays) {
    if (!cal->view || cal->viewDays < 1) return 0;
    const int32_t n = cal->viewDays;
    CALDay* work = (CALDay*)std::calloc((size_t)n + 2, sizeof(CALDay));
    if (!work) return 0;

    const SYSTEMTIME start = shifted(cal->view[0].date, offsetDays);
    freeDays(cal->view, n, cal);

    // Neighbours: the days S-1 .. S+n, each matched with the one before; the one after
    // is still blank, so the day-between-holidays rule never hits here.
    for (int32_t i = 0; i < n + 2; i++) {
        work[i].date = shifted(start, i - 1);
        CALmatchDay(&work[i], cal, i > 0 ? &work[i - 1] : nullptr, i + 1 < n + 2 ? &work[i + 1] : nullptr);
    }

    // The view days. A new lunar month (or the first day) computes the lunisolar date
    // afresh; the days in between follow the six-day cycle.
    CALcurOldDate.day = 0;
    CALcurOldDate.monthLength = -1;
    for (int32_t i = 0; i < n; i++) {
        CALDay& d = cal->view[i];
        d.date = shifted(start, i);
        CALmatchDay(&d, cal, &work[i], &work[i + 2]);
        if (CALcurOldDate.day > CALcurOldDate.monthLength) computeOldDate(d.date);
        d.rokuyo = CALcurOldDate.rokuyo;
        CALcurOldDate.day++;
        CALcurOldDate.rokuyo = (CALcurOldDate.rokuyo + 1) % 6;
    }
    freeDays(work, n + 2, cal);

    // Today, within its own three-day window.
    CALfreeDay(&cal->today, cal);
    for (int32_t i = 0; i < 3; i++) {
        work[i].date = shifted(cal->today.date, i - 1);
        CALmatchDay(&work[i], cal, i > 0 ? &work[i - 1] : nullptr, i < 2 ? &work[i + 1] : nullptr);
    }
    CALmatchDay(&cal->today, cal, &work[0], &work[2]);
    computeOldDate(cal->today.date);
    cal->today.rokuyo = CALcurOldDate.rokuyo;

    freeDays(work, 3, cal);
    std::free(work);
    return 1;
}

int32_t CALclose(CALCalendar* cal) {
    if (cal->view) {
        freeDays(cal->view, cal->viewDays, cal);
        std::free(cal->view);
        cal->view = nullptr;
    }
    cal->viewDays = 0;
    CALfreeDay(&cal->today, cal);
    CALfreePlans(cal);
    cal->open = 0;
    return 1;
}

void CALreset() {
    CALclose(&Calendar);
    Calendar = CALCalendar{};
    CALcurOldDate = CALOldDate{};
    CALrootFolder[0] = 0;
    CALdataFolder[0] = 0;
}
