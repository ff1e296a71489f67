/*
 * Defines the hook pointer that TRACE tests and calls through.
 */
#include "base/trace.h"
void (*TRACEhook)(const char*) = nullptr;
