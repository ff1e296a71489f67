/*
 * Works out which part of a page surface goes to which part of the screen and hands it to the
 * platform display. DXGLpresent merges the caller's rectangles into one bounding box, splits the
 * shaken screen into a main area and up to three black bands, and cuts them to that box. The page
 * pixels may pass through the conversion surface first. The bands draw from a cached black buffer,
 * which stays allocated until DXGLreleasePresent frees it.
 */
#include "graphics/present.h"
#include <cstdlib>
#include <cstring>
#include "graphics/page.h"
#include "graphics/device.h"

int32_t ScreenShakeX, ScreenShakeY;

namespace {
uint32_t* g_black;  // an all-black page for the shake bands
int32_t g_blackW, g_blackH;

// The buffer is kept between calls and replaced when the page size changes. A failed allocation
// leaves the stored sizes at 0 and returns null, so the next call tries again.
const uint32_t* blackPage(int32_t w, int32_t h) {
    if (!g_black || g_blackW != w || g_blackH != h) {
        std::free(g_black);
        g_black = (uint32_t*)std::calloc((size_t)w * (size_t)h, 4);
        g_blackW = g_black ? w : 0;
        g_blackH = g_black ? h : 0;
    }
    return g_black;
}

// Cuts a (page side, screen side) pair to the shown area as the main area is cut:
// the page side to U moving the screen side, then the screen side to U moving the
// page side. False when either becomes empty.
bool cutPair(Rect64* pageSide, Rect64* screenSide, const Rect64* U) {
    if (!U) return !RECTempty(*pageSide) && !RECTempty(*screenSide);
    // With page columns 0-790, screen columns 10-800 and U at 100-200, the first cut gives page
    // 100-200 and screen 110-210, the second page 100-190 and screen 110-200. The offset of 10
    // survives both.
    return RECTclipPair(screenSide, pageSide, *U) && RECTclipPair(pageSide, screenSide, *U);
}
}  // namespace

void DXGLreleasePresent() {
    std::free(g_black);
    g_black = nullptr;
    g_blackW = g_blackH = 0;
}

int32_t DXGLpresent(int32_t page, const Rectangle* rects, int32_t count) {
    if (NoDraw) return 0;
    if (page < 0 || page > 1) return 0;
    const int32_t pageIndex = kSurfacePage + page;
    if (!DXGLisSurf(kSurfacePrimary) || !DXGLisSurf(pageIndex)) return 0;
    const DXGLSurface* pg = SurfaceTable[pageIndex];
    const int64_t W = pg->width, H = pg->height;

    Rect64 u{};
    const Rect64* U = nullptr;
    // A count below 1 acts like null: U stays null and nothing is cut.
    if (rects && count >= 1) {
        u = RECTwiden(rects[0]);
        for (int32_t i = 1; i < count; i++) {
            const Rect64 r = RECTwiden(rects[i]);
            if (r.left < u.left) u.left = r.left;
            if (r.top < u.top) u.top = r.top;
            if (r.right > u.right) u.right = r.right;
            if (r.bottom > u.bottom) u.bottom = r.bottom;
        }
        U = &u;
    }
    const int64_t dx = ScreenShakeX, dy = ScreenShakeY;
    const int64_t px = dx > 0 ? dx : 0, py = dy > 0 ? dy : 0;
    // At W = 800, dx = 10 takes page columns 0-790 to screen 10-800, and dx = -10 takes 10-800 to
    // 0-790.
    const Rect64 mainSrc{dx < 0 ? -dx : 0, dy < 0 ? -dy : 0, W - px, H - py};
    // A shift as large as the page leaves no main area, but the bands below are still painted.
    if (!RECTempty(mainSrc)) {
        Rect64 src = mainSrc;
        Rect64 dst{px, py, px + (src.right - src.left), py + (src.bottom - src.top)};
        if (!cutPair(&src, &dst, U)) return 1;
        const DXGLSurface* from = pg;
        if (UseConversion) {
            // The page goes whole into the conversion surface; only the cut area is shown.
            if (!DXGLisSurf(kSurfaceConversion)) return 0;
            DXGLSurface* cv = SurfaceTable[kSurfaceConversion];
            // The smaller height and width keep the copy inside both surfaces, whose pitches may
            // differ.
            const int32_t rows = cv->height < pg->height ? cv->height : pg->height;
            const size_t bytes = (size_t)(cv->width < pg->width ? cv->width : pg->width) * 4;
            for (int32_t y = 0; y < rows; y++)
                std::memcpy(cv->pixels + (size_t)y * cv->pitch, pg->pixels + (size_t)y * pg->pitch, bytes);
            from = cv;
        }
        const Rectangle shown = RECTnarrow(src);
        PLTpresent((const uint32_t*)from->pixels, from->pitch, from->width, from->height, &shown, 1,
                   (int)(dst.left - src.left), (int)(dst.top - src.top));
    }
    if (dx == 0 && dy == 0) return 1;

    // The bands the shifted page leaves uncovered, kept inside the W x H screen area.
    const Rect64 screen{0, 0, W, H};
    const Rect64 vCols{dx > 0 ? 0 : W + dx, 0, dx > 0 ? dx : W, 0};
    const Rect64 hRows{0, dy > 0 ? 0 : H + dy, 0, dy > 0 ? dy : H};
    // A side band, a top or bottom band, and the corner where the two meet, which neither of them
    // covers.
    struct Band {
        bool used;
        Rect64 pageSide, screenSide;
    } bands[3] = {
        {dx != 0, {vCols.left, mainSrc.top, vCols.right, mainSrc.bottom},
         {vCols.left, py, vCols.right, py + (mainSrc.bottom - mainSrc.top)}},
        {dy != 0, {mainSrc.left, hRows.top, mainSrc.right, hRows.bottom},
         {px, hRows.top, px + (mainSrc.right - mainSrc.left), hRows.bottom}},
        {dx != 0 && dy != 0, {vCols.left, hRows.top, vCols.right, hRows.bottom},
         {vCols.left, hRows.top, vCols.right, hRows.bottom}},
    };
    const uint32_t* black = blackPage(pg->width, pg->height);
    if (!black) return 0;
    for (Band& b : bands) {
        if (!b.used) continue;
        if (U && !cutPair(&b.pageSide, &b.screenSide, U)) return 1;
        // A shift beyond the page size would otherwise carry a band past the screen edge.
        if (!RECTclipPair(nullptr, &b.screenSide, screen)) continue;
        const Rectangle fill = RECTnarrow(b.screenSide);
        PLTpresent(black, pg->width * 4, pg->width, pg->height, &fill, 1, 0, 0);
    }
    return 1;
}

int32_t FRMpresentRect(const Rectangle* rect) { return DXGLpresent(CurrentPage, rect, 1); }
