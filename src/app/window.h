// The main window and its window procedure.
#pragma once
#include <cstdint>
#include "base/appstate.h"
#include "platform/platform.h"

extern const char kWindowClass[];   // "KESTREL_GAMES_CLASS"
constexpr uint32_t WM_MODESWITCHED = 0x500;

int WINcreate(uint32_t instance, int skipRegister);
// Sizes and places the window: fullscreen over the screen; windowed with an 800x600
// client area, centred (and remembered) or at the remembered position.
void WINplace(int32_t centre);
int32_t WINsetPos(int32_t x, int32_t y);  // global values 11 and 12 := x, y + 0x10000
int32_t WINgetPos(int32_t* x, int32_t* y);  // the remembered position, kept on the work area
int32_t WINsetStyle(int32_t fullscreen);
int64_t WINwndProc(PLTwindow window, uint32_t message, uint64_t wParam, int64_t lParam);
int WINmessageBox(PLTwindow window, const char* text, const char* caption, uint32_t type);

// How often shut-down ran inside the window procedure (tests).
extern int32_t WINshutdowns;
