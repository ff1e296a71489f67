// The wave, raster-table, mesh-warp, displacement and blur kernels over any parameters and
// table bytes: the first 96 bytes are 24 numbers (surface sizes, rectangles, draw state,
// parameters), the rest lies in table slot 0 as raster records, a mesh grid or
// displacement records alike. Nothing may be read or written outside the block or the
// surfaces, and every call must end.
#include <cstdint>
#include <cstring>
#include "effects/blur.h"
#include "effects/displace.h"
#include "effects/efftable.h"
#include "effects/meshwarp.h"
#include "effects/rasterdraw.h"
#include "effects/wave.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "kernelinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kArgs = 24;
    int32_t v[kArgs];
    if (!FZkernelInput(data, size, v)) return 0;

    DXGLcreateSurf(1, 1 + (uint8_t)v[0] % 48, 1 + (uint8_t)v[1] % 40, kSurfHeap);
    DXGLcreateSurf(2, 1 + (uint8_t)v[2] % 64, 1 + (uint8_t)v[3] % 48, kSurfHeap);
    DXGLcreateSurf(3, 1 + (uint8_t)(v[0] >> 8) % 48, 1 + (uint8_t)(v[1] >> 8) % 40, kSurfHeap);  // the map
    CellRec c{};
    CELLsetDefaults(&c);
    c.srcSurface = 1;
    c.srcX = (int8_t)v[4];
    c.srcY = (int8_t)v[5];
    c.srcW = (int8_t)v[6];  // negative: a mirrored cell
    c.srcH = (int8_t)v[7];
    c.drawFlags = v[8] & 2 ? 0x10003 : 0x10001;
    c.blendMode = (v[8] >> 2) & 7;
    c.opacity = (uint8_t)(v[8] >> 8);
    c.tone = (uint8_t)(v[8] >> 16);
    const Rectangle src{c.srcX, c.srcY, c.srcX + c.srcW, c.srcY + c.srcH};
    const Rectangle dst{(int8_t)v[9], (int8_t)(v[9] >> 8), 0, 0};
    const Rectangle clip{(int8_t)v[10], (int8_t)(v[10] >> 8), 70 - (int8_t)(v[10] >> 16), 50 - (int8_t)(v[10] >> 24)};
    const Rectangle bounds{0, 0, SurfaceTable[1]->width, SurfaceTable[1]->height};
    const int32_t add[4] = {v[11], v[11] >> 8, v[11] >> 16, v[11] >> 24};
    const uint32_t key = v[12] & 1 ? 0xFFFFFFu : (uint32_t)v[12];
    int32_t prm[18];
    for (int i = 0; i < 18; i++) prm[i] = v[6 + i];
    prm[0] = 0;  // every table kernel reads the fuzzed slot
    const int32_t dstN = v[13] & 1 ? 1 : 2;  // sometimes the source draws onto itself
    BLTcurDraw = &c;
    BLTwave(dstN, &dst, &clip, nullptr, 1, &src, v[13] & 2 ? nullptr : &bounds, nullptr, 0, 0, 0, prm, add, 0, key);
    BLTrasterTable(dstN, &dst, &clip, nullptr, 1, &src, v[13] & 4 ? nullptr : &bounds, nullptr, 0, 0, 0, prm, add, 0,
                   key);
    BLTdisplace(dstN, &dst, &clip, nullptr, 1, &src, nullptr, nullptr, v[13] & 8 ? 1 : 3, 0, 0, prm, add, 0, key);
    // Grid windows that often fit: small node offsets and cell counts.
    int32_t mesh[18];
    std::memcpy(mesh, prm, sizeof mesh);
    mesh[1] = (int8_t)v[14] % 4;
    mesh[2] = (int8_t)(v[14] >> 8) % 4;
    mesh[3] = (uint8_t)(v[14] >> 16) % 6;
    mesh[4] = (uint8_t)(v[14] >> 24) % 6;
    BLTmeshWarp(dstN, &dst, &clip, nullptr, 1, &src, nullptr, nullptr, 0, 0, 0, v[15] & 1 ? mesh : prm, add, 0, key);
    BLTblur(dstN, &dst, &clip, nullptr, 1, &src, &bounds, nullptr, 0, 0, 0, prm, add, 0, key);
    BLTcurDraw = nullptr;
    BLTmeshWarp(2, &dst, nullptr, nullptr, 1, &src, nullptr, nullptr, 0, 0, 0, mesh, add, 0, key);
    TBLfree(0);
    return 0;
}
