// Stand-ins for the parts of the save system not built yet.
#pragma once
#include <cstdint>
#include "save/global.h"
#include "save/registry.h"
#include "save/modeflags.h"

int32_t SAVperformLoad();
int32_t SAVcaptureThumbnail();
void SAVpushMemorySave();
extern int32_t SkipPageEndFlag;  // set when a page ends in skip mode

// 0 while the current page has not been read before, 1 when it has.
extern int32_t PageReadState;

// The context that replays a past page (-1 none); bit 0x800 of the mode word
// (save/modeflags.h) says a replay runs.
extern int32_t ReplayContext;

// The thumbnail block of the current state image (112 x 84 pixels of B, G, R).
extern uint8_t SAVstateThumbnail[112 * 84 * 3];

// The page system's text state, until the page code exists: the page now shown (-1
// none) and its attribute word (bits 8-11 the wait-icon kind); the name-plate state
// (bit 0 page start, bits 1 and 5 a face with a plate, bit 6 a plate drawn); the window
// and page kind a replay recorded; the page's first voice; the mode word of the state.
extern int32_t CurPageNumber;
extern uint32_t CurPageAttr;
extern uint32_t PlateState;
extern int32_t ReplayWindowId;
extern int32_t ReplayPageKind;
struct PageVoiceRec {
    int32_t slot, character, number, volume;
};
extern PageVoiceRec PageVoice;
extern int32_t PageVoiceSet;
extern int32_t MsgModeWord;

void SAVresetStandins();

// Test control: what SAVcaptureThumbnail reports.
extern int32_t SAVstandinThumbResult;
