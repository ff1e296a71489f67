// Arbitrary images run as the start script through the scheduler for a few ticks:
// jumps, calls, blocks, waits, registers, cell tasks and the surface, cell and display
// commands on data nobody checked.
#include "app/appstate.h"
#include "graphics/cell.h"
#include "graphics/celltask.h"
#include "graphics/surface.h"
#include "script/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "scripts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SCRreset();
    CELLfreeAll();
    DXGLfreeAll();
    VARreset();
    VMresetStack();
    VMresetInterp();
    CELLresetTasks();
    AppState.drawing = 1;
    VmTickBudget = 20000;  // loops that never wait end their tick quickly
    if (!SCRloadImage(-1, "_system.gks", data, size)) return 0;
    VMstartup();
    if (VMstartScript("_system.gks")) runTicks(4);
    VMshutdown();
    CELLfreeAll();
    DXGLfreeAll();
    return 0;
}
