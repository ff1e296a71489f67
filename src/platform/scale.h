// The page on a window for the backends that draw it themselves: which parts of a
// presented page changed, and the page scaled onto its letterboxed place.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// The smallest rectangle holding both.
inline PLTrect PLTunion(const PLTrect& a, const PLTrect& b) {
    return PLTrect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                   a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Copies rectangle r of a width x height page onto a screenW x screenH screen buffer
// moved by (dx, dy), as PLTpresentCopy, writing only the rows that differ. The screen
// rectangles that changed go into out (at most max, at least 1; further changes widen
// the last); returns their count.
int PLTcopyChanged(const uint32_t* page, int pitchBytes, int width, int height, PLTrect r, uint32_t* screen,
                   int screenW, int screenH, int dx, int dy, PLTrect* out, int max);

// The whole number of times a pageW x pageH page fits `place` each way, else 0.
int PLTwholeFactor(int pageW, int pageH, const PLTrect& place);

// A pageW x pageH page drawn at `place` on a window: by whole pixels when the page
// fits a whole number of times, else with linear filtering (nearest sampling would
// draw strokes one and two pixels wide).
struct PLTscaler {
    int pageW = 0, pageH = 0;
    PLTrect place{0, 0, 0, 0};
    int factor = 0;  // the whole factor; 0 when the page is filtered
    // Per window column and row of the place: the first page pixel and the weight of
    // the next, 0-256.
    std::vector<int32_t> col, row;
    std::vector<uint16_t> colW, rowW;
    std::vector<uint16_t> colPair;  // per column: four times 256 - weight, four times the weight
};
void PLTscalerSet(PLTscaler* s, int pageW, int pageH, const PLTrect& place);
// The window rectangle whose pixels page rectangle r reaches, cut to the place.
PLTrect PLTscaledRect(const PLTscaler& s, const PLTrect& r);
// Draws window rectangle d (cut to the place) from the page (pageW x pageH, packed)
// into a window buffer whose (0, 0) is the window's.
void PLTscaleDraw(const PLTscaler& s, const uint32_t* page, const PLTrect& d, uint32_t* window, int windowPitchBytes);
