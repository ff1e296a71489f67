/*
 * Holds the shared AppState record; APPresetState zeroes it and marks the loop as running.
 */
#include "base/appstate.h"
#include "base/appinfo.h"
#include <cstring>

AppStateRec AppState;
const char kWindowTitle[] = "dada\x81\x49\x81\x49" "der";

void APPresetState() {
    std::memset(&AppState, 0, sizeof AppState);
    AppState.loopRunning = 1;
    APPinfoClear();
}
