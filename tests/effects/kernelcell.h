// A fixture for the row and warp kernels: a patterned source picture (surface 1), two
// destinations of the same size filled alike (2 for the kernel, 4 for its peer) and
// cell 3 drawing the source through an extended mode. same() tells whether the two
// destinations hold the same pixels. kcExtPrm serves the other kernel tests too.
#pragma once
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include "cmdcall.h"
#include "effects/efftable.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"

constexpr uint32_t kKcBack = 0x20304050u;
// Every source pixel differs, alpha included: (x, y) gives x in blue, y in green.
inline uint32_t kcSrc(int x, int y) { return 0x80000000u | (uint32_t)(x * 7 % 256) << 16 | (uint32_t)y << 8 | (uint32_t)x; }
// The cell's extended-mode parameters from slot first on, one CExtPrm each.
inline void kcExtPrm(int32_t cell, int32_t first, std::initializer_list<int32_t> v) {
    for (int32_t x : v) CALLcmd("CExtPrm", {cell, first++, x, 0});
}

class KernelCell : public ::testing::Test {
protected:
    CellRec* c = nullptr;
    int32_t sw = 0, sh = 0;
    void make(int32_t mode, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH) {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
        EXTprmReset();
        sw = srcW;
        sh = srcH;
        ASSERT_EQ(DXGLcreateSurf(1, srcW, srcH, 0), 1);
        for (int y = 0; y < srcH; y++)
            for (int x = 0; x < srcW; x++) px(1, x, y) = kcSrc(x, y);
        for (int32_t s : {2, 4}) {
            ASSERT_EQ(DXGLcreateSurf(s, dstW, dstH, 0), 1);
            DXGLfillRect(s, nullptr, kKcBack);
        }
        c = CELLallocContext(3);
        c->shown = 1;
        c->srcSurface = 1;
        c->srcW = srcW;
        c->srcH = srcH;
        CALLcmd("CExtDraw", {3, mode});
    }
    void TearDown() override {
        DXGLfreeAll();
        CELLfreeAll();
        TBLreset();
        EXTprmReset();
    }
    static uint32_t& px(int32_t n, int x, int y) { return *DXGLpixel(DXGLsurf(n), x, y); }
    static void params(int32_t first, std::initializer_list<int32_t> v) { kcExtPrm(3, first, v); }
    void draw(int32_t dst = 2, const Rectangle* clip = nullptr) { FRMdrawCell(dst, 3, clip); }
    // The cell drawn into surface 4 by the ordinary kernel (mode 4), its mode restored.
    void drawPeer(const Rectangle* clip = nullptr) {
        const int32_t mode = c->extMode;
        c->extMode = 4 + 1;
        FRMdrawCell(4, 3, clip);
        c->extMode = mode;
    }
    static void refill() {
        DXGLfillRect(2, nullptr, kKcBack);
        DXGLfillRect(4, nullptr, kKcBack);
    }
    // Both destinations refilled, the cell drawn by its kernel and by the peer, then same().
    std::string drawnLikePeer(const Rectangle* clip) {
        refill();
        draw(2, clip);
        drawPeer(clip);
        return same();
    }
    // "" when surfaces 2 and 4 are equal, else the first pixel that differs.
    static std::string same() {
        const DXGLSurface* a = DXGLsurf(2);
        for (int y = 0; y < a->height; y++)
            for (int x = 0; x < a->width; x++)
                if (px(2, x, y) != px(4, x, y))
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(px(2, x, y)) +
                           " != " + std::to_string(px(4, x, y));
        return "";
    }
};
