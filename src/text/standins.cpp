#include "text/standins.h"
#include "base/trace.h"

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
