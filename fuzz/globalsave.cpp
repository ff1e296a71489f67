// The global-save reader over arbitrary bytes, with the game's key words. A file that
// is taken must write back to the same blocks; one that is refused changes nothing.
//
// A real file always has its size and a scrambler trailer that names the 20 bytes
// before it; random bytes almost never have either. So an input the reader refuses is
// tried once more made into such a file: cut or zero-padded to the size, its first 20
// bytes taken as the plain time stamp and magic and scrambled as the writer does. The
// fuzzer then gets past the size and trailer checks to the magic and the blocks.
//
// Each file is also read as start-up reads it, from the game folder through the file
// layer, which must come to the same verdict, and what it holds is then read by the
// script commands, at numbers the input's last bytes give.
#include "cmdcall.h"
#include "files/mask.h"
#include "fixtures.h"
#include "gamefolder.h"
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

// The file read from the game folder as start-up reads it, then queried by the commands.
void asStartUpReads(const std::vector<uint8_t>& file, bool taken) {
    FZputFile("", "zam_GBL.DAT", file.data(), file.size());  // found without regard to case
    SAVresetGlobal();
    if ((SAVreadGlobal() != 0) != taken) __builtin_trap();
    const size_t n = file.size();
    const int32_t a = n > 2 ? (int32_t)(file[n - 1] | file[n - 2] << 8) : 0;
    const int32_t b = n > 4 ? (int32_t)(int8_t)file[n - 3] : 0;
    CALLcmd("IGblFlgGet", {100, a % 3300});
    CALLcmd("IGblValGet", {200, a % 420 - 10, b});
    CALLcmd("IGblFlgSet", {a % 3200, b & 1});
    if (SAVtestReadFlag(a % 20000) > 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    FIXgameKeyWords();
    SAVresetNames();
    std::vector<uint8_t> file(data, data + size);  // the reader must not need more than it is given
    bool taken = takes(file);
    if (!taken) {
        asStartUpReads(file, false);
        file.resize(kGlobalFileSize);
        uint32_t head = 20;
        if (!MASKapply(file.data(), &head, 0) || head != kGlobalPlainAt) __builtin_trap();
        taken = takes(file);
    }
    asStartUpReads(file, taken);
    return 0;
}
