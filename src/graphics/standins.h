// Stand-ins for graphics modules not built yet. Each goes when its module lands.
#pragma once
#include <cstdint>

// Cell tasks: ends the animation task of a cell whose record is freed.
void CELLstopTask(int32_t cell);
