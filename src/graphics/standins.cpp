/*
 * Replaces the drawing passes and the presenter with stubs that trace their calls and return
 * values set in GFXstandin. A caller sets the controls first, runs a frame, then reads
 * GFXlastPresent and GFXpresentCalls.
 */
#include "graphics/standins.h"
#include "base/trace.h"

// By default the passes report 0 and DXGLinit goes on to open the display.
GFXstandinControl GFXstandin = {0, 0, 0, 0, 1};
GFXpresentCall GFXlastPresent;
int32_t GFXpresentCalls;

int32_t CurrentPage;
int32_t ForceRedraw;
PLTrect DirtyRects[16];
int32_t DirtyRectCount;

int DXGLinit(PLTwindow, int width, int height, int, uint32_t flags) {
    TRACE("DXGLinit");
    if (!GFXstandin.initResult) return 0;
    return PLTdisplayOpen(width, height, (flags & 0x4) != 0);
}
void DXGLrelease() { TRACE("DXGLrelease"); }
int DXGLsetFov(float) { TRACE("DXGLsetFov"); return 1; }
void DXGLsetCamera(const float*, float, const float*) { TRACE("DXGLsetCamera"); }
int DXGLloadSurf(uint32_t, const char*, uint32_t) { TRACE("DXGLloadSurf"); return 0; }

void FRMbuildDrawList() { TRACE("FRMbuildDrawList"); }
void FRMsortDrawList() { TRACE("FRMsortDrawList"); }
int32_t FRMdrawBase() {
    TRACE("FRMdrawBase");
    return GFXstandin.base;
}
int32_t FRMdrawOverlayCells(int32_t) {
    TRACE("FRMdrawOverlayCells");
    // The count is set without filling DirtyRects, which holds 16 entries.
    DirtyRectCount = GFXstandin.dirtyCount;
    return GFXstandin.overlay;
}
int32_t FRMdrawCursors(int32_t) {
    TRACE("FRMdrawCursors");
    return GFXstandin.cursor;
}
void FRMclearDirty() { TRACE("FRMclearDirty"); }

int32_t DXGLpresent(int32_t page, const PLTrect* rects, int32_t count) {
    TRACE("DXGLpresent");
    // Null rectangles are recorded as -1, whatever count was passed.
    GFXlastPresent = GFXpresentCall{page, rects ? count : -1};
    GFXpresentCalls++;
    return 1;
}
