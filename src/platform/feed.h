// What a backend delivers to the platform layer's shared input areas: keys, mouse,
// wheel, focus, joysticks and the input method's strings. Each call updates the state
// the engine reads through platform.h and posts the window messages Windows would
// send for it. Backends only; the engine reads through platform.h.
#pragma once
#include "platform/platform.h"

// Both run when a backend starts: everything released, buffers empty, no cursors.
void PLTfeedReset();
void PLTcursorResetAll();

void PLTfeedKey(PLTwindow w, uint8_t code, int down, int repeat);
void PLTfeedMouseMove(int pageX, int pageY);
void PLTfeedMouseButton(uint8_t button, int down);
void PLTfeedWheel(PLTwindow w, int notches, int horizontal);
// Activation: posts PLTM_ACTIVATEAPP and PLTM_ACTIVATE. Losing it releases every key
// and button held, with release events, so nothing stays down while away.
void PLTfeedFocus(PLTwindow w, int active);
// Hiding the focused window deactivates it at once, and showing it again gives the
// focus back, both sent to the window procedure before the call returns (as Windows
// does inside ShowWindow); the backend's own focus events for it then change nothing.
void PLTfocusOnShow(PLTwindow w, int show);

void PLTfeedJoyAttach(int joy, int attached);
void PLTfeedJoyAxis(int joy, int axis, int32_t value);  // 0..0xFFFF
void PLTfeedJoyButton(int joy, int button, int down);
void PLTfeedJoyPov(int joy, uint32_t pov);

// The composition as the input method shows it (UTF-8), its caret and the clause being
// converted, in characters; an empty text ends the composition.
void PLTfeedComposition(PLTwindow w, const char* utf8, int caretChars, int targetStart, int targetLength);
void PLTfeedResult(PLTwindow w, const char* utf8);
// The same with one attribute per character given directly (a scripted input method).
void PLTfeedCompositionAttrs(PLTwindow w, const char* utf8, const uint8_t* charAttrs, int count, int caretChars);

// SIGTERM, SIGINT and SIGHUP end a run as a close from outside does: caught from a
// backend's start to its end (one ignored when the run began stays ignored), each is
// posted as PLTM_CLOSE to the window at the backend's next pump, so the frame and a
// save being written complete and the engine shuts down normally. Held while there is
// no window yet.
void PLTcatchEndSignals();
void PLTreleaseEndSignals();
void PLTpumpEndSignals(PLTwindow w);
