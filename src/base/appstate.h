// Process-wide words shared by the application frame and a few other modules.
#pragma once
#include <cstdint>
#include "platform/platform.h"

struct AppStateRec {
    uint32_t instance;
    PLTwindow mainWindow;
    int32_t fullscreen;
    int32_t loopRunning;  // start value 1
    int32_t drawing;      // logic ticks run and frames are drawn only while 1
    int32_t quitting;
    int32_t screenWidth, screenHeight;
    int32_t gameWidth, gameHeight;
    char baseFolder[260];  // engine path of the game folder ("."); the host path is the platform's
    uint32_t wheelMessage;
    int32_t mountedArchives;
};
extern AppStateRec AppState;
extern const char kWindowTitle[];  // "dada！！der" in code page 932

void APPresetState();
