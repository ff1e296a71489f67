#include "freshstate.h"
#include "app/entry.h"
#include "base/trace.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

void FRESHresetAll() {
    PLTshutdown();
    HLreset();
    PLTsetGameFolder(nullptr);
    APPhooks = APPhooksRec{};
    TRACEhook = nullptr;
    APPresetAll();
}
