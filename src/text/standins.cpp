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
