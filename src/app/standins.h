// Stand-ins for application-frame modules not built yet (the IME control).
#pragma once
#include <cstdint>
#include "platform/platform.h"

int IMEattach(PLTwindow window);
int IMEdetach();
int IMEsync();
void IMEresetRequests(int32_t compositionLimit);
// The window procedure's IME messages; non-zero when handled, with *result the answer.
int IMEhandleMessage(PLTwindow window, uint32_t* message, uint64_t* wParam, int64_t* lParam, int64_t* result);
extern int32_t TextEntryImeEvent;  // set while an IME event waits for the text-entry fields
