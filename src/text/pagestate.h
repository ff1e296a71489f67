// What the text layer reads of the page in progress and of the running replay of a
// past page. The page history (save/history) and the replay (save/skip) set them.
#pragma once
#include <cstdint>

// The page's number (-1 none; the kind bits never reach it) and its page-table
// attributes.
extern int32_t CurPageNumber;
extern uint32_t CurPageAttr;
// The name-plate state (set to 1 by a page start, continued by a continuation page).
extern uint32_t PlateState;
// The page's first voice, and whether one was set on this page.
struct PageVoiceRec {
    int32_t slot, character, number, volume;
};
extern PageVoiceRec PageVoice;
extern int32_t PageVoiceSet;

// The running replay (its context is ReplayContext, script/modeflags).
extern int32_t ReplayWindowId;     // the message window the replay draws into
extern int32_t ReplayTargetIndex;  // the text is the replay's target while the page counter equals it
extern int32_t ReplayPageKind;     // the page kind the replayed history entry recorded
