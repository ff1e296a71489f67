#include "graphics/standins.h"

void CELLstopTask(int32_t) {}
