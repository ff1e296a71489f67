// The page-table rebuild's scan over a compiled image of any bytes, and over the bytes
// taken as raw tokens: every page recorded lies inside the code on a token boundary.
#include "save/pagetable.h"
#include "script/scrcache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

static void check(uint32_t tokenCount) {
    for (int32_t p = 0; p < kPageCount; p++) {
        if (!PageTable.keys[p]) continue;
        if (PageTable.offsets[p] % 8 || PageTable.offsets[p] / 8 >= tokenCount) __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    PAGEresetTable();
    std::vector<VmToken> raw(size / 8);
    if (!raw.empty()) std::memcpy(raw.data(), data, raw.size() * 8);
    PAGEscanCode(raw.data(), (uint32_t)raw.size(), 1);
    check((uint32_t)raw.size());

    SCRreset();
    PAGEresetTable();
    const int32_t slot = SCRloadImage(-1, "f.gks", data, size);
    if (const ScriptSlot* s = SCRslot(slot)) {
        PAGEscanCode(s->code.data(), s->tokenCount, 2);
        check(s->tokenCount);
        for (int32_t p = 0; p < kPageCount; p++)
            if (PageTable.keys[p] && PAGEcodeOffset(slot, p, nullptr) < 0) __builtin_trap();
    }
    return 0;
}
