#include "freshstate.h"
#include "app/entry.h"
#include "base/trace.h"
#include "graphics/device.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "vm/interp.h"

void FRESHresetAll() {
    // The last test's backend may have been an object of its own, gone with it: the
    // platform layer moves onto the headless backend first, so that the shut-down calls
    // nothing of the old one.
    PLTinit(HLbackend());
    PLTshutdown();
    HLreset();
    PLTsetGameFolder(nullptr);
    APPhooks = APPhooksRec{};
    // What tests set to model a display or to hold the machine's ways against each
    // other, before the engine's own reset.
    DXGLresetOfferedModes();
    VmTickBudget = kVmTickBudget;
    VmInline = kVmInline;
    TRACEhook = nullptr;
    APPresetAll();
}
