// Switching between a window on the desktop and fullscreen while running: a
// synchronous half, and a completion message handled when the window is shown again.
#pragma once
#include <cstdint>

// 1 from the start of a switch until its completion was handled.
extern int32_t WINswitching;

int32_t WINtoWindowed();
int32_t WINtoFullscreen();
// The completion (WM_MODESWITCHED, wParam the new fullscreen value).
void WINmodeSwitched(uint64_t wParam);

void WINresetSwitch();
