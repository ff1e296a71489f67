// A hook through which the modules the process entry and the frame driver call report
// their names, so that tests can see the order of start-up, each tick and shut-down.
// Off (a null test) unless a test sets it.
#pragma once
extern void (*TRACEhook)(const char* name);
inline void TRACE(const char* name) {
    if (TRACEhook) TRACEhook(name);
}
