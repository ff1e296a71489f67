// Frame composition: the draw list of the cells to redraw, its priority order, the
// base pass of ordinary cells, the save-under passes of overlay sprites and of the
// wait icon and software cursor, and the rectangles those passes changed.
#pragma once
#include <cstdint>
#include "graphics/page.h"
#include "graphics/surface.h"

constexpr int32_t kDrawListMax = 1500;
struct DrawListRec {
    int32_t cells[kDrawListMax];
    int32_t count;
    int32_t overlayCount;  // listed as overlay cells (modes 2 and 3)
};
extern DrawListRec DrawList;
extern uint32_t FrameMask;  // OR of groupMaskA over this frame's changed ordinary cells

constexpr int32_t kDirtyRectMax = 16;
extern Rectangle DirtyRects[kDirtyRectMax];
extern int32_t DirtyRectCount;
void FRMaddDirtyRect(const Rectangle& r);  // a 17th and later rectangle is dropped


// Cursor and wait-icon animation: 8 sets of 16 frames on the sheet surface 998; set 0
// the mouse cursor, set 1 + k the wait icon of kind k.
struct CursorFrame {
    int32_t duration;  // logic ticks; 0 = no frame
    int32_t next;      // the following frame is this one + next + 1
    int32_t x, y, w, h;
    int32_t hotX, hotY;
};
static_assert(sizeof(CursorFrame) == 32);
constexpr int32_t kCursorSets = 8;
constexpr int32_t kCursorFrames = 16;
constexpr int32_t kSurfaceSheet = 998;
constexpr int32_t kSurfaceSheetSave = 999;
extern const CursorFrame CursorFrames[kCursorSets][kCursorFrames];

struct CursorSlot {
    int32_t savedSurface;  // 0 = nothing kept
    int32_t pageSurface;
    Rectangle saveRect, pageRect;
    int32_t sheetSurface;
    Rectangle sheetRect;
    int32_t time, frame;
};
extern CursorSlot CursorSlots[kCursorSets];

void FRMbuildDrawList();
void FRMsortDrawList();
int32_t FRMdrawBase();
void FRMdrawByType(uint32_t modeMask);
int32_t FRMdrawOverlayCells(int32_t force);
int32_t FRMdrawCursors(int32_t noRestore);
void FRMclearDirty();

void FRMresetState();  // start-up and tests
