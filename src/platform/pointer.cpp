// The pointer's look: none, the system arrow, or a cursor of RGBA frames played as a
// sequence of timed steps. The frames are kept here; the backend makes one native
// cursor per frame and is told which to show as the animation moves on. And where the
// pointer is, asked of the window system each time.
#include "platform/feed.h"

#include <vector>

namespace {

struct Cursor {
    bool used = false;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<PLTcursorFrame> frames;  // rgba points into pixels
    std::vector<PLTcursorStep> steps;
    uint32_t loopMs = 0;  // all steps' delays together
};
std::vector<Cursor> g_cursors;  // handle h is g_cursors[h - 1]
int g_current = PLTCURSOR_ARROW;
int g_step;             // step of the current cursor on show
uint32_t g_stepStart;   // when it began
bool g_clockStarted;
constexpr int kMaxCursors = 64;
constexpr int kMaxSide = 256;

Cursor* find(int c) {
    if (c <= 0 || c > (int)g_cursors.size() || !g_cursors[(size_t)c - 1].used) return nullptr;
    return &g_cursors[(size_t)c - 1];
}

void show() {
    const PLTbackend* b = PLTcurrent();
    if (!b || !b->cursorShow) return;
    Cursor* cur = find(g_current);
    b->cursorShow(g_current, cur ? cur->steps[(size_t)g_step].frame : 0);
}

}  // namespace

void PLTcursorResetAll() {
    g_cursors.clear();
    g_current = PLTCURSOR_ARROW;
    g_step = 0;
    g_clockStarted = false;
}

int PLTcursorCreate(const PLTcursorFrame* frames, int frameCount, const PLTcursorStep* steps, int stepCount) {
    if (!frames || frameCount <= 0 || frameCount > 4096 || stepCount < 0 || stepCount > 4096) return 0;
    for (int i = 0; i < frameCount; i++) {
        const PLTcursorFrame& f = frames[i];
        if (!f.rgba || f.width <= 0 || f.height <= 0 || f.width > kMaxSide || f.height > kMaxSide) return 0;
    }
    for (int i = 0; i < stepCount; i++)
        if (steps[i].frame < 0 || steps[i].frame >= frameCount) return 0;
    size_t slot = 0;
    while (slot < g_cursors.size() && g_cursors[slot].used) slot++;
    if (slot == g_cursors.size()) {
        if (g_cursors.size() >= (size_t)kMaxCursors) return 0;
        g_cursors.emplace_back();
    }
    Cursor& c = g_cursors[slot];
    c = Cursor{};
    c.used = true;
    for (int i = 0; i < frameCount; i++) {
        const PLTcursorFrame& f = frames[i];
        c.pixels.emplace_back(f.rgba, f.rgba + (size_t)f.width * f.height * 4);
        PLTcursorFrame copy = f;
        copy.hotX = f.hotX < 0 ? 0 : (f.hotX >= f.width ? f.width - 1 : f.hotX);
        copy.hotY = f.hotY < 0 ? 0 : (f.hotY >= f.height ? f.height - 1 : f.hotY);
        c.frames.push_back(copy);
    }
    for (size_t i = 0; i < c.frames.size(); i++) c.frames[i].rgba = c.pixels[i].data();
    if (stepCount == 0) {
        for (int i = 0; i < frameCount; i++) c.steps.push_back(PLTcursorStep{i, 1000});
    } else {
        c.steps.assign(steps, steps + stepCount);
        for (PLTcursorStep& s : c.steps) s.delayMs = s.delayMs < 1 ? 1 : (s.delayMs > 60000 ? 60000 : s.delayMs);
    }
    for (const PLTcursorStep& s : c.steps) c.loopMs += s.delayMs;
    int handle = (int)slot + 1;
    const PLTbackend* b = PLTcurrent();
    if (b && b->cursorMake) {
        for (int i = 0; i < frameCount; i++) {
            if (!b->cursorMake(handle, i, c.frames[(size_t)i])) {
                PLTcursorFree(handle);
                return 0;
            }
        }
    }
    return handle;
}

void PLTcursorFree(int handle) {
    Cursor* c = find(handle);
    if (!c) return;
    if (g_current == handle) PLTcursorSet(PLTCURSOR_NONE);
    const PLTbackend* b = PLTcurrent();
    if (b && b->cursorDrop) b->cursorDrop(handle);
    *c = Cursor{};
}

void PLTcursorSet(int handle) {
    if (handle != PLTCURSOR_NONE && handle != PLTCURSOR_ARROW && !find(handle)) handle = PLTCURSOR_NONE;
    if (handle == g_current) return;
    g_current = handle;
    g_step = 0;
    g_stepStart = PLTnowMs();
    g_clockStarted = true;
    show();
}

int PLTcursorCurrent() { return g_current; }

void PLTcursorAnimate(uint32_t now) {
    Cursor* c = find(g_current);
    if (!c || c->steps.size() < 2) return;
    if (!g_clockStarted) {
        g_stepStart = now;
        g_clockStarted = true;
    }
    int before = c->steps[(size_t)g_step].frame;
    // Bounded: a long pause moves on by whole loops first.
    const uint32_t loop = c->loopMs;
    uint32_t elapsed = now - g_stepStart;
    if (loop > 0 && elapsed >= loop * 2) {
        uint32_t skip = elapsed / loop * loop - loop;
        g_stepStart += skip;
        elapsed -= skip;
    }
    while (elapsed >= c->steps[(size_t)g_step].delayMs) {
        elapsed -= c->steps[(size_t)g_step].delayMs;
        g_stepStart += c->steps[(size_t)g_step].delayMs;
        g_step = (g_step + 1) % (int)c->steps.size();
    }
    if (c->steps[(size_t)g_step].frame != before) show();
}

void PLTpointerPos(int* x, int* y) {
    // Asked each time: the window may have moved or changed its mode under a pointer
    // that did not move, and then no event tells where the pointer now is.
    const PLTbackend* b = PLTcurrent();
    int px = 0, py = 0;
    if (!b || !b->pointerPos || !b->pointerPos(&px, &py)) PLTmousePos(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}
