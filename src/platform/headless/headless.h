// The headless backend: no window system, a sound device that renders on demand, a
// virtual clock.
// Deterministic: a run of N frames gives the same results on every machine.
// Tests and the --headless driver script it through the calls below.
#pragma once
#include "platform/platform.h"
#include <deque>
#include <string>
#include <vector>

const PLTbackend* HLbackend();
// Everything as a fresh process has it, what the backend's start keeps too (the desktop,
// queued input, audio capture): for tests that share a process.
void HLreset();

// Clock: virtual milliseconds, moving only when the engine sleeps or idles, or here.
void HLadvanceMs(uint32_t ms);
void HLsetTimeMs(uint32_t ms);
// Local time: the given date and time (weekday recomputed) at the present virtual
// millisecond, moving on with it. 2000-01-01 00:00:00.000 at 0 ms after start.
void HLsetLocalTime(const PLTsystemTime& at);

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
// Numbered from the first present since start-up, it keeps only the last kKept of them
// (an hour's run makes a quarter of a million); an older one reads as an empty record.
class HLpresentLog {
public:
    static constexpr size_t kKept = 512;
    size_t size() const { return total_; }
    bool empty() const { return total_ == 0; }
    const HLpresentRecord& operator[](size_t i) const {
        static const HLpresentRecord gone{{}, 0, 0};
        const size_t first = total_ - kept_.size();
        return i >= first && i < total_ ? kept_[i - first] : gone;
    }
    const HLpresentRecord& back() const { return (*this)[total_ - 1]; }
    void push(HLpresentRecord r) {
        if (kept_.size() == kKept) kept_.pop_front();
        kept_.push_back(std::move(r));
        total_++;
    }
    void clear() {
        kept_.clear();
        total_ = 0;
    }

private:
    std::deque<HLpresentRecord> kept_;
    size_t total_ = 0;
};
const std::vector<uint32_t>& HLscreen();
int HLscreenWidth();
int HLscreenHeight();
const HLpresentLog& HLpresents();
// Fullscreen refused by the display while set (a mode the display cannot take).
void HLrefuseFullscreen(int refuse);
// Writes the screen as a PNG file (host path). 1 ok.
// Keeps the screen as it is now (movie windows included) for HLwriteScreenshot, which
// otherwise writes the screen as the shut-down left it.
void HLkeepScreen();
int HLwriteScreenshot(const char* hostPath);

// Desktop: 1024x768 with the whole of it as work area unless set (before start).
void HLsetDesktop(int width, int height, PLTrect workArea);

// Input, scripted. Each call queues one event; the next pump of the message queue
// delivers everything queued so far, in order, to the input areas and the window
// messages they cause. A test queues a tick's events after one frame for the next.
void HLqueueKey(uint8_t code, int down);         // DirectInput key code
void HLqueueMouseMove(int x, int y);             // page coordinates
void HLqueueMouseButton(uint8_t button, int down);
void HLqueueWheel(int notches, int horizontal = 0);
void HLqueueFocus(int active);
void HLqueueCloseBox();                          // the window's close box
void HLqueueJoyAttach(int joy, int attached);
void HLqueueJoyAxis(int joy, int axis, int32_t value);
void HLqueueJoyButton(int joy, int button, int down);
void HLqueueJoyPov(int joy, uint32_t pov);
void HLqueueComposition(const char* utf8, int caretChars, int targetStart = 0, int targetLength = 0);
void HLqueueResult(const char* utf8);
// A composition whose characters carry the given attributes (0-5), one per character.
void HLqueueCompositionAttrs(const char* utf8, const std::vector<uint8_t>& charAttrs, int caretChars);
int HLpendingInput();  // events queued and not yet delivered

// The pointer as the engine left it: the cursor shown and its frame, how often the
// shown frame changed, the last warp (page coordinates), the vertical-blank switch,
// whether the input method is open and where its candidates go.
struct HLpointerState {
    int cursor = PLTCURSOR_ARROW;
    int frame = 0;
    int shows = 0;
    int warps = 0, warpX = 0, warpY = 0;
    int vsync = 0;
    bool textInputOpen = false;
    PLTrect textInputRect{};
};
const HLpointerState& HLpointer();

// Audio: the device renders one tick of sound per logic tick. With capture on, what it
// renders is kept (16-bit stereo at the device's rate) for a test or --audio.
extern const PLTaudioDevice HLaudioDevice;
void HLaudioReset();             // by the backend's start
void HLaudioCapture(int on);     // also clears what was kept
const std::vector<int16_t>& HLaudioSamples();
int HLaudioRate();
uint64_t HLaudioFramesRendered();
int HLaudioWriteWav(const char* hostPath);  // 1 ok
