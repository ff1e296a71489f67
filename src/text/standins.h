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

// Which face list served each font role (gothic, mincho, brush); the current text size.
extern int32_t FNTroleResult[3];
extern int32_t TextSize;

// The MenuCtrl engine's input snapshot, written by KeyReset unless it captures input.
struct MenuInputSnapshot {
    uint8_t cur[352], down[352], up[352];
    uint32_t masks[9];  // held, pressed, released, fast, slow; mouse pressed, released, held, repeat
};
extern int32_t MenuCaptureFlag;
extern MenuInputSnapshot MenuSnapshot;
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
