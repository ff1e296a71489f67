// Stand-ins for the interpreter not built yet.
#pragma once
#include <cstdint>
void VMstartup();
void VMshutdown();
int32_t VMstartScript(const char* name);  // 1 ok
int32_t VMrunFrame();                     // 1: destroy the main window

extern int32_t VMstandinStartResult;  // test control: VMstartScript's result
extern int32_t VMstandinRunResult;    // test control: VMrunFrame's result


// Whether the running context is replaying a past page (guarded commands then return
// after reading their arguments).
bool VMreplayGuard();
extern bool VMstandinReplaying;  // test control
// Jumps the running context to a label of its running script, as Jump does (status
// 0x100 when found).
void VMjumpToLabel(const char* label);
extern char VMstandinJumpLabel[64];  // test record: the last label jumped to
