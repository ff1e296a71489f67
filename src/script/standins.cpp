/*
 * Minimal interpreter entry points that trace each call and return results or set state which a
 * test can preset or inspect.
 */
#include "script/standins.h"
#include "base/trace.h"

int32_t VMstandinStartResult = 1;
int32_t VMstandinRunResult;

void VMstartup() { TRACE("VMstartup"); }
void VMshutdown() { TRACE("VMshutdown"); }
int32_t VMstartScript(const char*) { TRACE("VMstartScript"); return VMstandinStartResult; }
int32_t VMrunFrame() { TRACE("VMrunFrame"); return VMstandinRunResult; }


#include "script/vmstack.h"
#include <cstring>

bool VMstandinReplaying;
char VMstandinJumpLabel[64];
bool VMreplayGuard() { return VMstandinReplaying; }
void VMjumpToLabel(const char* label) {
    TRACE("VMjumpToLabel");
    // Copies at most 63 bytes, so the zero-initialised array's last byte stays NUL.
    std::strncpy(VMstandinJumpLabel, label ? label : "", sizeof VMstandinJumpLabel - 1);
    VmStatus |= VS_JUMP;
}
