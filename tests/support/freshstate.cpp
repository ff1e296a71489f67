#include "freshstate.h"
#include "app/entry.h"
#include "base/trace.h"
#include "graphics/device.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

void FRESHresetAll() {
    // The last test's backend may have been an object of its own, gone with it: the
    // platform layer moves onto the headless backend first, so that the shut-down calls
    // nothing of the old one.
    PLTinit(HLbackend());
    PLTshutdown();
    HLreset();
    PLTsetGameFolder(nullptr);
    APPhooks = APPhooksRec{};
    DXGLresetOfferedModes();
    TRACEhook = nullptr;
    APPresetAll();
}
