#include "script/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void DBGprint(const char* format, ...) {
    // Asked each time (it prints only on failures), so that a test can turn it on.
    if (!std::getenv("KESTREL_DEBUG")) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}

void DBGprintCmd(VmToken*) {}
