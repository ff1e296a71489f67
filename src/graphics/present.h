// Presentation: the back page, or the part of it that changed, goes to the screen
// through the platform display, moved by the screen-shake offset with the uncovered
// bands painted black.
#pragma once
#include <cstdint>
#include "graphics/surface.h"

// The screen-shake offset (ScreenPos); 0, 0 when the screen stands still.
extern int32_t ScreenShakeX, ScreenShakeY;

// Shows page 1001 + page: with rects, the union of the first count of them; with null,
// the whole page. 1 when done or when nothing was left to show; 0 when drawing is
// suspended or a surface is missing.
int32_t DXGLpresent(int32_t page, const Rectangle* rects, int32_t count);
// Repaints a rectangle (null: the whole page) of the current page.
int32_t FRMpresentRect(const Rectangle* rect);
// Frees the black source of the shake bands (with the device).
void DXGLreleasePresent();
