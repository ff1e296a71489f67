#include "script/vars.h"
#include <cstring>

int32_t GlobalVars[kGlobalVarCount];

void VARreset() { std::memset(GlobalVars, 0, sizeof GlobalVars); }
