#include "graphics/surface.h"
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "base/work.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/page.h"
#include "graphics/picture.h"

DXGLSurface* SurfaceTable[kSurfaceCount + 1];
int32_t SurfaceTextWorkOpen;

static bool reachable(int32_t index) {
    return (index >= 0 && index < kSurfaceCount) || (index == kSurfaceTextWork && SurfaceTextWorkOpen > 0);
}

DXGLSurface* DXGLsurf(int32_t index) {
    if (!reachable(index)) return nullptr;
    return SurfaceTable[index];
}

int32_t DXGLpageAlias(int32_t index) {
    const int32_t page = CurrentPage & 1;
    switch (index) {
        case 1001: return 1001 + page;
        case 1002: return 1001 + (1 - page);
        case 1004: return 1001;
        case 1005: return 1002;
        default: return index;
    }
}

bool DXGLallocSurf(int32_t index) {
    if (!reachable(index)) return false;
    DXGLfreeSurf(index);
    DXGLSurface* s = new (std::nothrow) DXGLSurface{};
    if (!s) return false;
    SurfaceTable[index] = s;
    return true;
}

bool DXGLisSurf(int32_t index) {
    const DXGLSurface* s = DXGLsurf(index);
    return s && s->pixels;
}

namespace {
// Creates the surface; with `store`, a block of the surface's packed size whose pixels it
// takes over (null: zero-filled pixels). The store is the surface's once it succeeds.
int createSurf(uint32_t indexAndHints, int width, int height, uint32_t flags, uint8_t** store) {
    const int32_t index = (int32_t)(indexAndHints & 0xFFFFFFu);
    if (!reachable(index)) return 0;
    if (flags & 0x40000000u) flags &= ~0x40000000u;
    else if (!(flags & (kSurfHeap | kSurfDib))) flags |= kSurfDib;
    if (indexAndHints & 0x80000000u) flags += kSurfVideoHint;
    if (indexAndHints & 0x40000000u) flags += kSurfSystemHint;
    DXGLfreeSurf(index);
    // Sizes come from scripts: refuse empty or huge ones before anything is allocated
    // (the original multiplied them unchecked).
    if (width <= 0 || height <= 0 || width > kSurfaceMaxSide || height > kSurfaceMaxSide) return 0;
    const int64_t bytes = (int64_t)width * 4 * height;
    if (bytes > kSurfaceMaxBytes) return 0;
    if (!DXGLallocSurf(index)) return 0;
    DXGLSurface* s = SurfaceTable[index];
    s->kind = flags;
    s->width = s->allocWidth = width;
    s->height = s->allocHeight = height;
    s->bitsPerPixel = 32;
    s->bytesPerPixel = 4;
    s->pitch = width * 4;
    s->byteSize = (int32_t)bytes;
    // Every kind gets zero-filled heap pixels here; the display layer presents the
    // device kinds from them.
    if (store) {
        s->pixels = *store;
        *store = nullptr;
    } else {
        s->pixels = (uint8_t*)std::calloc((size_t)bytes, 1);
    }
    WORKcharge((uint64_t)bytes);
    if (!s->pixels) {
        DXGLfreeSurf(index);
        return 0;
    }
    PIChistoryCreated(index, width, height, flags);
    return 1;
}
}  // namespace

int DXGLcreateSurf(uint32_t indexAndHints, int width, int height, uint32_t flags) {
    return createSurf(indexAndHints, width, height, flags, nullptr);
}

int DXGLfreeSurf(int32_t index) {
    WORKcharge(kWorkPerEntryFreed);
    DXGLSurface* s = DXGLsurf(index);
    if (!s) return 0;
    std::free(s->pixels);
    if (s->cellTableFlags & 0x80000000u) std::free(s->cellTable);
    std::free(s->saved);
    delete s;
    SurfaceTable[index] = nullptr;
    PIChistoryFreed(index);
    return 1;
}

int DXGLbackupSurf(int32_t index) {
    if (!DXGLisSurf(index)) return 0;
    DXGLSurface* s = SurfaceTable[index];
    if (DXGLisHeapKind(s->kind)) return 1;  // heap pixels stay where they are
    const size_t row = (size_t)s->bytesPerPixel * (size_t)s->width;
    std::free(s->saved);
    if ((size_t)s->pitch == row) {  // packed rows: the store itself is the saved copy
        s->saved = s->pixels;
        s->pixels = nullptr;
        return 1;
    }
    s->saved = (uint8_t*)std::calloc(row * (size_t)s->height, 1);
    if (!s->saved) return 0;
    for (int32_t y = 0; y < s->height; y++) std::memcpy(s->saved + row * y, s->pixels + (size_t)s->pitch * y, row);
    // The store goes with the device, as a DIB section or a device surface does.
    std::free(s->pixels);
    s->pixels = nullptr;
    return 1;
}

