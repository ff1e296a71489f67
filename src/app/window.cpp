#include "app/window.h"
#include "app/appstate.h"
#include "app/engine.h"
#include "app/standins.h"
#include "save/standins.h"
#include "script/vars.h"

// "dada！！der": the two full-width exclamation marks are 0x81 0x49 in code page 932.
const char kWindowTitle[] = "dada\x81\x49\x81\x49" "der";
const char kWindowClass[] = "KESTREL_GAMES_CLASS";
int32_t WINshutdowns;

int WINcreate(uint32_t, int) {
    AppState.mainWindow = (PLTwindow)PLTwindowCreate(kWindowTitle, WINwndProc);
    WINplace(0);
    return 1;
}

int WINmessageBox(PLTwindow window, const char* text, const char* caption, uint32_t type) {
    return PLTmessageBox(window, text, caption, type);
}

// Destruction and a close from outside shut the engine down exactly once.
static void shutDown() {
    if (AppState.loopRunning != 1) return;
    AppState.drawing = 0;
    AppState.quitting = 1;
    if (AppState.fullscreen == 1) {
        WINtoWindowed();
        SAVsetGlobalFlag(21);  // the next start is fullscreen again
    }
    WINshutdowns++;
    ENGterm();
    AppState.loopRunning = 0;
}

int64_t WINwndProc(PLTwindow window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (AppState.wheelMessage != 0 && message == AppState.wheelMessage)
        return PLTdefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case PLTM_DESTROY:
        shutDown();
        PLTpostQuit(1);
        return 0;
    case PLTM_CLOSE:
        if (AppState.loopRunning == 1) {
            shutDown();
            PLTpostQuit(1);
        }
        return 0;  // not destroyed by the default procedure
    case PLTM_ACTIVATEAPP:
        EngineState.active = (int32_t)wParam;
        if (AppState.fullscreen == 1 && AppState.quitting == 0 && wParam == 0) WINtoWindowed();
        break;
    case PLTM_SYSKEYDOWN:
        if (wParam == 0x0D) {  // Alt+Enter
            AppState.drawing = 0;
            if (AppState.fullscreen == 1) WINtoWindowed();
            else WINtoFullscreen();
            INPclearTriggers(1, 1, 0, 0);
            EngineState.quietRequest = 1;
            AppState.drawing = 1;
            return 0;
        }
        if (wParam == 0x12 || wParam == 0x79) return 0;  // Alt alone, F10
        if (wParam == 0x73) {                             // Alt+F4
            GlobalVars[10] = 1;
            return 0;
        }
        break;
    default:
        break;
    }
    return PLTdefWindowProc(window, message, wParam, lParam);
}
