// The engine's debug printer: silent unless KESTREL_DEBUG is set in the environment.
// Load errors and compile errors are passed to it.
#pragma once
#include <cstdint>

struct VmToken;
void DBGprint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The handler of the commands that do nothing at run time.
void DBGprintCmd(VmToken* args);
