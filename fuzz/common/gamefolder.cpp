// Linked into every fuzz target: the target's own game folder is made and set before the
// first input, so that whatever an input makes the engine write (a global save, a slot, a
// folder a script names) lands there and never in the folder the fuzzer was started in.
// The layers' seams are filled first, as the engine's start-up fills them.
#include "../gamefolder.h"
#include "app/entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    APPinstallSeams();
    FZgameFolder();
    return 0;
}
