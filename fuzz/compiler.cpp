// The script compiler on arbitrary source text; a successful compile must give an
// image that the loader accepts.
#include "script/compiler.h"
#include "script/scrcache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    if (!CMPcompile(0, reinterpret_cast<const char*>(data), size)) return 0;
    std::vector<uint8_t> image = CMPwriteImage();
    SCRreset();
    if (!SCRloadImage(-1, "fuzz", image.data(), image.size())) std::abort();
    return 0;
}
