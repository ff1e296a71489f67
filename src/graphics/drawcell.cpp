/*
 * Turns a cell record into one call of a blit kernel. FRMprepareCell works out rectangles, clip,
 * channel weights and a kernel index, and returns false when there is nothing to draw;
 * drawPrepared then picks the kernel from that index or from the cell's extMode and calls it. In
 * the index, 1 stands for a colour key, 2 for blending, 4 for weights or tone and 8 for scaling.
 * LastDrawRect and BLTcurDraw are set before the kernel runs.
 */
#include "graphics/drawcell.h"
#include "base/checked.h"
#include "graphics/extprm.h"
#include "graphics/blt.h"
#include "graphics/cell.h"

Rectangle LastDrawRect;

static inline bool isExactlyOne(float v) {
    uint32_t b;
    __builtin_memcpy(&b, &v, 4);
    return b == 0x3F800000u;
}

// One axis of a scaled cell. T(v) truncates toward zero and saturates as the x86
// conversion does for infinite or NaN products.
static void scaledAxis(int32_t srcPos, int32_t srcLen, int32_t origin, int32_t pos, float s, int32_t* srcLo,
                       int32_t* srcHi, int32_t* dstLo, int32_t* dstHi) {
    // A negative scale mirrors by walking the source backwards. With srcPos 0, srcLen 10, origin
    // 3, pos 100 and s -2, the source runs from 9 down to an exclusive -1 and the destination from
    // 85 to 105. With s 2 it is 0 to 10 onto 94 to 114.
    const double sd = s;
    if (s < 0) {
        *srcLo = WRAPsub(WRAPadd(srcPos, srcLen), 1);
        *srcHi = WRAPsub(*srcLo, srcLen);
        *dstLo = WRAPsub(WRAPadd(F2Itrunc((double)WRAPsub(srcLen, origin) * sd), pos), 1);
        *dstHi = WRAPsub(*dstLo, F2Itrunc((double)srcLen * sd));
    } else {
        *srcLo = srcPos;
        *srcHi = WRAPadd(srcPos, srcLen);
        *dstLo = WRAPsub(pos, F2Itrunc((double)origin * sd));
        *dstHi = WRAPadd(*dstLo, F2Itrunc((double)srcLen * sd));
    }
}

bool FRMprepareCell(int32_t dstSurface, int32_t cell, const Rectangle* clip, CellDrawArgs* a) {
    const CellRec* c = CELLget(cell);
    if (!c || c->shown == 0 || c->opacity == 0) return false;
    // The clip starts from the destination's size: a missing destination is skipped.
    const DXGLSurface* ds = DXGLsurf(dstSurface);
    if (!ds) return false;
    for (int i = 0; i < 4; i++) {
        a->srcWeights[i] = i < 3 ? 255 : 0;
        a->dstWeights[i] = 0;
        a->toneAdd[i] = 0;
    }
    a->kernelIndex = 0;

    // The caller's clip or the surface size is the starting point; the cell's own clip can only
    // shrink it.
    a->clip = clip ? *clip : Rectangle{0, 0, ds->width, ds->height};
    const Rectangle& ct = CELLclipOf(c);
    if (ct.left > a->clip.left) a->clip.left = ct.left;
    if (ct.top > a->clip.top) a->clip.top = ct.top;
    if (ct.right < a->clip.right) a->clip.right = ct.right;
    if (ct.bottom < a->clip.bottom) a->clip.bottom = ct.bottom;

    const DXGLSurface* ss = DXGLsurf(c->srcSurface);
    a->haveSrcBounds = ss != nullptr;
    a->srcBounds = ss ? Rectangle{0, 0, ss->width, ss->height} : Rectangle{0, 0, 0, 0};

    // One scaled axis sends both through scaledAxis; for the axis at 1 this gives the same edges
    // as the plain branch.
    const bool scaled = !(isExactlyOne(c->scaleX) && isExactlyOne(c->scaleY));
    if (!scaled) {
        a->src = Rectangle{c->srcX, c->srcY, WRAPadd(c->srcX, c->srcW), WRAPadd(c->srcY, c->srcH)};
        a->dst.left = WRAPsub(c->posX, c->originX);
        a->dst.top = WRAPsub(c->posY, c->originY);
        a->dst.right = WRAPadd(a->dst.left, c->srcW);
        a->dst.bottom = WRAPadd(a->dst.top, c->srcH);
    } else {
        a->kernelIndex = 8;
        scaledAxis(c->srcX, c->srcW, c->originX, c->posX, c->scaleX, &a->src.left, &a->src.right, &a->dst.left,
                   &a->dst.right);
        scaledAxis(c->srcY, c->srcH, c->originY, c->posY, c->scaleY, &a->src.top, &a->src.bottom, &a->dst.top,
                   &a->dst.bottom);
    }

    const int32_t o = c->opacity;
    auto setWeights = [a](int32_t sw, int32_t dw) {
        for (int i = 0; i < 4; i++) {
            a->srcWeights[i] = sw;
            a->dstWeights[i] = dw;
        }
        a->kernelIndex |= 2 | 4;
    };
    // Mode 1 mixes: opacity 128 gives weights 128 and 127, while 255 or more on an unscaled cell
    // keeps the plain copy. Modes 2 and 3 keep the destination at full weight and add or, through
    // the negative weight, subtract the source.
    switch (c->blendMode) {
        case 1:
            if (o < 255) setWeights(o, WRAPsub(255, o));
            else if (scaled) setWeights(255, 0);
            break;
        case 2:
            if (o <= 0) return false;
            setWeights(o, 255);
            break;
        case 3:
            if (o <= 0) return false;
            setWeights(WRAPneg(o), 255);
            break;
        default: break;
    }

    const int32_t t = c->tone;
    // Comes after blending so that tone multiplies the weights chosen there: opacity 128 with tone
    // 128 gives 128 * 128 / 255 = 64. The rest, 127, goes to the tone colour, so a colour byte of
    // 200 adds 200 * 127 / 255 = 99. Index 0 takes the lowest byte of toneColour.
    if (t != 255) {
        // The weights take the low 32 bits of the product and the addend is unsigned,
        // as the original's arithmetic did, without its signed overflow.
        for (int i = 0; i < 3; i++) a->srcWeights[i] = (int32_t)((int64_t)a->srcWeights[i] * t) / 255;
        a->kernelIndex |= 4;
        const uint32_t rest = 255u - (uint32_t)t;
        for (int i = 0; i < 3; i++) a->toneAdd[i] = (int32_t)((((c->toneColour >> (8 * i)) & 0xFFu) * rest) / 255u);
        a->toneAdd[3] = 0;
    }
    if (c->colourKey != 0xFFFFFFu) a->kernelIndex |= 1;
    return true;
}

