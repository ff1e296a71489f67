// Stand-ins for the particle system not built yet.
#pragma once
#include <cstdint>
int32_t CHIPupdateAll();
