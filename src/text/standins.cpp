#include "text/standins.h"
#include "base/trace.h"
#include "script/format.h"

int32_t ExitVoiceCharacter;
int32_t SmoothOffSetting;
int32_t TextSizeSetting;
int32_t TXTstandinExcResult;

int32_t EXCprocess() {
    TRACE("EXCprocess");
    return TXTstandinExcResult;
}
void MENUtick() { TRACE("MENUtick"); }

MsgWin MsgWinTable[kMsgWinCount];
uint32_t CursorHide;
uint32_t HiddenState;
void FONTsetup() { TRACE("FONTsetup"); }
void FONTrelease() { TRACE("FONTrelease"); }

uint32_t MsgKeyMasks[6] = {0xA010, 0xA010, 0x8000, 0xA03F, 0x2000, 0xA03F};
uint32_t MsgKeyEnable = 0xCF;

uint32_t EXCstandinFlags[16];
int32_t EXCstandinQueue[16];
int32_t EXCstandinQueueCount;

int32_t EXCqueue(int32_t op, int32_t menu, int32_t n, const int32_t* data) {
    TRACE("EXCqueue");
    if (op == 2) return menu >= 0 && menu < 16 && n == 0 && data && data[0] == 0 ? (int32_t)EXCstandinFlags[menu] : 0;
    if (op != 19 || !data) return 0;
    // Only insertion at the head is modelled.
    if (EXCstandinQueueCount == 16) EXCstandinQueueCount--;
    for (int32_t i = EXCstandinQueueCount; i > 0; i--) EXCstandinQueue[i] = EXCstandinQueue[i - 1];
    EXCstandinQueue[0] = data[0];
    EXCstandinQueueCount++;
    return 0;
}

int32_t MSWstandinOptionCalls;
void MSWoptions(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    TRACE("MSWoptions");
    MSWstandinOptionCalls++;
}

int32_t FNTroleResult[3];
int32_t TextSize;
int32_t MenuCaptureFlag;
MenuInputSnapshot MenuSnapshot;
int32_t TXTsizeFlag;
TXTprintRecord TXTstandinPrint;

int32_t TXTprintEx(int32_t dst, int32_t, int32_t, int32_t dstX, int32_t dstY, int32_t width, int32_t height, int32_t,
                   int32_t font, int32_t, int32_t, int32_t, int32_t colour, int32_t, int32_t, int32_t,
                   int32_t backColour, const char* format, const VmToken* values, int32_t count) {
    TRACE("TXTprintEx");
    TXTprintRecord& r = TXTstandinPrint;
    r.calls++;
    r.dst = dst;
    r.dstX = dstX;
    r.dstY = dstY;
    r.width = width;
    r.height = height;
    r.font = font;
    r.colour = colour;
    r.backColour = backColour;
    FMTtokens(r.text, sizeof r.text, format ? format : "", values, count);
    return 1;
}
