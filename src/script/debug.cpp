#include "script/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void DBGprint(const char* format, ...) {
    static const bool on = std::getenv("KESTREL_DEBUG") != nullptr;
    if (!on) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}

void DBGprintCmd(VmToken*) {}
