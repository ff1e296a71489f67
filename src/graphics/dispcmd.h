// The display commands: drawing a cell into a surface at once, blanking and shaking
// the screen, overlay and redraw switches, suspending drawing, waiting for a drawn
// frame, the pixel of a cell under the mouse and window frames built from parts.
#pragma once
#include <cstdint>

struct VmToken;

// The source pixel of the cell under the mouse, or 0 (off the cell, or transparent).
uint32_t DSPcellPixelAtMouse(int32_t cell);
// Draws a frame of up to 16 parts of cw x ch pixels from one row of src at (sx, sy).
void DSPpartsBuilt(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t cw, int32_t ch,
                   uint32_t mask, int32_t cols, int32_t rows);

void Write(VmToken* t);
void DispOff(VmToken* t);
void ScreenPos(VmToken* t);
void ScreenClip(VmToken* t);
void MChkChr(VmToken* t);
void RedrawWait(VmToken* t);
void OvlCtrl(VmToken* t);
void RedrawAll(VmToken* t);
void ForceNoDraw(VmToken* t);
void PartsBuilt(VmToken* t);
