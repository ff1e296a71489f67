/*
 * Puts the platform layer on the headless backend before shutting it down, so that a test's own
 * backend is not called, then resets the lower layers' state.
 */
#include "base/appstate.h"
#include "base/frameclock.h"
#include "base/trace.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "files/random.h"
#include "freshstate.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

void FRESHresetLower() {
    PLTinit(HLbackend());
    PLTshutdown();
    HLreset();
    PLTsetGameFolder(nullptr);
    TRACEhook = nullptr;
    APPresetState();
    FCLKreset();
    FPKreset();
    MASKreset();
    RNDreset();
}
