// Stand-ins for the file layer not built yet.
#pragma once
#include <cstdint>
void RNDseedTime();
void RNDmtSeedTime();
