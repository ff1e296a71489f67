// The backlog screen's controls (HistoryCtrl): a close button, a voice-replay button,
// line-up and line-down buttons, a position bar that can be clicked and a range bar, all
// fixed cells and frames. The script lays them out once, updates them every tick and
// reads the player's requests from a status variable; the pages themselves are shown by
// the page replay.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kBacklogRows = 15;
constexpr int32_t kBacklogShownRows = 11;  // rows 0-10 are shown and hidden with the widget
constexpr int32_t kBacklogTrackSurface = 121;

// Status bits.
constexpr uint32_t kHstLaidOut = 1;
constexpr uint32_t kHstShown = 2;
constexpr uint32_t kHstClose = 1u << 16;
constexpr uint32_t kHstVoice = 1u << 17;
constexpr uint32_t kHstMoved = 1u << 30;
constexpr uint32_t kHstCommand = 1u << 31;

struct BacklogRow {
    int32_t state, shownState;
    int32_t drawn[3];  // the bars: the variables they were placed from
};
extern BacklogRow BacklogRows[kBacklogRows];
extern const int32_t kBacklogCells[kBacklogRows];

void HSTreset();

void HistoryCtrl(VmToken* t);
