#include "app/standins.h"
#include "app/appstate.h"
#include "base/trace.h"

int32_t INPdeviceSwitch[3];
int32_t TextEntryImeEvent;
int32_t INPstandinClears;

int INPinit(PLTwindow) { TRACE("INPinit"); return 1; }
void INPreleaseAll() { TRACE("INPreleaseAll"); }
int INPactivate(int) { TRACE("INPactivate"); return 1; }
void INPwarpPointer(int, int) { TRACE("INPwarpPointer"); }
void INPflushAsyncKeys() { TRACE("INPflushAsyncKeys"); }
void INPtick() { TRACE("INPtick"); }
void INPclearTriggers(int current, int, int, int) {
    TRACE("INPclearTriggers");
    if (current) INPstandinClears++;
}

int IMEattach(PLTwindow) { TRACE("IMEattach"); return 1; }
int IMEdetach() { TRACE("IMEdetach"); return 1; }
int IMEsync() { TRACE("IMEsync"); return 1; }
void IMEresetRequests(int32_t) { TRACE("IMEresetRequests"); }

int WINtoWindowed() {
    TRACE("WINtoWindowed");
    AppState.fullscreen = 0;
    return 1;
}
int WINtoFullscreen() {
    TRACE("WINtoFullscreen");
    AppState.fullscreen = 1;
    return 1;
}
void WINplace(int) {
    TRACE("WINplace");
    PLTwindowMove(AppState.mainWindow, 0, 0, AppState.gameWidth, AppState.gameHeight);
}

void DSKinit() { TRACE("DSKinit"); }
void DSKsave() { TRACE("DSKsave"); }
void DSKrestore() { TRACE("DSKrestore"); }
void DSKrelease() { TRACE("DSKrelease"); }

void APPinfoSetDefaults() { TRACE("APPinfoSetDefaults"); }

int32_t WINswitchingMode;
MouseRec Mouse;
MouseStateRec MouseState;
void INPupdateCursor(int32_t) { TRACE("INPupdateCursor"); }
