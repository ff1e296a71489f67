// The desktop keeper: records the desktop's icons and windows before fullscreen and
// puts them back afterwards. On this platform fullscreen scales the page on the
// desktop's own mode, so nothing is rearranged: every call succeeds and does nothing.
#pragma once
#include <cstdint>

int32_t DSKinit();
int32_t DSKrelease();
int32_t DSKsave();
int32_t DSKrestore();
