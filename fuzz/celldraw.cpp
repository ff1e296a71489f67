// Cell records come from saves: any 248 bytes, with any extension record and clip,
// must draw inside the surfaces or not at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "base/checked.h"
#include "graphics/extprm.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "kernelinput.h"

// Draws one cell record copied raw from the input, first through FRMdrawCell, then by calling the
// blit kernels on rectangles built from the same record. The input also sizes the two small
// surfaces and gives the extension record, the clip and a byte of switches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 4 + sizeof(CellRec) + sizeof(ExtPrmRec) + sizeof(Rectangle) + 1;
    // Past this check every fixed-size copy below is covered, so none tests the length again.
    if (size < kHead) return 0;
    FZselectKernelsOnce();
    DXGLcreateSurf(1, 1 + data[0] % 40, 1 + data[1] % 30, kSurfHeap);
    DXGLcreateSurf(2, 1 + data[2] % 60, 1 + data[3] % 50, kSurfHeap);
    size_t at = 4;
    CellRec* c = CELLallocContext(4);
    std::memcpy(c, data + at, sizeof(CellRec));
    at += sizeof(CellRec);
    c->srcSurface = c->srcSurface & 3;  // mostly existing surfaces
    EXTprmReset();
    const uint32_t h = EXTprmAlloc(4);
    // Handles count from one, so handle 1 is ExtPrmPool[0].
    std::memcpy(&ExtPrmPool[h - 1], data + at, sizeof(ExtPrmRec));
    at += sizeof(ExtPrmRec);
    Rectangle clip;
    std::memcpy(&clip, data + at, sizeof clip);
    at += sizeof clip;
    const uint8_t mode = data[at++];
    CELLresetClips();
    CELLsetClip(-1, &clip);
    FRMdrawCell(2, 4, (mode & 1) ? &clip : nullptr);
    // The kernels directly, with the cell's rectangles as given.
    const Rectangle s{c->srcX, c->srcY, WRAPadd(c->srcX, c->srcW & 0xFFFF), WRAPadd(c->srcY, c->srcH & 0xFFFF)};
    // posX may lie near the top of the int range, where a plain signed sum with up to 65535 would
    // overflow.
    const Rectangle d{c->posX, c->posY, WRAPadd(c->posX, c->originX & 0xFFFF), WRAPadd(c->posY, c->originY & 0xFFFF)};
    const int32_t zero[4] = {};
    BLTcurDraw = c;
    BLTdraw(2, &d, (mode & 2) ? &clip : nullptr, zero, 1, &s, nullptr, zero, 0, 0, 0, nullptr, zero, 0, c->colourKey);
    // With bit 2 of mode set, surface 2 is both source and target, so reads and writes can
    // overlap.
    BLTdrawScaled(2, &d, &clip, zero, (mode & 4) ? 2 : 1, &s, nullptr, zero, 0, 0, 0, nullptr, c->work, 0,
                  c->colourKey);
    BLTcurDraw = nullptr;
    DXGLblt(1, &s, 2, &d, c->colourKey);
    DXGLfillRect(2, &clip, c->toneColour);
    return 0;
}
