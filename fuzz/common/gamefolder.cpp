// Linked into every fuzz target: the target's own game folder is made and set before the
// first input, so that whatever an input makes the engine write (a global save, a slot, a
// folder a script names) lands there and never in the folder the fuzzer was started in.
#include "../gamefolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FZgameFolder();
    return 0;
}
