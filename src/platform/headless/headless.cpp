/*
 * Plays the part of a machine's window, clock, input and display with variables in memory. The
 * clock moves only when a call changes it, so a wait passes at once. Input queued from outside
 * waits as closures until the pump runs them, and they feed the shared input areas. Presented
 * pages go to a base picture and, with any movie windows over them, to the screen that callers
 * read back or write as a screenshot. Starting the backend clears most of this state but keeps
 * queued input and the desktop size, so both can be set beforehand; a full reset clears these too.
 */
#include "platform/headless/headless.h"
#include "platform/feed.h"
#include "platform/overlays.h"
#include "platform/png_write.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <ctime>

namespace {

// Milliseconds; wraps to 0 after 2^32 of them, about 49.7 days.
uint32_t g_now;
// The local calendar: seconds since 1970 (as UTC, no zone) and milliseconds at g_now = g_localAt.
int64_t g_localBaseSec, g_localBaseMs;
uint32_t g_localAt;
constexpr int64_t kLocalStart = 946684800;  // 2000-01-01 00:00:00
// Used up front first, one for each message box.
std::deque<int> g_answers;
std::vector<HLmessageBoxRecord> g_boxes;
HLwindowState g_window;
std::vector<uint32_t> g_screen;
std::vector<uint32_t> g_base;  // the page as presented, under the movie windows
std::vector<uint32_t> g_kept;  // the screen as HLkeepScreen found it, for the screenshot
int g_keptW, g_keptH;
PLToverlayCopy g_overlays;
int g_screenW, g_screenH;
HLpresentLog g_presents;
PLTwindow g_handle;
std::deque<std::function<void()>> g_input;
HLpointerState g_pointer;
int g_deskW = 1024, g_deskH = 768;
PLTrect g_work{0, 0, 1024, 768};
int g_refuseFullscreen;

// Leaves g_input, the desktop and the audio capture switch alone. Queued answers and a fullscreen
// refusal are dropped, so they have to be set after hlInit to count.
void resetState() {
    g_now = 0;
    g_localBaseSec = kLocalStart;
    g_localBaseMs = 0;
    g_localAt = 0;
    g_answers.clear();
    g_boxes.clear();
    g_window = HLwindowState{};
    g_screen.clear();
    g_base.clear();
    g_overlays.clear();
    g_screenW = g_screenH = 0;
    g_presents.clear();
    g_kept.clear();
    g_handle = 0;
    g_pointer = HLpointerState{};
    HLaudioReset();
    g_refuseFullscreen = 0;
}

int hlInit() {
    PLTcatchEndSignals();
    resetState();
    return 1;
}

void hlShutdown() { PLTreleaseEndSignals(); }

void hlPump() {
    PLTpumpEndSignals(g_handle);
    // Only what was queued before this pump: an event may queue more for the next.
    size_t n = g_input.size();
    // The size is fixed before the loop, but an event may also empty the queue, as HLreset does,
    // hence the second test.
    for (size_t i = 0; i < n && !g_input.empty(); i++) {
        // Taken off the queue before it runs, so the event can push to or clear g_input without
        // destroying the function being executed.
        std::function<void()> f = std::move(g_input.front());
        g_input.pop_front();
        f();
    }
}

uint32_t hlNow() { return g_now; }
void hlSleep(uint32_t ms) { g_now += ms; }
// Moves the clock by 1 ms so that a loop idling until some time gets there.
void hlIdle() { g_now += 1; }
void hlLocalTime(PLTsystemTime* out) {
    // The unsigned difference stays right across a wrap of the clock: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. With a base of 999 ms and 2 ms elapsed, ms is 1001, which adds one second and leaves
    // 1 ms.
    int64_t ms = g_localBaseMs + (int64_t)(uint32_t)(g_now - g_localAt);
    time_t sec = (time_t)(g_localBaseSec + ms / 1000);
    // Converted without a time zone, the inverse of timegm in HLsetLocalTime, so the host's zone
    // does not shift the result.
    std::tm t{};
    gmtime_r(&sec, &t);
    *out = PLTsystemTime{(uint16_t)(t.tm_year + 1900), (uint16_t)(t.tm_mon + 1), (uint16_t)t.tm_wday,
                         (uint16_t)t.tm_mday,          (uint16_t)t.tm_hour,      (uint16_t)t.tm_min,
                         (uint16_t)t.tm_sec,           (uint16_t)(ms % 1000)};
}

int hlWindowCreate(PLTwindow w, const char* title) {
    g_handle = w;
    g_window.created = true;
    g_window.title = title;
    return 1;
}
void hlWindowDestroy(PLTwindow) {
    g_window.destroyed = true;
    g_window.visible = false;
}
void hlWindowShow(PLTwindow, int show) { g_window.visible = show != 0; }
void hlWindowMove(PLTwindow, int x, int y, int w, int h) {
    g_window.x = x;
    g_window.y = y;
    g_window.width = w;
    g_window.height = h;
}
void hlWindowSetTitle(PLTwindow, const char* title) { g_window.title = title; }
int hlWindowRects(PLTwindow, PLTrect* outer, PLTrect* client) {
    // No frame: the outer rectangle is the client area.
    *outer = *client = PLTrect{g_window.x, g_window.y, g_window.x + g_window.width, g_window.y + g_window.height};
    return 1;
}
void hlDesktop(int* w, int* h, PLTrect* work) {
    *w = g_deskW;
    *h = g_deskH;
    if (work) *work = g_work;
}
void hlSetVsync(int on) { g_pointer.vsync = on; }
// Records the position as asked but feeds it back as a mouse move held inside 800 x 600: a warp to
// (900, -5) is recorded so and fed as (799, 0).
void hlWarp(int x, int y) {
    g_pointer.warps++;
    g_pointer.warpX = x;
    g_pointer.warpY = y;
    PLTfeedMouseMove(std::clamp(x, 0, 799), std::clamp(y, 0, 599));
}
void hlTextInputOpen(int open) { g_pointer.textInputOpen = open != 0; }
void hlTextInputRect(const PLTrect& r) { g_pointer.textInputRect = r; }
int hlCursorMake(int, int, const PLTcursorFrame&) { return 1; }
void hlCursorShow(int c, int f) {
    g_pointer.cursor = c;
    g_pointer.frame = f;
    g_pointer.shows++;
}

// Answers at once, without waiting: the oldest queued answer if there is one, otherwise a default
// chosen by the button set, such as PLTID_YES for PLTMB_YESNOCANCEL. A queued answer is not
// checked against the buttons shown.
int hlMessageBox(PLTwindow, const char* text, const char* title, uint32_t type) {
    int answer;
    if (!g_answers.empty()) {
        answer = g_answers.front();
        g_answers.pop_front();
    } else {
        switch (type & PLTMB_BUTTONMASK) {
        case PLTMB_ABORTRETRYIGNORE: answer = PLTID_ABORT; break;
        case PLTMB_YESNOCANCEL:
        case PLTMB_YESNO: answer = PLTID_YES; break;
        case PLTMB_RETRYCANCEL: answer = PLTID_RETRY; break;
        default: answer = PLTID_OK; break;
        }
    }
    g_boxes.push_back(HLmessageBoxRecord{text, title, type, answer});
    return answer;
}

// Fails only for a refused fullscreen request, before anything is changed. A new size starts with
// both pictures zeroed and no movie windows.
int hlDisplayOpen(int w, int h, int fullscreen) {
    if (fullscreen && g_refuseFullscreen) return 0;
    // A mode switch of the same size keeps the last presented picture, so that the
    // screen (and --screenshot) still shows it after the switch at shut-down.
    if (w == g_screenW && h == g_screenH && !g_screen.empty()) return 1;
    g_screenW = w;
    g_screenH = h;
    g_screen.assign((size_t)w * h, 0);
    g_base.assign((size_t)w * h, 0);
    g_overlays.clear();
    return 1;
}

// The screen is the presented page with the movie windows over it.
void recompose() {
    // g_base never holds movie pixels, so the page beneath a window that moves or goes is still
    // there to compose from.
    PLToverlayCompose(g_base.data(), g_screen.data(), g_screenW, g_screenH, g_overlays.data(), g_overlays.size());
}

void hlOverlays(const PLToverlay* list, int count) {
    if (g_screen.empty()) return;
    g_overlays.assign(list, count);
    recompose();
}
// The pictures stay, so the last screen can still be read after the display closes.
void hlDisplayClose() {}

// Works before any display was opened by opening one of the page's size. No rectangles means the
// whole page, recorded as an empty list to tell it from a partial present.
void hlPresent(const uint32_t* page, int pitchBytes, int w, int h, const PLTrect* rects, int count, int dx, int dy) {
    if (g_screen.empty()) hlDisplayOpen(w, h, 0);
    HLpresentRecord rec{{}, dx, dy};
    PLTrect whole{0, 0, w, h};
    if (count <= 0 || !rects) {
        rects = &whole;
        count = 1;
    } else {
        rec.rects.assign(rects, rects + count);
    }
    g_presents.push(std::move(rec));
    for (int i = 0; i < count; i++) {
        PLTpresentCopy(page, pitchBytes, w, h, rects[i], g_base.data(), g_screenW, g_screenH, dx, dy);
        // With no movie windows the screen equals the base, so the same rectangle is copied
        // straight to it. Otherwise the screen is composed once, after all rectangles have reached
        // the base.
        if (g_overlays.empty())
            PLTpresentCopy(page, pitchBytes, w, h, rects[i], g_screen.data(), g_screenW, g_screenH, dx, dy);
    }
    if (!g_overlays.empty()) recompose();
}

// Filled by position: the entries must keep the order of PLTbackend's fields.
const PLTbackend kHeadless = {
    "headless",      hlInit,        hlShutdown,       hlNow,           hlSleep,          hlIdle,
    hlPump,          hlWindowCreate, hlWindowDestroy, hlWindowShow,   hlWindowMove,     hlWindowSetTitle,
    hlMessageBox,    hlDisplayOpen, hlDisplayClose,  hlPresent,       hlSetVsync,       hlWindowRects,
    hlDesktop,       hlWarp,        hlTextInputOpen, hlTextInputRect, hlCursorMake,     nullptr,
    hlCursorShow,    hlLocalTime,
    &HLaudioDevice,  nullptr,       hlOverlays,
};

void queue(std::function<void()> f) { g_input.push_back(std::move(f)); }

}  // namespace

