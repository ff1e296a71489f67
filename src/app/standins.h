// Stand-ins for application-frame modules not built yet (input devices and state,
// IME, mode switching, desktop keeper, application info).
#pragma once
#include <cstdint>
#include "platform/platform.h"

int INPinit(PLTwindow window);
void INPreleaseAll();
int INPactivate(int active);
void INPtick();
void INPclearTriggers(int current, int unfiltered, int previous, int previousUnfiltered);
extern int32_t INPdeviceSwitch[3];
void INPwarpPointer(int x, int y);
void INPflushAsyncKeys();  // keyboard, mouse, joysticks through the device layer

int IMEattach(PLTwindow window);
int IMEdetach();
int IMEsync();
void IMEresetRequests(int32_t compositionLimit);
extern int32_t TextEntryImeEvent;  // set while an IME event waits for the text-entry fields

int WINtoWindowed();
int WINtoFullscreen();
void WINplace(int centre);

void DSKinit();
void DSKsave();
void DSKrestore();
void DSKrelease();

void APPinfoSetDefaults();

// Test record: how often INPclearTriggers cleared the current group.
extern int32_t INPstandinClears;

// Mode switching: set for the length of a windowed/fullscreen switch, so that the
// picture history stays untouched while surfaces are rebuilt.
extern int32_t WINswitchingMode;

// The cursor model: the switches the compositor's cursor pass reads.
struct MouseRec {
    int32_t cursorShown;      // the software cursor is forced visible
    int32_t cursorMode;       // non-zero: shown unless the message windows hide it
    int32_t winCursorLoaded;  // a system cursor is loaded: no software cursor is drawn
};
extern MouseRec Mouse;
// The tick's mouse position in page coordinates.
struct MouseStateRec {
    int32_t x, y;
};
extern MouseStateRec MouseState;
void INPupdateCursor(int32_t force);
