#include "platform/headless/headless.h"
#include "platform/png_write.h"

#include <algorithm>
#include <deque>

namespace {

uint32_t g_now;
std::deque<int> g_answers;
std::vector<HLmessageBoxRecord> g_boxes;
HLwindowState g_window;
std::vector<uint32_t> g_screen;
int g_screenW, g_screenH;
std::vector<HLpresentRecord> g_presents;

int hlInit() {
    g_now = 0;
    g_answers.clear();
    g_boxes.clear();
    g_window = HLwindowState{};
    g_screen.clear();
    g_screenW = g_screenH = 0;
    g_presents.clear();
    return 1;
}

uint32_t hlNow() { return g_now; }
void hlSleep(uint32_t ms) { g_now += ms; }
void hlIdle() { g_now += 1; }

int hlWindowCreate(PLTwindow, const char* title) {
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

int hlDisplayOpen(int w, int h, int) {
    g_screenW = w;
    g_screenH = h;
    g_screen.assign((size_t)w * h, 0);
    return 1;
}
void hlDisplayClose() {}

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
    g_presents.push_back(rec);
    const int pitch = pitchBytes / 4;
    for (int i = 0; i < count; i++) {
        PLTrect r = rects[i];
        // The page rectangle lands at (left + dx, top + dy); keep both sides inside.
        int l = std::max({r.left, 0, -dx}), t = std::max({r.top, 0, -dy});
        int rt = std::min({r.right, w, g_screenW - dx}), b = std::min({r.bottom, h, g_screenH - dy});
        for (int y = t; y < b; y++)
            std::copy(page + (size_t)y * pitch + l, page + (size_t)y * pitch + rt,
                      g_screen.begin() + (size_t)(y + dy) * g_screenW + (l + dx));
    }
}

const PLTbackend kHeadless = {
    "headless",   hlInit,         nullptr,      hlNow,         hlSleep,       hlIdle,
    nullptr,      hlWindowCreate, hlWindowDestroy, hlWindowShow, hlWindowMove, hlWindowSetTitle,
    hlMessageBox, hlDisplayOpen,  hlDisplayClose,  hlPresent,
};

}  // namespace

const PLTbackend* HLbackend() { return &kHeadless; }
void HLadvanceMs(uint32_t ms) { g_now += ms; }
void HLsetTimeMs(uint32_t ms) { g_now = ms; }
void HLqueueMessageBoxAnswer(int answer) { g_answers.push_back(answer); }
const std::vector<HLmessageBoxRecord>& HLmessageBoxes() { return g_boxes; }
const HLwindowState& HLwindow() { return g_window; }
const std::vector<uint32_t>& HLscreen() { return g_screen; }
int HLscreenWidth() { return g_screenW; }
int HLscreenHeight() { return g_screenH; }
const std::vector<HLpresentRecord>& HLpresents() { return g_presents; }

int HLwriteScreenshot(const char* hostPath) {
    if (g_screen.empty()) return 0;
    return PNGwriteBGRX(hostPath, g_screen.data(), g_screenW, g_screenH, g_screenW * 4);
}
