// Linked into every benchmark: the layers' seams are filled before main, as the engine's
// start-up fills them, so that a benchmark draws and runs scripts as the engine does.
#include "app/entry.h"

namespace {
const bool kSeamsFilled = (APPinstallSeams(), true);
}
