#include "files/standins.h"
#include "base/trace.h"

void RNDseedTime() { TRACE("RNDseedTime"); }
void RNDmtSeedTime() { TRACE("RNDmtSeedTime"); }
