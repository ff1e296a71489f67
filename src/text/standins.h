// Stand-ins for the text, menu and widget modules not built yet.
#pragma once
#include <cstdint>

int32_t EXCprocess();  // bit 0: a modal popup menu ran
void MENUtick();
extern int32_t ExitVoiceCharacter;  // set by the popup command menus
extern int32_t SmoothOffSetting;
extern int32_t TextSizeSetting;

extern int32_t TXTstandinExcResult;  // test control: what EXCprocess returns

// The message windows as far as the compositor reads them: the page-wait icon.
struct MsgWin {
    int32_t waitShown;
    int32_t waitIconKind;
    int32_t waitIconX, waitIconY;
};
constexpr int32_t kMsgWinCount = 32;
extern MsgWin MsgWinTable[kMsgWinCount];
extern uint32_t CursorHide;   // bits 8-15 hide the wait icon, the low byte the cursor
extern uint32_t HiddenState;  // non-zero while the message windows are hidden
// Font set-up of the script runtime's start-up and shut-down.
void FONTsetup();
void FONTrelease();
