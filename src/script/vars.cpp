#include "script/vars.h"
#include <cstring>

int32_t GlobalVars[kGlobalVarCount];
int32_t LocalVars[kContextCount][kLocalVarCount];

void VARreset() {
    std::memset(GlobalVars, 0, sizeof GlobalVars);
    std::memset(LocalVars, 0, sizeof LocalVars);
}
