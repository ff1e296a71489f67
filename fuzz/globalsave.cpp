// The global-save reader over arbitrary bytes, with the game's key words. A file that
// is taken must write back to the same blocks; one that is refused changes nothing.
//
// A real file always has its size and a scrambler trailer that names the 20 bytes
// before it; random bytes almost never have either. So an input the reader refuses is
// tried once more made into such a file: cut or zero-padded to the size, its first 20
// bytes taken as the plain time stamp and magic and scrambled as the writer does. The
// fuzzer then gets past the size and trailer checks to the magic and the blocks.
#include "files/mask.h"
#include "fixtures.h"
#include "save/global.h"
#include "save/savename.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const GlobalSaveRec kEmpty{};

// Whether the reader takes the file; traps when what it does breaks its promises.
bool takes(const std::vector<uint8_t>& file) {
    SAVresetGlobal();
    if (!SAVdecodeGlobal(file.data(), (uint32_t)file.size())) {
        if (std::memcmp(&GlobalSave, &kEmpty, sizeof GlobalSave) != 0) __builtin_trap();
        return false;
    }
    std::vector<uint8_t> again(kGlobalFileSize);
    if (!SAVencodeGlobal(again.data())) __builtin_trap();
    if (std::memcmp(again.data() + kGlobalPlainAt, file.data() + kGlobalPlainAt, kGlobalFileSize - kGlobalPlainAt) != 0)
        __builtin_trap();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    FIXgameKeyWords();
    SAVresetNames();
    std::vector<uint8_t> file(data, data + size);  // the reader must not need more than it is given
    if (takes(file)) return 0;
    file.resize(kGlobalFileSize);
    uint32_t head = 20;
    if (!MASKapply(file.data(), &head, 0) || head != kGlobalPlainAt) __builtin_trap();
    takes(file);
    return 0;
}
