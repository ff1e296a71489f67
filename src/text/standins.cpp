/*
 * Traces each call and answers from plain globals, so a test can set what the caller receives and
 * read back what it queued.
 */
#include "text/standins.h"
#include "base/trace.h"

int32_t ExitVoiceCharacter;
int32_t TXTstandinExcResult;

int32_t EXCprocess() {
    TRACE("EXCprocess");
    return TXTstandinExcResult;
}
void MENUtick() { TRACE("MENUtick"); }


uint32_t EXCstandinFlags[16];
int32_t EXCstandinQueue[16];
int32_t EXCstandinQueueCount;

int32_t EXCqueue(int32_t op, int32_t menu, int32_t n, const int32_t* data) {
    TRACE("EXCqueue");
    if (op == 2) return menu >= 0 && menu < 16 && n == 0 && data && data[0] == 0 ? (int32_t)EXCstandinFlags[menu] : 0;
    if (op != 19 || !data) return 0;
    // Only insertion at the head is modelled.
    if (EXCstandinQueueCount == 16) EXCstandinQueueCount--;
    // Entries shift from the tail so none is overwritten before it is copied. A full queue has
    // just lost its last entry, which keeps index 15 the highest written.
    for (int32_t i = EXCstandinQueueCount; i > 0; i--) EXCstandinQueue[i] = EXCstandinQueue[i - 1];
    EXCstandinQueue[0] = data[0];
    EXCstandinQueueCount++;
    return 0;
}


int32_t MenuCaptureFlag;
MenuInputSnapshot MenuSnapshot;
