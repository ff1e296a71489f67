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
