// Arbitrary images run as the start script through the scheduler for a few ticks:
// jumps, calls, blocks, waits, registers, cell tasks and the surface, cell and display
// commands on data nobody checked.
#include "platform/platform.h"
#include "scripts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

// Scripts write save files and registers to disk: give them a folder of their own, never
// the folder the fuzzer runs in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char folder[] = "/tmp/kestrel-vmrun-XXXXXX";
    if (!mkdtemp(folder)) return 0;
    PLTsetGameFolder(folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runImageAsStart(data, size, 20000, 4);  // a small budget: loops that never wait end their tick quickly
    return 0;
}
