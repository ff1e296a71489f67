// Stand-ins for the text, menu and widget modules not built yet.
#pragma once
#include <cstdint>

int32_t EXCprocess();  // bit 0: a modal popup menu ran
extern int32_t ExitVoiceCharacter;  // set by the popup command menus

extern int32_t TXTstandinExcResult;  // test control: what EXCprocess returns

extern uint32_t CursorHide;   // bits 8-15 hide the wait icon, the low byte the cursor
extern uint32_t HiddenState;  // non-zero while the message windows are hidden

// The message key masks and their enable word: 0 text completion, 1 page advance,
// 2 skip key, 3 skip group, 4 auto key, 5 auto group.
extern uint32_t MsgKeyMasks[6];
extern uint32_t MsgKeyEnable;

// The popup command menus' request queue: op 2 reads word data[0] of item n of the
// menu (item 0 word 0 is its flag word, bit 30 open); op 19 inserts request data[0]
// (code | menu << 8) before the n-th request of the menu (n < 0: at the head).
int32_t EXCqueue(int32_t op, int32_t menu, int32_t n, const int32_t* data);
extern uint32_t EXCstandinFlags[16];  // test control: each menu's flag word
extern int32_t EXCstandinQueue[16];   // test record: the queue, head first
extern int32_t EXCstandinQueueCount;

// Message options: mode 1 copies the eight variables into the options, mode 0 back.
void MSWoptions(int32_t mode, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6,
                int32_t v7);
extern int32_t MSWstandinOptionCalls;  // test record

#include "text/menuctrl.h"  // MENUtick, MenuSnapshot and MenuCaptureFlag
