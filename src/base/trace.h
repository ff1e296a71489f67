// A hook that stand-ins of unbuilt modules call with their own name, so that tests
// can see the order in which the frame driver reaches them. Off unless a test sets it.
#pragma once
extern void (*TRACEhook)(const char* name);
inline void TRACE(const char* name) {
    if (TRACEhook) TRACEhook(name);
}
