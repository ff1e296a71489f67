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

// The text renderer's size flag: set, window texts are not drawn at double size.
extern int32_t TXTsizeFlag;
// Formatted text onto a surface through a temporary window; values are the script's
// raw operand tokens. The stand-in formats with the engine's formatter and records the
// call instead of drawing.
struct VmToken;
int32_t TXTprintEx(int32_t dst, int32_t x, int32_t y, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                   int32_t asCell, int32_t font, int32_t advance, int32_t lineH, int32_t supersample, int32_t colour,
                   int32_t outlineFirst, int32_t outlineLast, int32_t shadowColour, int32_t backColour,
                   const char* format, const VmToken* values, int32_t count);
struct TXTprintRecord {
    int32_t calls;
    int32_t dst, dstX, dstY, width, height, font, colour, backColour;
    char text[1024];
};
extern TXTprintRecord TXTstandinPrint;  // test record: the latest TXTprintEx call