const PLTbackend* HLbackend() { return &kHeadless; }
void HLadvanceMs(uint32_t ms) { g_now += ms; }
void HLsetTimeMs(uint32_t ms) { g_now = ms; }
// Ties the given date to the current g_now, from which hlLocalTime counts on. The weekday passed
// in is ignored; hlLocalTime works it out from the date.
void HLsetLocalTime(const PLTsystemTime& at) {
    std::tm t{};
    t.tm_year = at.wYear - 1900;
    t.tm_mon = at.wMonth - 1;
    t.tm_mday = at.wDay;
    t.tm_hour = at.wHour;
    t.tm_min = at.wMinute;
    t.tm_sec = at.wSecond;
    g_localBaseSec = (int64_t)timegm(&t);
    g_localBaseMs = at.wMilliseconds % 1000;
    g_localAt = g_now;
}
void HLqueueMessageBoxAnswer(int answer) { g_answers.push_back(answer); }
const std::vector<HLmessageBoxRecord>& HLmessageBoxes() { return g_boxes; }
const HLwindowState& HLwindow() { return g_window; }
const std::vector<uint32_t>& HLscreen() { return g_screen; }
int HLscreenWidth() { return g_screenW; }
int HLscreenHeight() { return g_screenH; }
const HLpresentLog& HLpresents() { return g_presents; }
void HLrefuseFullscreen(int refuse) { g_refuseFullscreen = refuse; }

