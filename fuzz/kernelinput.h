// The opening the kernel fuzz targets share: the draw kernels chosen once, the first
// numbers of the input read as parameters and the rest laid in table slot 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "effects/efftable.h"
#include "graphics/blt.h"

inline void FZselectKernelsOnce() {
    static bool init = false;
    if (!init) {
        init = true;
        BLTselectKernels();
    }
}

// False when the input is shorter than the numbers or the table cannot be had.
template <size_t N>
bool FZkernelInput(const uint8_t* data, size_t size, int32_t (&v)[N]) {
    if (size < sizeof v) return false;
    FZselectKernelsOnce();
    std::memcpy(v, data, sizeof v);
    uint8_t* block = TBLalloc(0, (int64_t)(size - sizeof v));
    if (!block) return false;
    std::memcpy(block, data + sizeof v, size - sizeof v);
    return true;
}
