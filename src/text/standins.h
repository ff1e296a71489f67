// Stand-ins for the text, menu and widget modules not built yet.
#pragma once
#include <cstdint>

void MENUtick();

// CursorHide, HiddenState, the message key masks and the message options.
#include "text/msgcmd.h"

// The MenuCtrl engine's input snapshot, written by KeyReset unless it captures input.
struct MenuInputSnapshot {
    uint8_t cur[352], down[352], up[352];
    uint32_t masks[9];  // held, pressed, released, fast, slow; mouse pressed, released, held, repeat
};
extern int32_t MenuCaptureFlag;
extern MenuInputSnapshot MenuSnapshot;
