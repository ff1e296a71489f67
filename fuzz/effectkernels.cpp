// The effect kernels (rotation, lines and masks included) and the mesh generators over slot
// bytes of any kind and any parameters: the first 64 bytes are sixteen numbers, the
// rest lies in slot 0 as a table left by another kind (a grid header, placement
// records, palette entries, polyline points).
// Nothing may be read or written outside the block or the surfaces.
#include <cstdint>
#include <cstring>
#include "effects/colfilter.h"
#include "effects/efftable.h"
#include "effects/line.h"
#include "effects/maskrange.h"
#include "effects/mesh.h"
#include "effects/mosaic.h"
#include "effects/multidraw.h"
#include "effects/palmap.h"
#include "effects/rotate.h"
#include "files/random.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "kernelinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kArgs = 16;
    int32_t v[kArgs];
    if (!FZkernelInput(data, size, v)) return 0;
    RNDstate = (uint32_t)v[15];

    // Grids: whatever the header says, only a block of exactly its size is used.
    TBLgridSetPoint(0, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    TBLgridAuto(0, v[7] & 1 ? 128 : v[7] & 0x1F, v + 3);

    DXGLcreateSurf(1, 1 + (uint8_t)v[0] % 40, 1 + (uint8_t)v[1] % 30, kSurfHeap);
    DXGLcreateSurf(2, 1 + (uint8_t)v[2] % 60, 1 + (uint8_t)v[3] % 50, kSurfHeap);
    CellRec c{};
    CELLsetDefaults(&c);
    c.srcSurface = 1;
    c.posX = (int8_t)v[4];
    c.posY = (int8_t)v[5];
    c.srcX = (int8_t)v[6];
    c.srcY = (int8_t)v[7];
    c.srcW = (uint8_t)v[8] % 64;
    c.srcH = (uint8_t)v[9] % 64;
    c.originX = v[10] % 100;
    c.blendMode = v[11] & 3;
    c.opacity = (uint8_t)v[12];
    const Rectangle src{c.srcX, c.srcY, c.srcX + c.srcW, c.srcY + c.srcH};
    const Rectangle dst{c.posX, c.posY, c.posX + c.srcW, c.posY + c.srcH};
    const Rectangle clip{(int8_t)v[13], (int8_t)(v[13] >> 8), 60 - (int8_t)(v[13] >> 16), 50 - (int8_t)(v[13] >> 24)};
    const Rectangle bounds{0, 0, SurfaceTable[1]->width, SurfaceTable[1]->height};
    const int32_t sw[4] = {v[11], v[12], v[13], v[14]}, dw[4] = {v[14], v[13], v[12], v[11]};
    int32_t prm[18];
    for (int i = 0; i < 18; i++) prm[i] = v[(i + 1) % kArgs];
    prm[0] = 0;  // the slot holding the fuzzed table
    BLTcurDraw = &c;
    BLTpalette(2, &dst, &clip, dw, 1, &src, &bounds, sw, 0, 0, 0, prm, dw, 0, (uint32_t)v[14]);
    BLTmultiDraw(2, &dst, &clip, dw, 1, &src, &bounds, sw, 0, 0, 0, prm, dw, 0, (uint32_t)v[14]);
    BLTnumber(2, &dst, &clip, dw, 1, &src, &bounds, sw, 0, 0, 0, v, dw, 0, (uint32_t)v[14]);
    // Mosaic tiles of a sensible size with any offsets and window places.
    prm[2] = 1 + (uint8_t)v[2] % 16;
    prm[3] = 1 + (uint8_t)v[3] % 16;
    prm[8] %= 16;  // windows that fit a run: the read bounds are tested elsewhere
    prm[9] %= 16;
    prm[10] = 1 + (uint8_t)v[10] % 8;
    prm[11] = 1 + (uint8_t)v[11] % 8;
    BLTmosaic(2, &dst, &clip, dw, v[0] & 1 ? 1 : 2, &src, &bounds, sw, v[0] & 2 ? 2 : 1, 0, 0, prm, dw, 0,
              (uint32_t)v[14]);
    // Rotation, lines and polylines: any angle, pivot, rectangle, points, width and
    // extensions, the points of a polyline read from the fuzzed table in slot 0.
    {
        const Rectangle rd{v[0] % 300, v[1] % 300, v[2] % 300, v[3] % 300}, rs{v[4] % 50, v[5] % 50, v[6] % 50, v[7] % 50};
        BLTrotate(2, &rd, v[8] & 1 ? &clip : nullptr, dw, v[8] & 2 ? 1 : 2, &rs, &bounds, sw, 0, 0, 0, v + 9, dw, 0,
                  (uint32_t)v[14]);
        int32_t line[8];
        for (int i = 0; i < 8; i++) line[i] = v[(i + 5) % kArgs];
        if (v[15] & 1) line[5] %= 64;  // widths that draw as well as hostile ones
        BLTline(2, nullptr, v[8] & 4 ? &clip : nullptr, dw, 0, nullptr, nullptr, sw, 0, 0, 0, line, dw, 0, 0);
        line[0] = 0;
        line[5] %= 16;
        BLTpolyline(2, nullptr, &clip, dw, 0, nullptr, nullptr, sw, 0, 0, 0, line, dw, 0, 0);
        // The mask kernels of modes 34 and 35, masks of either surface, any origin.
        const int32_t mask = v[9] & 1 ? 1 : 2, mp[7] = {v[10], v[11], v[12], v[13], v[14], v[15], v[0]};
        BLTmaskRange(2, &dst, &clip, dw, 1, &src, v[9] & 2 ? &bounds : nullptr, sw, mask, 0, 0, mp, dw, 0,
                     (uint32_t)v[14]);
        BLTmaskAlphaAt(2, &dst, &clip, dw, v[9] & 4 ? 1 : 2, &src, nullptr, sw, mask, 0, 0, mp, dw, 0,
                       (uint32_t)v[14]);
    }
    BLTcurDraw = nullptr;
    CFLTapplyCurves(2, v[1] & 1 ? 2 : 1, v[2], v[3] & 1, v + 4);
    TBLfree(0);
    return 0;
}
