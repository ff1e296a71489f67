#include "save/standins.h"
#include "base/trace.h"
#include "script/interp.h"
#include <cstring>

int32_t SAVstandinThumbResult;
uint8_t SAVstateThumbnail[112 * 84 * 3];
int32_t MsgModeWord;

// Restores nothing yet; clears the request as the real load does.
int32_t SAVperformLoad() {
    TRACE("SAVperformLoad");
    VmRequests &= ~(1u << 24);
    return 0;
}
int32_t SAVcaptureThumbnail() { TRACE("SAVcaptureThumbnail"); return SAVstandinThumbResult; }
void SAVpushMemorySave() { TRACE("SAVpushMemorySave"); }

void SAVresetStandins() {
    SAVstandinThumbResult = 0;
    std::memset(SAVstateThumbnail, 0, sizeof SAVstateThumbnail);
    MsgModeWord = 0;
}