// Goes further than hlInit: pending input is dropped, the desktop returns to 1024 x 768 and audio
// capture is switched off.
void HLreset() {
    resetState();
    g_input.clear();
    g_deskW = 1024;
    g_deskH = 768;
    g_work = PLTrect{0, 0, 1024, 768};
    HLaudioCapture(0);
}

// A copy, so later presents do not alter the screenshot. Called while the screen is empty, it
// keeps nothing and the screenshot uses the live screen.
void HLkeepScreen() {
    g_kept = g_screen;
    g_keptW = g_screenW;
    g_keptH = g_screenH;
}

// A kept picture wins over the current screen; with neither, nothing is written and the result is
// 0.
int HLwriteScreenshot(const char* hostPath) {
    if (!g_kept.empty()) return PNGwriteBGRX(hostPath, g_kept.data(), g_keptW, g_keptH, g_keptW * 4);
    if (g_screen.empty()) return 0;
    return PNGwriteBGRX(hostPath, g_screen.data(), g_screenW, g_screenH, g_screenW * 4);
}

void HLsetDesktop(int width, int height, PLTrect workArea) {
    g_deskW = width;
    g_deskH = height;
    g_work = workArea;
}

void HLqueueKey(uint8_t code, int down) {
    // The lambda copies code and down, but g_handle is a global and is read when the pump runs it.
    // A key queued before the window exists therefore goes to the window present at delivery.
    queue([=] { PLTfeedKey(g_handle, code, down, 0); });
}
void HLqueueMouseMove(int x, int y) {
    queue([=] { PLTfeedMouseMove(std::clamp(x, 0, 799), std::clamp(y, 0, 599)); });
}
void HLqueueMouseButton(uint8_t button, int down) {
    queue([=] { PLTfeedMouseButton(button, down); });
}
void HLqueueWheel(int notches, int horizontal) {
    queue([=] { PLTfeedWheel(g_handle, notches, horizontal); });
}
void HLqueueFocus(int active) {
    queue([=] { PLTfeedFocus(g_handle, active); });
}
void HLqueueCloseBox() {
    // Sent as the system command of a close box, not as the PLTM_CLOSE that an end signal posts.
    // Dropped if there is no window when the pump reaches it.
    queue([] {
        if (g_handle) PLTpostMessage(g_handle, PLTM_SYSCOMMAND, PLTSC_CLOSE, 0);
    });
}
void HLqueueJoyAttach(int joy, int attached) {
    queue([=] { PLTfeedJoyAttach(joy, attached); });
}
void HLqueueJoyAxis(int joy, int axis, int32_t value) {
    queue([=] { PLTfeedJoyAxis(joy, axis, value); });
}
void HLqueueJoyButton(int joy, int button, int down) {
    queue([=] { PLTfeedJoyButton(joy, button, down); });
}
void HLqueueJoyPov(int joy, uint32_t pov) {
    queue([=] { PLTfeedJoyPov(joy, pov); });
}
void HLqueueComposition(const char* utf8, int caretChars, int targetStart, int targetLength) {
    // Copied now, because the caller's buffer may be gone by the time of the pump. A null becomes
    // an empty text, which ends the composition.
    std::string s = utf8 ? utf8 : "";
    queue([=] { PLTfeedComposition(g_handle, s.c_str(), caretChars, targetStart, targetLength); });
}
void HLqueueCompositionAttrs(const char* utf8, const std::vector<uint8_t>& charAttrs, int caretChars) {
    std::string s = utf8 ? utf8 : "";
    // The capture copies the whole vector, though it came by reference, so data() stays valid
    // until delivery.
    queue([=] { PLTfeedCompositionAttrs(g_handle, s.c_str(), charAttrs.data(), (int)charAttrs.size(), caretChars); });
}
void HLqueueResult(const char* utf8) {
    std::string s = utf8 ? utf8 : "";
    queue([=] { PLTfeedResult(g_handle, s.c_str()); });
}
int HLpendingInput() { return (int)g_input.size(); }
const HLpointerState& HLpointer() { return g_pointer; }
