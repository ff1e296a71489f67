#include "save/standins.h"
#include "base/trace.h"
#include "script/interp.h"
#include <cstring>

int32_t SkipPageEndFlag;
int32_t SAVstandinThumbResult;
uint8_t SAVstateThumbnail[112 * 84 * 3];
int32_t ReplayContext = -1;
int32_t CurPageNumber = -1;
uint32_t CurPageAttr;
uint32_t PlateState;
int32_t ReplayWindowId;
int32_t ReplayPageKind;
PageVoiceRec PageVoice = {-1, -1, -1, -1};
int32_t PageVoiceSet;
int32_t MsgModeWord;

// Restores nothing yet; clears the request as the real load does.
int32_t SAVperformLoad() {
    TRACE("SAVperformLoad");
    VmRequests &= ~(1u << 24);
    return 0;
}
int32_t SAVcaptureThumbnail() { TRACE("SAVcaptureThumbnail"); return SAVstandinThumbResult; }
void SAVpushMemorySave() { TRACE("SAVpushMemorySave"); }
int32_t PageReadState;

void SAVresetStandins() {
    SkipPageEndFlag = 0;
    SAVstandinThumbResult = 0;
    std::memset(SAVstateThumbnail, 0, sizeof SAVstateThumbnail);
    ReplayContext = -1;
    PageReadState = 0;
    CurPageNumber = -1;
    CurPageAttr = 0;
    PlateState = 0;
    ReplayWindowId = ReplayPageKind = 0;
    PageVoice = PageVoiceRec{-1, -1, -1, -1};
    PageVoiceSet = 0;
    MsgModeWord = 0;
}
