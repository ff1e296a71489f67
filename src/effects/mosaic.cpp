#include "effects/mosaic.h"
#include <algorithm>
#include "files/random.h"
#include "graphics/blt.h"

namespace {
struct Params {
    int64_t offX, offY, W, H;
    int32_t outside;
    uint32_t excluded;
    int64_t winX, winY, winW, winH, stepX, stepY;
};

// The first tile's centre relative to the source rectangle's edge: congruent to the
// offset modulo the tile size, at or left of (above) the edge by less than one tile.
int64_t phase(int64_t offset, int64_t size, int64_t half) {
    const int64_t p = (offset - half) % size;
    return p > 0 ? p - half : p + half;
}

// The pixel of a surface at (x, y), or nothing when it lies outside.
bool pixelAt(const DXGLSurface* s, int64_t x, int64_t y, uint32_t* out) {
    if (!s || !s->pixels || x < 0 || y < 0 || x >= s->width || y >= s->height) return false;
    *out = *DXGLpixel(s, (int32_t)x, (int32_t)y);
    return true;
}
}  // namespace

int32_t BLTmosaic(int32_t dstSurface, const Rectangle*, const Rectangle* clipRect, const int32_t*, int32_t srcSurface,
                  const Rectangle*, const Rectangle*, const int32_t*, int32_t extSurface, int32_t, int32_t,
                  const int32_t* extParams, const int32_t*, int32_t, uint32_t colourKey) {
    const CellRec* cell = BLTcurDraw;
    if (!cell || !extParams) return 1;
    const int32_t* e = extParams;
    const Params p{e[0], e[1], e[2], e[3], e[4], (uint32_t)e[5], e[6], e[7], e[8], e[9], e[10], e[11]};
    // Mended: tile sizes and steps of 0 or less draw nothing (the original's loops never
    // ended or divided by zero).
    if (p.W <= 0 || p.H <= 0 || p.stepX <= 0 || p.stepY <= 0) return 1;
    const int64_t cx = cell->posX, cy = cell->posY, sx = cell->srcX, sy = cell->srcY, sw = cell->srcW,
                  sh = cell->srcH;

    const DXGLSurface* src = srcSurface >= 0 && DXGLlockSurf(srcSurface, 1) ? DXGLsurf(srcSurface) : nullptr;
    const DXGLSurface* dst = DXGLsurf(dstSurface);
    if (!dst || !dst->pixels) return 1;
    const Rect64 dstBounds{0, 0, dst->width, dst->height};
    const Rect64 clip = clipRect ? RECTwiden(*clipRect) : Rect64{0, 0, dst->width, dst->height};

    // The sampling frame: the destination in its own coordinates, or the sample surface
    // in source coordinates. Reads stay inside the surface: the bounds are cut to it.
    const bool fromDst = extSurface == dstSurface;
    const DXGLSurface* sample = DXGLlockSurf(extSurface, 1) ? DXGLsurf(extSurface) : nullptr;
    const int64_t ox = fromDst ? cx - sx : 0, oy = fromDst ? cy - sy : 0;
    Rect64 bounds = fromDst ? clip : Rect64{sx, sy, sx + sw, sy + sh};
    const bool canSample = sample && sample->pixels &&
                           RECTclipPair(nullptr, &bounds, Rect64{0, 0, sample->width, sample->height});

    const int64_t hw = p.W / 2, hh = p.H / 2;
    const int64_t px = phase(p.offX, p.W, hw), py = phase(p.offY, p.H, hh);
    const int64_t nx = std::max<int64_t>((sw - px + hw + p.W - 1) / p.W + 1, 0);
    const int64_t ny = std::max<int64_t>((sh - py + hh + p.H - 1) / p.H + 1, 0);
    // A grid too large to handle whole keeps the tiles that meet the clip rectangle
    // within the destination (their random draws then differ from the whole grid's).
    int64_t i0 = 0, i1 = nx, j0 = 0, j1 = ny;
    if (nx * (double)ny > (double)kMosaicMaxTiles) {
        Rect64 seen = clip;
        if (!RECTclipPair(nullptr, &seen, dstBounds)) return 1;
        const int64_t left0 = cx + px - hw, top0 = cy + py - hh;  // tile (0, 0)'s corner
        i0 = std::clamp<int64_t>((seen.left - left0 - p.W) / p.W, 0, nx);
        i1 = std::clamp<int64_t>((seen.right - left0) / p.W + 1, i0, nx);
        j0 = std::clamp<int64_t>((seen.top - top0 - p.H) / p.H, 0, ny);
        j1 = std::clamp<int64_t>((seen.bottom - top0) / p.H + 1, j0, ny);
    }

    uint32_t candidates[kMosaicCandidates];
    int64_t callReads = 0;
    for (int64_t j = j0; j < j1; j++) {
        const int64_t uy = sy + py + j * p.H;
        for (int64_t i = i0; i < i1; i++) {
            const int64_t ux = sx + px + i * p.W;
            if (src) {
                const bool inside = sx <= ux && ux < sx + sw && sy <= uy && uy < sy + sh;
                uint32_t centre = 0;
                // A centre outside the source surface has no pixel, so it never matches.
                const bool keyed = pixelAt(src, ux, uy, &centre) && centre == colourKey;
                if (inside ? keyed : (p.outside == 0 || (p.outside < 0 && keyed))) continue;
            }
            // Mended: the list holds at most 256 samples and a window reads at most
            // kMosaicMaxReads positions (the original wrote past its list).
            int32_t n = 0, reads = 0;
            if (canSample && callReads < kMosaicMaxCallReads) {
                const int64_t y0 = uy + oy + p.winY, x0 = ux + ox + p.winX;
                for (int64_t y = y0; y < y0 + p.winH && n < kMosaicCandidates && reads < kMosaicMaxReads; y += p.stepY) {
                    const int64_t yy = std::clamp(y, bounds.top, bounds.bottom - 1);
                    const uint32_t* row = DXGLpixel(sample, 0, (int32_t)yy);
                    for (int64_t x = x0; x < x0 + p.winW && n < kMosaicCandidates && reads < kMosaicMaxReads;
                         x += p.stepX, reads++) {
                        const uint32_t s = row[std::clamp(x, bounds.left, bounds.right - 1)];
                        if (s != p.excluded) candidates[n++] = s;
                    }
                    reads++;
                }
                callReads += reads;
            }
            if (n == 0) continue;
            const uint32_t colour = candidates[RNDnext((uint32_t)n)];
            const int64_t left = cx + (ux - sx) - hw, top = cy + (uy - sy) - hh;
            // The fill of DXGLfillRect, inline: small tiles are many.
            Rect64 tile{std::max(left, clip.left), std::max(top, clip.top), std::min(left + p.W, clip.right),
                        std::min(top + p.H, clip.bottom)};
            if (!RECTclipPair(nullptr, &tile, dstBounds)) continue;
            for (int64_t ty = tile.top; ty < tile.bottom; ty++) {
                uint32_t* row = DXGLpixel(dst, 0, (int32_t)ty);
                for (int64_t tx = tile.left; tx < tile.right; tx++) row[tx] = colour;
            }
        }
    }
    return 1;
}
