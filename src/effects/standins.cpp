/*
 * CHIPupdateAll only leaves a trace of its call and returns 0.
 */
#include "effects/standins.h"
#include "base/trace.h"
int32_t CHIPupdateAll() { TRACE("CHIPupdateAll"); return 0; }
