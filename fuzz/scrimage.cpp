// The compiled-image loader on arbitrary bytes: header, pool, labels, blocks, tokens.
// An accepted image is also looked up and run as straight-line code.
#include "script/scrcache.h"
#include "script/vmstack.h"
#include "scripts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SCRreset();
    int32_t slot = SCRloadImage(-1, "fuzz", data, size);
    if (!slot) return 0;
    ScriptSlot* s = SCRslot(slot);
    SCRlabelOffset(slot, nullptr);
    for (const LabelEntry& e : s->labels)
        if (e.name != kNone) SCRlabelOffset(slot, s->pool.data() + e.name);
    // Only the expression commands and the pending default run here; flow is not followed.
    runStraight(slot);
    VmStackDepth = 0;
    return 0;
}
