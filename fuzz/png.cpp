// PNG files come from archives and loose files: libpng reads only inside the image in
// memory, and the rows it writes stay inside the destination. The bytes then go the way
// a picture file goes in the engine: looked up in "Graph", read, inspected (a file that
// is no PNG is tried as a BMP), made into a surface and decoded into it, and composited
// over that surface, once as a colour picture and once as its own alpha picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "gamefolder.h"
#include "graphics/picdecode.h"
#include "graphics/picture.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int bits = 0, w = 0, h = 0;
    if (PNGgetInfo(data, size, &bits, &w, &h) && (int64_t)w * h <= (1 << 22)) {  // keep runs quick
        uint8_t* rows = (uint8_t*)std::calloc((size_t)w * (size_t)h, 4);
        if (!rows) return 0;
        PNGdecode(rows, 4, w * 4, data, size);
        std::free(rows);
    }
    PicInfo info;
    if (PICinspect(data, size, &info) && (int64_t)info.width * info.height > (1 << 20)) return 0;
    FZputFile("Graph", "pic.png", data, size);
    if (DXGLloadSurf(5, "pic", 0)) {
        const int32_t x = size ? (int8_t)data[size - 1] : 0, y = size > 1 ? (int8_t)data[size - 2] : 0;
        DXGLloadSurfAdd(5, x, y, "pic", 0, 0);
        DXGLcreateSurf(6, 16, 16, 0);
        DXGLloadSurfAddA(6, 5, -x, -y, "pic", "pic", 0);
    }
    DXGLfreeAll();
    return 0;
}