int DXGLrestoreSurf(int32_t index) {
    DXGLSurface* s = DXGLsurf(index);
    if (!s || !s->saved || DXGLisHeapKind(s->kind)) return 0;
    // Set the record aside; the new surface takes over its saved rows and cell table.
    DXGLSurface old = *s;
    s->saved = nullptr;
    s->cellTableFlags = 0;
    s->cellTable = nullptr;
    s->cellCount = 0;
    // Packed saved rows become the new surface's store as they stand.
    const size_t row = (size_t)old.bytesPerPixel * (size_t)old.width;
    const bool adopt = old.bytesPerPixel == 4 && (size_t)old.width * 4 == row;
    if (!createSurf((uint32_t)index, old.width, old.height, old.kind | 0x40000000u, adopt ? &old.saved : nullptr)) {
        std::free(old.saved);
        if (old.cellTableFlags & 0x80000000u) std::free(old.cellTable);
        return 0;
    }
    DXGLSurface* n = SurfaceTable[index];
    if (old.saved) {
        for (int32_t y = 0; y < n->height; y++)
            std::memcpy(n->pixels + (size_t)n->pitch * y, old.saved + row * y, row);
    }
    std::free(old.saved);
    n->cellTableFlags = old.cellTableFlags;
    n->cellTable = old.cellTable;
    n->cellCount = old.cellCount;
    return 1;
}

void DXGLfreeAll() {
    for (int32_t i = 0; i < kSurfaceCount; i++) DXGLfreeSurf(i);
    SurfaceTextWorkOpen++;
    DXGLfreeSurf(kSurfaceTextWork);
    SurfaceTextWorkOpen = 0;
}

// Entries before the terminator (an entry of width or height 0), at most 65536.
static int32_t cellTableLength(const CellFrame* t) {
    int32_t n = 0;
    while (n < 65536 && t[n].w != 0 && t[n].h != 0) n++;
    return n;
}

int DXGLsetCellTable(int32_t index, const CellFrame* table, int copy) {
    DXGLSurface* s = DXGLsurf(index);
    if (!s || !table) return 0;
    const int32_t n = cellTableLength(table);
    CellFrame* owned = nullptr;
    if (copy) {
        if (n == 0) return 0;
        owned = (CellFrame*)std::calloc((size_t)n, sizeof(CellFrame));
        if (!owned) return 0;
        std::memcpy(owned, table, (size_t)n * sizeof(CellFrame));
    }
    DXGLfreeCellTable(index);
    s->cellTable = copy ? owned : const_cast<CellFrame*>(table);
    s->cellCount = n;
    if (copy) s->cellTableFlags |= 0x80000000u;
    return 1;
}

int DXGLfreeCellTable(int32_t index) {
    DXGLSurface* s = DXGLsurf(index);
    if (!s) return 0;
    if (s->cellTableFlags & 0x80000000u) std::free(s->cellTable);
    s->cellTableFlags &= ~0x80000000u;
    s->cellTable = nullptr;
    s->cellCount = 0;
    return 1;
}

int DXGLsetCellFrame(int32_t cell, int32_t n, int32_t surface) {
    CellRec* c = CELLget(cell);
    if (!c) return 0;
    const DXGLSurface* s = DXGLsurf(surface < 0 ? c->srcSurface : surface);
    if (!s || !s->cellTable) return 0;
    // The frame number comes from a script: one past the table reads nothing (the
    // original read past the table).
    if (n < 0 || n >= s->cellCount) return 0;
    const CellFrame& f = s->cellTable[n];
    if (c->srcX != f.srcX || c->srcY != f.srcY || c->srcW != f.w || c->srcH != f.h || c->originX != f.originX ||
        c->originY != f.originY) {
        c->srcX = f.srcX;
        c->srcY = f.srcY;
        c->srcW = f.w;
        c->srcH = f.h;
        c->originX = f.originX;
        c->originY = f.originY;
        if (c->shown) c->dirty = 1;
    }
    return 1;
}

uint8_t* DXGLlockSurf(int32_t index, int) {
    const DXGLSurface* s = DXGLsurf(index);
    return s ? s->pixels : nullptr;
}

bool RECTclipPair(Rect64* partner, Rect64* r, const Rect64& b) {
    if (r->left < b.left) {
        if (partner) partner->left += b.left - r->left;
        r->left = b.left;
    }
    if (r->top < b.top) {
        if (partner) partner->top += b.top - r->top;
        r->top = b.top;
    }
    if (r->right > b.right) {
        if (partner) partner->right -= r->right - b.right;
        r->right = b.right;
    }
    if (r->bottom > b.bottom) {
        if (partner) partner->bottom -= r->bottom - b.bottom;
        r->bottom = b.bottom;
    }
    return !RECTempty(*r);
}

