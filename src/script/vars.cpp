/*
 * Holds the global and per-context local variables and zeroes both arrays together.
 */
#include "script/vars.h"
#include "base/zero.h"
#include <cstring>

int32_t GlobalVars[kGlobalVarCount];
int32_t LocalVars[kContextCount][kLocalVarCount];

void VARreset() {
    std::memset(GlobalVars, 0, sizeof GlobalVars);
    MEMzero(LocalVars, sizeof LocalVars);
}
