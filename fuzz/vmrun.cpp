// Arbitrary images run as the start script through the scheduler for a few ticks:
// jumps, calls, blocks, waits, registers, cell tasks and the surface, cell and display
// commands on data nobody checked.
// The save files and registers the scripts write go to the target's own game folder.
#include "scripts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runImageAsStart(data, size, 20000, 4);  // a small budget: loops that never wait end their tick quickly
    return 0;
}
