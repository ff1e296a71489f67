// The scrambler's remove over arbitrary bytes; the first byte picks the key word
// (0: the built-in one).
#include "files/mask.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    MASKsetMode1(0);
    MASKsetWord1(data[0] ? data[0] * 0x01010101u : MASKsettings().word1);
    std::vector<uint8_t> buf(data + 1, data + size);
    uint32_t n = (uint32_t)buf.size();
    if (MASKremove(buf.data(), &n, 0) && n > buf.size()) __builtin_trap();
    return 0;
}
