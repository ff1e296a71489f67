#include "base/appstate.h"
#include <cstring>

AppStateRec AppState;

void APPresetState() {
    std::memset(&AppState, 0, sizeof AppState);
    AppState.loopRunning = 1;
}
