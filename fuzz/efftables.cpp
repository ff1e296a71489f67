// Every reader of the effect-table slots meets bytes of any kind: the first bytes of the
// input pick the commands' numbers, the rest lies in the slot as a table left by another
// kind. Nothing may be read or written outside the block.
#include <cstdint>
#include <cstring>
#include "effects/axismap.h"
#include "effects/efftable.h"
#include "effects/linetable.h"
#include "effects/palette.h"
#include "effects/raster.h"
#include "files/random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kArgs = 8;
    if (size < 4 * kArgs) return 0;
    int32_t v[kArgs];
    std::memcpy(v, data, sizeof v);
    const size_t bytes = size - sizeof v;
    uint8_t* block = TBLalloc(0, (int64_t)bytes);
    if (!block) return 0;
    std::memcpy(block, data + sizeof v, bytes);
    RNDstate = (uint32_t)v[7];
    // Small numbers for the counts that drive loops, any value elsewhere.
    const int32_t small = v[3] % 64;
    TBLfillAxisTable(0, 256 + (int32_t)((uint32_t)v[0] % 52), v[1], v[2], small, v[4]);
    TBLrasterAuto(0, v[0], v[1] % 4096, v[2] % 4096, v[3], v[4], v[5], v[6], small);
    TBLrasterAuto(0, 49 << 8, v[1], v[2], v[3], v[4], v[5], v[6], small);
    TBLpalSetEntry(0, v[1], (uint32_t)v[2], v[3], v[4]);
    TBLpalSetMasked(0, (uint32_t)v[1], (uint32_t)v[2], (uint32_t)v[3], (uint32_t)v[4], v[5], v[6]);
    AxisMapView map;
    if (TBLaxisMap(0, &map)) {
        volatile uint32_t sink = 0;
        for (int32_t i = 0; i < map.countB; i++) sink = sink + map.tableB[i];
        if (map.w * map.h > 0) sink = sink + map.map[map.w * map.h - 1];
    }
    TBLfree(0);
    return 0;
}