// Hooks around a kernel's use of the source surface. An unset enter skips both; one that returns 0
// or more needs leave set as well, since drawPrepared calls it unchecked.
DrawSourceLock DRAWsourceLock;

static void drawPrepared(int32_t dstSurface, int32_t cell, const CellDrawArgs& a);

void FRMdrawCell(int32_t dstSurface, int32_t cell, const Rectangle* clip) {
    CellDrawArgs a;
    if (FRMprepareCell(dstSurface, cell, clip, &a)) drawPrepared(dstSurface, cell, a);
}

void FRMdrawCellInBounds(int32_t dstSurface, int32_t cell) {
    CellDrawArgs a;
    if (!FRMprepareCell(dstSurface, cell, nullptr, &a)) return;
    const DXGLSurface* ds = DXGLsurf(dstSurface);
    // Replaces the prepared clip, so the cell's own clip is dropped and just the surface edges
    // limit the drawing. ds exists here because FRMprepareCell returned true.
    a.clip = Rectangle{0, 0, ds->width, ds->height};
    drawPrepared(dstSurface, cell, a);
}

static void drawPrepared(int32_t dstSurface, int32_t cell, const CellDrawArgs& a) {
    CellRec* c = CellTable[cell];
    LastDrawRect = a.dst;
    BLTcurDraw = c;
    const int32_t movie = DRAWsourceLock.enter ? DRAWsourceLock.enter(c->srcSurface) : -1;
    const Rectangle* bounds = a.haveSrcBounds ? &a.srcBounds : nullptr;
    if (c->extMode != 0) {
        // A handle of 0 (the pool was full) or one past the pool reads a zero record; a
        // mode past the table draws with BLTdraw.
        const ExtPrmRec& r = EXTprmRead(c->extHandle);
        // extMode 1 selects the kernel at kKernelExtBase, and the prepared kernelIndex plays no
        // part. The sum is 64-bit so that an extreme mode cannot wrap round into the table.
        const int64_t slot = (int64_t)kKernelExtBase + (int64_t)c->extMode - 1;
        const BLTkernel k = BLTkernelAt(slot >= 0 && slot < kKernelSlots ? (int32_t)slot : -1);
        k(dstSurface, &a.dst, &a.clip, a.dstWeights, c->srcSurface, &a.src, bounds, a.srcWeights, r.slot[0], 0, 0,
          &r.slot[1], a.toneAdd, 0, c->colourKey);
    } else {
        BLTkernelAt(a.kernelIndex)(dstSurface, &a.dst, &a.clip, a.dstWeights, c->srcSurface, &a.src, bounds,
                                   a.srcWeights, 0, 0, 0, nullptr, a.toneAdd, 0, c->colourKey);
    }
    // Released only after the kernel has returned, as it reads the source until then.
    if (movie >= 0) DRAWsourceLock.leave(movie);
    BLTcurDraw = nullptr;
}
