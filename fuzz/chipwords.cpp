// Particle slots whose words a script or a save wrote (bytes of any kind), then
// ChipPrm, ChipAlloc, ChipDel, ChipMode and update cycles with arguments from the input:
// the cycle, the kinds, the cell search and the projection stay inside their tables.
#include <cstdint>
#include <cstring>
#include "cmdcall.h"
#include "effects/chip.h"
#include "graphics/extprm.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "graphics/view.h"
#include "script/vars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t kSlots = 3;
    constexpr size_t kWords = sizeof(ChipSlot) * kSlots;
    if (size < kWords) return 0;
    VARreset();
    CHIPreset();
    CELLfreeAll();
    EXTprmReset();
    VIEWreset();
    static const bool sprite = [] {
        DXGLfreeAll();
        return DXGLcreateSurf(20, 4, 4, kSurfHeap) == 1;
    }();
    (void)sprite;
    RNDstate = 0x2545F491u;
    // Slot 1 an emitter of each preset in turn, then every word as the input has it.
    for (int32_t i = 1; i <= kSlots; i++) {
        CALLcmd("ChipAlloc", {-1, i - 1, 0, 1, 64, 20, 65536});
        std::memcpy(&ChipTable[i], data + sizeof(ChipSlot) * (size_t)(i - 1), sizeof(ChipSlot));
    }
    // Each statement: op byte, then four arguments.
    constexpr size_t kStatement = 1 + 4 * 4;
    int32_t cycles = 0;
    for (size_t at = kWords; at + kStatement <= size; at += kStatement) {
        int32_t a[4];
        std::memcpy(a, data + at + 1, sizeof a);
        switch (data[at] % 6) {
            case 0: CALLcmd("ChipPrm", {a[0] & 7, a[1], a[2], a[3]}); break;
            case 1: CALLcmd("ChipPrm", {a[0], a[1], a[2], a[3]}); break;
            case 2: CALLcmd("ChipAlloc", {a[0] & 255, a[1] & 3, a[2], a[3], a[2] + (a[3] & 255), 20, a[1]}); break;
            case 3: CALLcmd("ChipDel", {a[0] & 7}); break;
            case 4: CALLcmd("ChipMode", {a[0] & 1}); break;
            default:
                if (cycles++ < 8) CALLcmd("ChipUpdate", {a[0] & 3});
                break;
        }
    }
    CHIPupdateAll();
    return 0;
}
