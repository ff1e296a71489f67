// BMP files come from archives and loose files: any bytes must be refused or decoded
// inside the file and the destination rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "graphics/picdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PicInfo info;
    if (!PICinspect(data, size, &info) || info.isPng) return 0;
    if ((int64_t)info.width * info.height > (1 << 22)) return 0;  // keep runs quick
    uint8_t* rows = (uint8_t*)std::calloc((size_t)info.width * (size_t)info.height, 4);
    if (!rows) return 0;
    PICdecode(data, size, info, rows, info.width * 4);
    std::free(rows);
    return 0;
}
