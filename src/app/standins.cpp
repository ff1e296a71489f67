/*
 * IME entry points without behaviour: IMEhandleMessage returns 0, which leaves the message to its
 * caller's default handling.
 */
#include "app/standins.h"
#include "base/trace.h"

int32_t TextEntryImeEvent;

int IMEattach(PLTwindow) { TRACE("IMEattach"); return 1; }
int IMEdetach() { TRACE("IMEdetach"); return 1; }
int IMEsync() { TRACE("IMEsync"); return 1; }
void IMEresetRequests(int32_t) { TRACE("IMEresetRequests"); }
int IMEhandleMessage(PLTwindow, uint32_t*, uint64_t*, int64_t*, int64_t*) { return 0; }
