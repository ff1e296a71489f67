// The message system's own commands: which virtual buttons complete text, advance pages
// and stop skip and auto mode; the cells hidden and shown with the message windows and
// the requests that do it; the cursor-hide word; smoothing; the message options of the
// configuration screen; register access to the text extents, the face pair and the
// page voices. The key masks and the hide record themselves are input/msgkeys.
#pragma once
#include <cstdint>

#include "graphics/surface.h"
#include "input/msgkeys.h"

struct VmToken;

extern int32_t SavedSmoothOff;

// Index 0 for pages not read before, 1 for pages read. The voice-wait bits are bits 0
// and 1 of SEKWaitWord, the mode bits 0x40 and 0x20 of VmModeFlags.
struct MsgOptionSet {
    int32_t delay;     // time units per character
    int32_t autoWait;  // time units the page end waits in auto mode
};
extern MsgOptionSet MsgOptions[2];
// Mode 0 copies the options into the eight variables (delay, auto wait, voice-wait bit,
// mode bit of set 0, then of set 1); mode 1 back. A negative number skips an item.
void MSWoptions(int32_t mode, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6,
                int32_t v7);

// Per page of the running history replay: text box B and the page voice.
constexpr int32_t kReplayPages = 128;
extern Rectangle ReplayPageRects[kReplayPages][2];
extern int32_t ReplayPageVoices[kReplayPages][4];

// The show and hide passes over the hide list (shared with the page wait).
void MSWshowPass(int32_t request);
void MSWhidePass(int32_t request);

void MsgKeySet(VmToken* t);
void MsgKeySts(VmToken* t);
void MsgCSet(VmToken* t);
void MsgCReset(VmToken* t);
void MsgHideGet(VmToken* t);
void MsgHideSet(VmToken* t);
void MsgHideUpd(VmToken* t);
void MsgHideReset(VmToken* t);
void CurHideGet(VmToken* t);
void CurHideSet(VmToken* t);
void MsgSmooth(VmToken* t);
void MsgRect(VmToken* t);
void MsgFace(VmToken* t);
void MsgVoice(VmToken* t);

void MSWresetCommands();  // start values: masks, hide state, options, replay records
