// The global-save reader over arbitrary bytes, with the game's key words. A file that
// is taken must write back to the same blocks.
#include "files/mask.h"
#include "save/global.h"
#include "save/savename.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    MASKreset();
    MASKsetMode1(0);
    MASKsetWord1(MASKsettings().word1);
    SAVresetNames();
    SAVresetGlobal();
    std::vector<uint8_t> file(data, data + size);  // the reader must not need more than it is given
    if (!SAVdecodeGlobal(file.data(), (uint32_t)file.size())) return 0;
    std::vector<uint8_t> again(kGlobalFileSize);
    if (!SAVencodeGlobal(again.data())) __builtin_trap();
    if (std::memcmp(again.data() + kGlobalPlainAt, data + kGlobalPlainAt, kGlobalFileSize - kGlobalPlainAt) != 0)
        __builtin_trap();
    return 0;
}
