// Message-box texts come from script registers, that is from game data and saves: any
// bytes must decode inside the destination, terminated, at every capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "app/syscmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t cap = 1 + data[0] % 64;
    std::vector<char> in(data + 1, data + size);
    in.push_back(0);
    std::vector<char> out((size_t)cap);
    const int32_t n = SYSdecodeBoxText(in.data(), out.data(), cap);
    if (n < 0 || n >= cap || out[(size_t)n] != 0 || std::strlen(out.data()) != (size_t)n) std::abort();
    return 0;
}
