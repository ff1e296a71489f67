// Stand-ins for the interpreter not built yet.
#pragma once
#include <cstdint>
void VMstartup();
void VMshutdown();
int32_t VMstartScript(const char* name);  // 1 ok
int32_t VMrunFrame();                     // 1: destroy the main window

extern int32_t VMstandinStartResult;  // test control: VMstartScript's result
extern int32_t VMstandinRunResult;    // test control: VMrunFrame's result

