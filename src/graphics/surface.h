// The surface table: 1008 numbered pixel stores (script surfaces 0-999, the primary
// 1000, the back pages 1001/1002, the conversion surface 1003) and the operations on
// them. Every store holds 32-bit pixels, bytes B, G, R, A, rows top-down.
#pragma once
#include <cstdint>
#include "platform/platform.h"

using Rectangle = PLTrect;

constexpr int32_t kSurfaceCount = 1008;
constexpr int32_t kSurfacePrimary = 1000;
constexpr int32_t kSurfacePage = 1001;
constexpr int32_t kSurfaceConversion = 1003;
constexpr int32_t kSurfaceMaxSide = 32767;           // each side below 32768
constexpr int64_t kSurfaceMaxBytes = 256ll << 20;    // one store at most 256 MiB

// Kind word bits.
constexpr uint32_t kSurfHeap = 0x80000000u;
constexpr uint32_t kSurfDib = 0x20000000u;
constexpr uint32_t kSurfVideoHint = 0x4000u;
constexpr uint32_t kSurfSystemHint = 0x800u;

// One entry of a surface's cell table.
struct CellFrame {
    int32_t srcX, srcY, w, h, originX, originY;
};
static_assert(sizeof(CellFrame) == 24);

// The surface record; it never leaves the process. Every kind keeps its pixels in a
// zero-filled heap block here; the kind word records what the game asked for, so that
// the display layer can attach presentation to the device kinds.
struct DXGLSurface {
    uint32_t kind;
    uint32_t modeWord;         // script-owned (SMode)
    int32_t width, height;
    int32_t allocWidth, allocHeight;
    int32_t bitsPerPixel, bytesPerPixel;
    int32_t pitch;
    int32_t byteSize;
    uint32_t cellTableFlags;   // bit 31: cellTable is an owned copy
    CellFrame* cellTable;
    int32_t cellCount;         // entries before the terminator (owned copies only)
    uint8_t* pixels;
    uint8_t* saved;            // during a display-mode switch: the packed rows kept aside
};

// One slot past the script range: the text renderer's work surface. The accessor
// resolves it only while the renderer holds it open, so scripts never reach it.
constexpr int32_t kSurfaceTextWork = kSurfaceCount;
extern DXGLSurface* SurfaceTable[kSurfaceCount + 1];
extern int32_t SurfaceTextWorkOpen;

// The one checked way from a surface number to its record: null for numbers outside
// 0-1007 and for empty slots.
DXGLSurface* DXGLsurf(int32_t index);
// Page aliases: 1001 the current page, 1002 the other, 1004 -> 1001, 1005 -> 1002.
int32_t DXGLpageAlias(int32_t index);

bool DXGLallocSurf(int32_t index);
bool DXGLisSurf(int32_t index);
int DXGLcreateSurf(uint32_t indexAndHints, int width, int height, uint32_t flags);
int DXGLfreeSurf(int32_t index);
void DXGLfreeAll();  // start-up, shut-down and tests

int DXGLsetCellTable(int32_t index, const CellFrame* table, int copy);
int DXGLfreeCellTable(int32_t index);
int DXGLsetCellFrame(int32_t cell, int32_t n, int32_t surface);

// The pixels of a surface (null when it has none); the stores need no locking.
uint8_t* DXGLlockSurf(int32_t index, int lock);
int DXGLfillRect(int32_t index, const Rectangle* rect, uint32_t colour);
bool DXGLclipRect(Rectangle* partner, Rectangle* rect, const Rectangle* bounds);
int DXGLblt(int32_t src, const Rectangle* srcRect, int32_t dst, const Rectangle* dstRect, uint32_t colourKey);
int DXGLbltNoClip(int32_t src, const Rectangle* srcRect, int32_t dst, const Rectangle* dstRect,
                  uint32_t colourKey);

// The two halves of a display-mode switch: the pixels of a DIB or device-kind surface
// go aside (the store is released), then come back into a surface created afresh.
int DXGLbackupSurf(int32_t index);
int DXGLrestoreSurf(int32_t index);
// Kind of a surface's store: heap, DIB section, or neither (a device surface).
inline bool DXGLisHeapKind(uint32_t kind) { return (kind & kSurfHeap) != 0; }
inline bool DXGLisDibKind(uint32_t kind) { return !(kind & kSurfHeap) && (kind & kSurfDib); }

// Rectangles worked on in 64 bits, so that data-given edges never overflow.
struct Rect64 {
    int64_t left, top, right, bottom;
};
inline Rect64 RECTwiden(const Rectangle& r) { return Rect64{r.left, r.top, r.right, r.bottom}; }
inline bool RECTempty(const Rect64& r) { return r.right <= r.left || r.bottom <= r.top; }
// Back to 32 bits; edges outside the 32-bit range wrap.
inline Rectangle RECTnarrow(const Rect64& r) {
    return Rectangle{(int32_t)r.left, (int32_t)r.top, (int32_t)r.right, (int32_t)r.bottom};
}
// Cuts r to b and moves each edge of partner (when given) by what the same edge of r
// moved; true when r is still non-empty.
bool RECTclipPair(Rect64* partner, Rect64* r, const Rect64& b);

// Address of pixel (x, y); the caller has checked the coordinates.
inline uint32_t* DXGLpixel(const DXGLSurface* s, int32_t x, int32_t y) {
    return (uint32_t*)(s->pixels + (int64_t)y * s->pitch) + x;
}
