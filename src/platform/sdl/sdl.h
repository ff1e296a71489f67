// The SDL2 backend: a real window on the desktop, windowed or desktop fullscreen with
// the page scaled and letterboxed, keyboard, mouse, joysticks, the input method,
// message boxes and cursors.
#pragma once
#include "platform/platform.h"

const PLTbackend* SDLbackend();
const char* SDLlastError();  // why the backend could not start
extern const PLTaudioDevice SDLaudioDevice;  // the output device beside the window
