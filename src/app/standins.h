// Stand-ins for application-frame modules not built yet: none are left; the IME
// control is built (app/ime.h).
#pragma once
#include "app/ime.h"
