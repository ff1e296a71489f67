// Stand-ins for the save system not built yet: the global flags and values live in
// memory only; nothing is read from or written to disk.
#pragma once
#include <cstdint>
#include "save/modeflags.h"

int32_t SAVtestGlobalFlag(int32_t n);
void SAVsetGlobalFlag(int32_t n);
void SAVclearGlobalFlag(int32_t n);
int32_t SAVgetGlobalValue(int32_t n);
void SAVsetGlobalValue(int32_t n, int32_t v);
extern int32_t SAVglobalWriteEnabled;  // off at process start; ISaveGbl/ILoadGbl turn it on
extern int32_t SAVglobalWrites;        // how often the global save would have been written

int32_t SAVreadGlobal();  // 1 when a valid global save was read
int32_t SAVperformLoad();
int32_t SAVcaptureThumbnail();
void SAVpushMemorySave();
extern int32_t SkipPageEndFlag;  // set when a page ends in skip mode

// The script-file registry: the key (id + 1) of the first registered name that begins
// with the resolved path without its extension, compared without regard to case, and
// goes on there with '.' or ends (so "bgm1" never matches "bgm10"); 0 = none.
int32_t PAGEfileIdByPath(const char* path);
// Test control: the registered names; entry i is registered with id i, so its key is i + 1.
extern const char* PAGEstandinNames[8];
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
