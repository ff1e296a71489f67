// The data-table text reader: the input's first line is the field format, the rest the
// text. Any bytes end the parse with records that lie inside the block it returns, and
// the same bytes loaded as a file give a table whose elements all lie inside its slot.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "calendar/freedb.h"
#include "effects/efftable.h"
#include "gamefolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    const size_t formatBytes = nl ? (size_t)(nl - data) : size;
    const std::string format(data, data + formatBytes);
    std::vector<char> text(data + formatBytes, data + size);
    text.push_back(0);

    static FdbFormat fmt;
    FDBparseFormat(format.c_str(), &fmt);
    uint32_t records = 0;
    bool failed = false;
    int32_t* w = FDBparseRecords(text.data(), fmt, &records, &failed);
    // Every record takes at least one byte of text.
    if (records > text.size() || (records && !w) || (failed && (w || records))) std::abort();
    volatile uint32_t sink = 0;
    for (size_t i = 0; i < (size_t)records * fmt.words; i++) sink = sink + (uint32_t)w[i];
    std::free(w);

    FZputFile("Dat", "fuzz.txt", data + formatBytes, size - formatBytes);
    int32_t dims[2] = {size ? (int32_t)(data[0] % 4) : 1, 0};
    if (FDBloadText(0, "fuzz", 1, format.c_str(), 2, dims)) {
        FdbView v;
        if (!FDBview(0, &v) || v.elementCount != (uint64_t)dims[0] * (uint64_t)dims[1]) std::abort();
        const int32_t last[2] = {dims[0] - 1, dims[1] - 1};
        if (v.elementCount && !FDBelement(0, last, 2)) std::abort();
    }
    return 0;
}
