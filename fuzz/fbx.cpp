// The FBX decoder over arbitrary stored bytes, into a buffer of the claimed size.
#include "files/fbx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const uint32_t u = FBXgetSize(data, (uint32_t)size);
    if (u > (1u << 24) || u > FBXmaxOutput((uint32_t)size)) return 0;
    std::vector<uint8_t> out(u);
    uint32_t produced = 0;
    FBXdecode(out.data(), u, data, (uint32_t)size, &produced);
    if (produced > u) __builtin_trap();
    return 0;
}
