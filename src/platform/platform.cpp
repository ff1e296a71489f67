// Backend-independent half of the platform layer: the window registry, the thread's
// message queue, the instance lock and the game folder.
#include "platform/platform.h"
#include "platform/text.h"

#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const PLTbackend* g_backend = nullptr;

struct Window {
    PLTwndProc proc = nullptr;
    bool alive = false;
    bool destroying = false;
};
std::vector<Window> g_windows;  // handle h is g_windows[h - 1]
std::deque<PLTmsg> g_queue;

Window* find(PLTwindow w) {
    if (w == 0 || w > g_windows.size()) return nullptr;
    Window* win = &g_windows[w - 1];
    return win->alive ? win : nullptr;
}

std::string g_runtimeDir;
int g_lockFd = -1;
std::string g_gameFolder = ".";

}  // namespace

int PLTinit(const PLTbackend* backend) {
    g_backend = backend;
    g_windows.clear();
    g_queue.clear();
    if (backend->init && !backend->init()) {
        g_backend = nullptr;
        return 0;
    }
    return 1;
}

void PLTshutdown() {
    if (g_backend && g_backend->shutdown) g_backend->shutdown();
    g_backend = nullptr;
    g_windows.clear();
    g_queue.clear();
}

const PLTbackend* PLTcurrent() { return g_backend; }

// ------------------------------------------------------------------ windows
int PLTwindowCreate(const char* title, PLTwndProc proc) {
    if (!g_backend) return 0;
    g_windows.push_back(Window{proc, true, false});
    PLTwindow h = (PLTwindow)g_windows.size();
    if (g_backend->windowCreate && !g_backend->windowCreate(h, SJIStoUtf8(title).c_str())) {
        g_windows.back().alive = false;
        return 0;
    }
    return (int)h;
}

int PLTwindowAlive(PLTwindow w) { return find(w) != nullptr; }

void PLTwindowDestroy(PLTwindow w) {
    Window* win = find(w);
    if (!win || win->destroying) return;
    win->destroying = true;
    win->proc(w, PLTM_DESTROY, 0, 0);
    win = find(w);
    if (!win) return;
    win->alive = false;
    if (g_backend && g_backend->windowDestroy) g_backend->windowDestroy(w);
}

void PLTwindowShow(PLTwindow w, int show) {
    if (find(w) && g_backend->windowShow) g_backend->windowShow(w, show);
}
void PLTwindowMove(PLTwindow w, int x, int y, int width, int height) {
    if (find(w) && g_backend->windowMove) g_backend->windowMove(w, x, y, width, height);
}
void PLTwindowSetTitle(PLTwindow w, const char* title) {
    if (find(w) && g_backend->windowSetTitle) g_backend->windowSetTitle(w, SJIStoUtf8(title).c_str());
}

// ------------------------------------------------------------------ messages
static void pump() {
    if (g_backend && g_backend->pumpEvents) g_backend->pumpEvents();
}

bool PLTpeekMessage(PLTmsg* out) {
    if (g_queue.empty()) pump();
    if (g_queue.empty()) return false;
    if (out) *out = g_queue.front();
    return true;
}

bool PLTgetMessage(PLTmsg* out) {
    if (g_queue.empty()) pump();
    if (g_queue.empty()) return false;
    if (out) *out = g_queue.front();
    g_queue.pop_front();
    return true;
}

void PLTpostMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam) {
    g_queue.push_back(PLTmsg{w, message, wParam, lParam});
}

void PLTpostQuit(int code) { g_queue.push_back(PLTmsg{0, PLTM_QUIT, (uint64_t)code, 0}); }

int64_t PLTsendMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam) {
    Window* win = find(w);
    if (!win) return 0;
    return win->proc(w, message, wParam, lParam);
}

int64_t PLTdispatch(const PLTmsg* m) {
    // A message for a window that is gone (a completion posted before destruction,
    // say) finds nobody and is dropped.
    return PLTsendMessage(m->window, m->message, m->wParam, m->lParam);
}

int64_t PLTdefWindowProc(PLTwindow w, uint32_t message, uint64_t, int64_t) {
    if (message == PLTM_CLOSE) PLTwindowDestroy(w);
    return 0;
}

// ------------------------------------------------------------------ message boxes
int PLTmessageBox(PLTwindow owner, const char* text, const char* title, uint32_t type) {
    if (!g_backend || !g_backend->messageBox) return PLTID_OK;
    return g_backend->messageBox(owner, SJIStoUtf8(text).c_str(), SJIStoUtf8(title).c_str(), type);
}

// ------------------------------------------------------------------ clock
uint32_t PLTnowMs() { return g_backend && g_backend->nowMs ? g_backend->nowMs() : 0; }
void PLTsleepMs(uint32_t ms) {
    if (g_backend && g_backend->sleepMs) g_backend->sleepMs(ms);
}
void PLTidle() {
    if (g_backend && g_backend->idle) g_backend->idle();
}

// ------------------------------------------------------------------ instance lock
void PLTsetRuntimeDir(const char* hostDir) { g_runtimeDir = hostDir ? hostDir : ""; }

static std::string runtimeDir() {
    if (!g_runtimeDir.empty()) return g_runtimeDir;
    // The user's own runtime folder; never a world-writable shared one.
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) {
        struct stat st;
        if (stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 0022)) return xdg;
    }
    const char* home = std::getenv("HOME");
    std::string dir = std::string(home && *home ? home : ".") + "/.cache";
    mkdir(dir.c_str(), 0700);
    dir += "/kestrel";
    mkdir(dir.c_str(), 0700);
    return dir;
}

int PLTlockInstance(const char* name) {
    if (g_lockFd >= 0) return 1;
    std::string path = runtimeDir() + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 1;  // no place for a lock: do not keep the game from starting
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return errno == EWOULDBLOCK ? 0 : 1;
    }
    g_lockFd = fd;
    return 1;
}

void PLTunlockInstance() {
    if (g_lockFd >= 0) {
        flock(g_lockFd, LOCK_UN);
        close(g_lockFd);
        g_lockFd = -1;
    }
}

// ------------------------------------------------------------------ display
int PLTdisplayOpen(int width, int height, int fullscreen) {
    if (!g_backend || !g_backend->displayOpen) return 0;
    return g_backend->displayOpen(width, height, fullscreen);
}
void PLTdisplayClose() {
    if (g_backend && g_backend->displayClose) g_backend->displayClose();
}
void PLTpresent(const uint32_t* page, int pitchBytes, int width, int height, const PLTrect* rects, int count,
                int dx, int dy) {
    if (g_backend && g_backend->present) g_backend->present(page, pitchBytes, width, height, rects, count, dx, dy);
}

// ------------------------------------------------------------------ game folder
void PLTsetGameFolder(const char* hostPath) {
    g_gameFolder = hostPath && *hostPath ? hostPath : ".";
    while (g_gameFolder.size() > 1 && g_gameFolder.back() == '/') g_gameFolder.pop_back();
}
const char* PLTgameFolder() { return g_gameFolder.c_str(); }
