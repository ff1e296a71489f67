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
void FONTsetup() { TRACE("FONTsetup"); }
void FONTrelease() { TRACE("FONTrelease"); }
