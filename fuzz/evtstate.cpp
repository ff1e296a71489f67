// The event queue and the map screen's element list as a save brings them back (bytes
// of any kind), then EvtCtrl statements over them with arguments from the input: the
// scheduler, the map screen's build, ticks and hover read nothing outside their tables.
#include <cstdint>
#include <cstring>
#include "calendar/event.h"
#include "cmdcall.h"
#include "graphics/extprm.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "script/vars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kRecords = sizeof(EventQueueRec) + sizeof(MapUiListRec);
    if (size < kRecords) return 0;
    VARreset();
    EVTreset();
    CELLfreeAll();
    EXTprmReset();
    static const bool pins = [] {
        DXGLfreeAll();
        DXGLcreateSurf(500, 64, 16, 0);
        CellFrame frames[9] = {};
        for (int32_t f = 0; f < 8; f++) frames[f] = CellFrame{8 * f, 0, 8, 16, 4, 16};
        return DXGLsetCellTable(500, frames, 1) == 1;
    }();
    (void)pins;
    std::memcpy(&EventQueue, data, sizeof EventQueue);
    std::memcpy(&MapUiList, data + sizeof EventQueue, sizeof MapUiList);
    RNDstate = 0x9E3779B9u;
    // Each statement: op byte, then seven arguments. Op 0 (which reads plan files) is
    // left out; names come from whatever the registers hold.
    constexpr size_t kStatement = 1 + 7 * 4;
    for (size_t at = kRecords; at + kStatement <= size; at += kStatement) {
        static constexpr int32_t kOps[] = {1,    2,    3,    4,    0x10, 0x11, 0x12, 0x13, 0x15, 0x16, 0x17,
                                           0x18, 0x19, 0x1C, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                                           0x27, 0x30, 0x31, 0x32, 0x33, 0xF0, 0xF1, 0xF2, 0xF8};
        const int32_t op = kOps[data[at] % (sizeof kOps / sizeof kOps[0])];
        int32_t a[7];
        std::memcpy(a, data + at + 1, sizeof a);
        if (op == 0x20) a[1] = 0;  // no clock reseed: runs repeat
        CALLcmd("EvtCtrl", {op, a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    }
    CELLfreeAll();
    return 0;
}
