// Stand-ins for the text, menu and widget modules not built yet.
#pragma once
#include <cstdint>

int32_t EXCprocess();  // bit 0: a modal popup menu ran
void MENUtick();
extern int32_t ExitVoiceCharacter;  // set by the popup command menus

extern int32_t TXTstandinExcResult;  // test control: what EXCprocess returns

// CursorHide, HiddenState, the message key masks and the message options.
#include "text/msgcmd.h"

// The popup command menus' request queue: op 2 reads word data[0] of item n of the
// menu (item 0 word 0 is its flag word, bit 30 open); op 19 inserts request data[0]
// (code | menu << 8) before the n-th request of the menu (n < 0: at the head).
int32_t EXCqueue(int32_t op, int32_t menu, int32_t n, const int32_t* data);
extern uint32_t EXCstandinFlags[16];  // test control: each menu's flag word
extern int32_t EXCstandinQueue[16];   // test record: the queue, head first
extern int32_t EXCstandinQueueCount;



// The MenuCtrl engine's input snapshot, written by KeyReset unless it captures input.
struct MenuInputSnapshot {
    uint8_t cur[352], down[352], up[352];
    uint32_t masks[9];  // held, pressed, released, fast, slow; mouse pressed, released, held, repeat
};
extern int32_t MenuCaptureFlag;
extern MenuInputSnapshot MenuSnapshot;
