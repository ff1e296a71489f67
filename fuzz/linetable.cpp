// The number-table text parser: any bytes end the parse, and the rows it reports are
// all inside the block it returns; the same bytes loaded as a file fill the slot alike.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "effects/efftable.h"
#include "effects/linetable.h"
#include "gamefolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back(0);
    uint32_t rows = 0;
    int32_t* w = TBLparseLines(text.data(), &rows);
    // Every value takes at least one byte of text.
    if (rows > size || (rows && !w)) std::abort();
    volatile uint32_t sink = 0;
    for (size_t i = 0; i < (size_t)rows * 8; i++) sink = sink + (uint32_t)w[i];
    std::free(w);
    FZputFile("Dat", "fuzz.txt", data, size);
    int32_t loaded = -1;
    TBLloadLines(0, "fuzz", &loaded);
    const size_t until = strnlen(text.data(), size);
    if (until > 0 && (loaded < 0 || TBLsize(0) != (uint32_t)loaded * 32u)) std::abort();
    return 0;
}
