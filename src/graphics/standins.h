// Stand-ins for graphics modules not built yet. Each goes when its module lands.
#pragma once
#include <cstdint>
#include "platform/platform.h"

int DXGLinit(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags);
void DXGLrelease();
int DXGLsetFov(float f);
void DXGLsetCamera(const float eye[3], float distance, const float angles[3]);
int DXGLloadSurf(uint32_t indexAndHints, const char* name, uint32_t flags);

// Frame composition and presentation.
extern int32_t CurrentPage;
extern int32_t ForceRedraw;
extern PLTrect DirtyRects[16];
extern int32_t DirtyRectCount;
void FRMbuildDrawList();
void FRMsortDrawList();
int32_t FRMdrawBase();
int32_t FRMdrawOverlayCells(int32_t force);
int32_t FRMdrawCursors(int32_t noRestore);
void FRMclearDirty();
int32_t DXGLpresent(int32_t page, const PLTrect* rects, int32_t count);

// Test controls for the stand-ins: what the drawing passes report.
struct GFXstandinControl {
    int32_t base, overlay, cursor;  // results of the three passes
    int32_t dirtyCount;             // rectangles the passes collect
    int32_t initResult;             // DXGLinit's result
};
extern GFXstandinControl GFXstandin;
struct GFXpresentCall {
    int32_t page;
    int32_t count;  // -1 = whole page (null rectangles)
};
extern GFXpresentCall GFXlastPresent;
extern int32_t GFXpresentCalls;
