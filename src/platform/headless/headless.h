// The headless backend: no window system, no sound device, a virtual clock.
// Deterministic: a run of N frames gives the same results on every machine.
// Tests and the --headless driver script it through the calls below.
#pragma once
#include "platform/platform.h"
#include <string>
#include <vector>

const PLTbackend* HLbackend();

// Clock: virtual milliseconds, moving only when the engine sleeps or idles, or here.
void HLadvanceMs(uint32_t ms);
void HLsetTimeMs(uint32_t ms);

// Message boxes: each box takes the next scripted answer, or the first button's
// result when none is queued. Every box shown is recorded.
struct HLmessageBoxRecord {
    std::string text;   // UTF-8
    std::string title;  // UTF-8
    uint32_t type;
    int answer;
};
void HLqueueMessageBoxAnswer(int answer);
const std::vector<HLmessageBoxRecord>& HLmessageBoxes();

// Window state as the engine left it.
struct HLwindowState {
    bool created = false, visible = false, destroyed = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
};
const HLwindowState& HLwindow();

// Display: the screen as last presented (800x600 B,G,R,x), and a log of presents.
struct HLpresentRecord {
    std::vector<PLTrect> rects;  // empty = whole page
    int dx, dy;
};
const std::vector<uint32_t>& HLscreen();
int HLscreenWidth();
int HLscreenHeight();
const std::vector<HLpresentRecord>& HLpresents();
// Writes the screen as a PNG file (host path). 1 ok.
int HLwriteScreenshot(const char* hostPath);
