// PNG files come from archives and loose files: libpng reads only inside the image in
// memory, and the rows it writes stay inside the destination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "graphics/picdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int bits = 0, w = 0, h = 0;
    if (!PNGgetInfo(data, size, &bits, &w, &h)) return 0;
    if ((int64_t)w * h > (1 << 22)) return 0;  // keep runs quick
    uint8_t* rows = (uint8_t*)std::calloc((size_t)w * (size_t)h, 4);
    if (!rows) return 0;
    PNGdecode(rows, 4, w * 4, data, size);
    std::free(rows);
    return 0;
}