bool DXGLclipRect(Rectangle* partner, Rectangle* rect, const Rectangle* bounds) {
    if (!rect) return false;
    Rect64 b{0, 0, 0, 0};
    if (bounds) b = RECTwiden(*bounds);
    else if (const DXGLSurface* page = DXGLsurf(kSurfacePage)) b = Rect64{0, 0, page->width, page->height};
    Rect64 r = RECTwiden(*rect);
    Rect64 p = partner ? RECTwiden(*partner) : Rect64{};
    const bool ok = RECTclipPair(partner ? &p : nullptr, &r, b);
    *rect = RECTnarrow(r);
    if (partner) *partner = RECTnarrow(p);
    return ok;
}

// Fills of at least this many pixels (4 MB) bypass the caches.
constexpr int64_t kFillStreamPixels = 1 << 20;

int DXGLfillRect(int32_t index, const Rectangle* rect, uint32_t colour) {
    index = DXGLpageAlias(index);
    DXGLSurface* s = DXGLsurf(index);
    if (!s || !s->pixels) return 0;
    Rect64 r = rect ? RECTwiden(*rect) : Rect64{0, 0, s->width, s->height};
    if (!RECTclipPair(nullptr, &r, Rect64{0, 0, s->width, s->height})) return 1;
    const int64_t w = r.right - r.left;
    WORKcharge((uint64_t)(w * (r.bottom - r.top) * 4));
#if defined(__SSE2__)
    // A fill larger than the caches goes past them: its lines are not read first, and
    // they would be pushed out before they are used again anyway.
    if (w * (r.bottom - r.top) >= kFillStreamPixels) {
        const __m128i v = _mm_set1_epi32((int32_t)colour);
        for (int64_t y = r.top; y < r.bottom; y++) {
            uint32_t* p = DXGLpixel(s, (int32_t)r.left, (int32_t)y);
            int64_t x = 0;
            for (; x < w && ((uintptr_t)(p + x) & 15); x++) p[x] = colour;
            for (; x + 4 <= w; x += 4) _mm_stream_si128((__m128i*)(p + x), v);
            for (; x < w; x++) p[x] = colour;
        }
        _mm_sfence();
        return 1;
    }
#endif
    for (int64_t y = r.top; y < r.bottom; y++) {
        uint32_t* p = DXGLpixel(s, (int32_t)r.left, (int32_t)y);
        for (int64_t x = 0; x < w; x++) p[x] = colour;
    }
    return 1;
}

// The surface copies draw through kernel slot 0 (or 1 with a key) in the default draw
// state. The destination takes the size of the source rectangle before either is
// clipped, so the copy never runs past the clipped destination (the original clipped
// the caller's destination rectangle and then copied the source's size).
static int copyRect(int32_t src, const Rectangle* srcRect, int32_t dst, const Rectangle* dstRect,
                    uint32_t colourKey, bool clip) {
    src = DXGLpageAlias(src);
    dst = DXGLpageAlias(dst);
    const DXGLSurface* ss = DXGLsurf(src);
    const DXGLSurface* ds = DXGLsurf(dst);
    if (!ss || !ds || !srcRect || !dstRect) return 0;
    Rect64 S = RECTwiden(*srcRect);
    Rect64 D{dstRect->left, dstRect->top, dstRect->left + (S.right - S.left), dstRect->top + (S.bottom - S.top)};
    if (clip) {
        if (!RECTclipPair(&D, &S, Rect64{0, 0, ss->width, ss->height})) return 0;
        if (!RECTclipPair(&S, &D, Rect64{0, 0, ds->width, ds->height})) return 0;
    }
    if (RECTempty(S)) return 0;
    const Rectangle s32 = RECTnarrow(S);
    const Rectangle d32 = RECTnarrow(D);
    BLTresetDefaultDraw();
    BLTcurDraw = &BLTdefaultDraw;
    const int32_t zero[4] = {0, 0, 0, 0};
    return BLTkernelAt(colourKey != 0xFFFFFFu ? 1 : 0)(dst, &d32, nullptr, zero, src, &s32, nullptr, zero, 0, 0,
                                                        0, nullptr, zero, 0, colourKey);
}

int DXGLblt(int32_t src, const Rectangle* srcRect, int32_t dst, const Rectangle* dstRect, uint32_t colourKey) {
    return copyRect(src, srcRect, dst, dstRect, colourKey, true);
}

int DXGLbltNoClip(int32_t src, const Rectangle* srcRect, int32_t dst, const Rectangle* dstRect,
                  uint32_t colourKey) {
    return copyRect(src, srcRect, dst, dstRect, colourKey, false);
}
