// Backend-independent half of the platform layer: the window registry, the thread's
// message queue, the instance lock and the game folder.
#include "platform/platform.h"
#include "platform/feed.h"
#include "platform/text.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Keeps the state that does not depend on the host (window handles, the message queue, the lock,
// the game folder) and passes the rest to a table of optional backend hooks, with a fallback where
// a hook is missing. PLTinit must come first: it installs the table and empties the registry and
// queue. Messages are posted to the queue, taken out by PLTgetMessage and sent through PLTdispatch
// to the window's proc, while PLTsendMessage calls the proc directly. The geometry helpers and
// PLToverlayCompose use no shared state. Nothing here takes a mutex, so the calls belong on one
// thread.
const PLTbackend* g_backend = nullptr;

// Entries are not erased while a backend runs, only marked dead, so an old handle cannot come to
// mean a newer window. The destroying flag covers the time when the proc is handling PLTM_DESTROY
// and the window still counts as alive.
struct Window {
    PLTwndProc proc = nullptr;
    bool alive = false;
    bool destroying = false;
};
std::vector<Window> g_windows;  // handle h is g_windows[h - 1]
std::deque<PLTmsg> g_queue;

// Handle 0 means no window, which is why the index is one less than the handle. The pointer is
// good only until the next PLTwindowCreate, since a growing vector may move its entries.
Window* find(PLTwindow w) {
    if (w == 0 || w > g_windows.size()) return nullptr;
    Window* win = &g_windows[w - 1];
    return win->alive ? win : nullptr;
}

std::string g_runtimeDir;
// -1 means no lock is held; otherwise the open descriptor is what holds it.
int g_lockFd = -1;
std::string g_gameFolder = ".";

}  // namespace

// The backend must not be null, but its init hook may be, which counts as success. The table is
// installed before init runs, so calls made from inside init already reach it; a failed init takes
// it out again.
int PLTinit(const PLTbackend* backend) {
    g_backend = backend;
    g_windows.clear();
    g_queue.clear();
    PLTfeedReset();
    PLTcursorResetAll();
    if (backend->init && !backend->init()) {
        g_backend = nullptr;
        return 0;
    }
    return 1;
}

void PLTshutdown() {
    // Audio closes while the backend is still in place. The windows are then dropped without
    // PLTM_DESTROY, so a proc that must clean up needs PLTwindowDestroy before this.
    PLTaudioClose();
    if (g_backend && g_backend->shutdown) g_backend->shutdown();
    g_backend = nullptr;
    g_windows.clear();
    g_queue.clear();
}

const PLTbackend* PLTcurrent() { return g_backend; }

// ------------------------------------------------------------------ windows
int PLTwindowCreate(const char* title, PLTwndProc proc) {
    if (!g_backend) return 0;
    // Registered before the backend is asked, so that messages sent while the host window is being
    // made find their proc.
    g_windows.push_back(Window{proc, true, false});
    PLTwindow h = (PLTwindow)g_windows.size();
    if (g_backend->windowCreate && !g_backend->windowCreate(h, SJIStoUtf8(title).c_str())) {
        // The dead entry stays, so the refused handle is not given out again.
        g_windows.back().alive = false;
        return 0;
    }
    return (int)h;
}

int PLTwindowAlive(PLTwindow w) { return find(w) != nullptr; }

void PLTwindowDestroy(PLTwindow w) {
    Window* win = find(w);
    // A proc that calls PLTwindowDestroy again while handling PLTM_DESTROY returns here instead of
    // recursing without end.
    if (!win || win->destroying) return;
    win->destroying = true;
    win->proc(w, PLTM_DESTROY, 0, 0);
    // Looked up again because the proc may have created windows and moved the vector, which would
    // leave the old pointer dangling.
    win = find(w);
    if (!win) return;
    // Marked dead before the host window goes, so anything the backend sends during its teardown
    // is dropped.
    win->alive = false;
    if (g_backend && g_backend->windowDestroy) g_backend->windowDestroy(w);
}

void PLTwindowShow(PLTwindow w, int show) {
    if (!find(w)) return;
    if (g_backend->windowShow) g_backend->windowShow(w, show);
    PLTfocusOnShow(w, show);
}
void PLTwindowMove(PLTwindow w, int x, int y, int width, int height) {
    if (find(w) && g_backend->windowMove) g_backend->windowMove(w, x, y, width, height);
}
void PLTwindowSetTitle(PLTwindow w, const char* title) {
    if (find(w) && g_backend->windowSetTitle) g_backend->windowSetTitle(w, SJIStoUtf8(title).c_str());
}
int PLTwindowRects(PLTwindow w, PLTrect* outer, PLTrect* client) {
    PLTrect o{}, c{};
    // On failure the result is 0 and both rectangles are still written, as zeros unless the hook
    // filled them.
    int ok = find(w) && g_backend->windowRects && g_backend->windowRects(w, &o, &c);
    if (outer) *outer = o;
    if (client) *client = c;
    return ok;
}

// ------------------------------------------------------------------ messages
static void pump() {
    if (g_backend && g_backend->pumpEvents) g_backend->pumpEvents();
}

bool PLTpeekMessage(PLTmsg* out) {
    // The host is asked for events only once the queue is empty, so messages already posted are
    // handled before new input is gathered.
    if (g_queue.empty()) pump();
    if (g_queue.empty()) return false;
    if (out) *out = g_queue.front();
    return true;
}

bool PLTgetMessage(PLTmsg* out) {
    // Does not wait: false means that nothing is there now. A null out still removes the message.
    if (!PLTpeekMessage(out)) return false;
    g_queue.pop_front();
    return true;
}

void PLTpostMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam) {
    g_queue.push_back(PLTmsg{w, message, wParam, lParam});
}

// Goes to window 0, which no proc serves, so PLTdispatch would drop it; the message loop has to
// look for PLTM_QUIT itself. It queues behind whatever was posted earlier.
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

int64_t PLTdefWindowProc(PLTwindow w, uint32_t message, uint64_t wParam, int64_t) {
    // A window's own proc sees PLTM_CLOSE first and can refuse to close by not passing it on to
    // here. The system menu's close is sent back through that proc for the same reason.
    if (message == PLTM_CLOSE) PLTwindowDestroy(w);
    // The system menu's close (the close box) asks the window to close.
    if (message == PLTM_SYSCOMMAND && (wParam & 0xFFF0) == PLTSC_CLOSE) return PLTsendMessage(w, PLTM_CLOSE, 0, 0);
    return 0;
}

// ------------------------------------------------------------------ message boxes
PLTboxButtons PLTmessageBoxButtons(uint32_t type) {
    // The labels of a Japanese system's message box.
    static const char* const kLabels[8] = {"", "OK", "キャンセル", "中止(A)", "再試行(R)", "無視(I)", "はい(Y)", "いいえ(N)"};
    PLTboxButtons b{};
    // Each id is also the index of its label, so the ids and the order of kLabels must stay in
    // step. The escape value is an index into this box's buttons, not an id; -1 means that no
    // button answers Escape.
    auto set = [&b](std::initializer_list<int> ids, int escape) {
        for (int id : ids) {
            b.ids[b.count] = id;
            b.labels[b.count] = kLabels[id];
            b.count++;
        }
        b.escapeIndex = escape;
    };
    switch (type & PLTMB_BUTTONMASK) {
    case PLTMB_OKCANCEL: set({PLTID_OK, PLTID_CANCEL}, 1); break;
    case PLTMB_ABORTRETRYIGNORE: set({PLTID_ABORT, PLTID_RETRY, PLTID_IGNORE}, -1); break;
    case PLTMB_YESNOCANCEL: set({PLTID_YES, PLTID_NO, PLTID_CANCEL}, 2); break;
    case PLTMB_YESNO: set({PLTID_YES, PLTID_NO}, -1); break;
    case PLTMB_RETRYCANCEL: set({PLTID_RETRY, PLTID_CANCEL}, 1); break;
    default: set({PLTID_OK}, 0); break;  // an unknown set shows OK alone
    }
    uint32_t def = type & PLTMB_DEFMASK;
    b.defaultIndex = def == PLTMB_DEFBUTTON2 ? 1 : def == PLTMB_DEFBUTTON3 ? 2 : 0;
    // A default beyond the last button falls back to the first: PLTMB_DEFBUTTON3 on a Yes/No box
    // gives index 2 with a count of 2, so it becomes 0.
    if (b.defaultIndex >= b.count) b.defaultIndex = 0;
    return b;
}

PLTboxIcon PLTmessageBoxIcon(uint32_t type) {
    switch (type & PLTMB_ICONMASK) {
    case PLTMB_ICONERROR: return PLTBOX_ERROR;
    case PLTMB_ICONEXCLAMATION: return PLTBOX_WARNING;
    case PLTMB_ICONQUESTION:
    case PLTMB_ICONINFORMATION: return PLTBOX_INFORMATION;
    default: return PLTBOX_NONE;
    }
}

int PLTmessageBox(PLTwindow owner, const char* text, const char* title, uint32_t type) {
    // With no box to show, the answer is PLTID_OK at once, whatever buttons the type asks for.
    if (!g_backend || !g_backend->messageBox) return PLTID_OK;
    return g_backend->messageBox(owner, SJIStoUtf8(text).c_str(), SJIStoUtf8(title).c_str(), type);
}

// ------------------------------------------------------------------ clock
uint32_t PLTnowMs() { return g_backend && g_backend->nowMs ? g_backend->nowMs() : 0; }
namespace {
// The C library counts years from 1900 and months from 0, hence the two additions. A leap second,
// 60, is held at 59, and nanoseconds are cut down to whole milliseconds.
void hostTime(PLTsystemTime* out, bool utc) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm t{};
    if (utc)
        gmtime_r(&now.tv_sec, &t);
    else
        localtime_r(&now.tv_sec, &t);
    *out = PLTsystemTime{(uint16_t)(t.tm_year + 1900), (uint16_t)(t.tm_mon + 1), (uint16_t)t.tm_wday,
                         (uint16_t)t.tm_mday,          (uint16_t)t.tm_hour,      (uint16_t)t.tm_min,
                         (uint16_t)(t.tm_sec > 59 ? 59 : t.tm_sec), (uint16_t)(now.tv_nsec / 1000000)};
}
void backendTime(PLTsystemTime* out, bool utc) {
    if (!out) return;
    if (g_backend && g_backend->localTime)
        g_backend->localTime(out);
    else
        hostTime(out, utc);
}
}  // namespace
void PLTlocalTime(PLTsystemTime* out) { backendTime(out, false); }
void PLTutcTime(PLTsystemTime* out) { backendTime(out, true); }
void PLTsleepMs(uint32_t ms) {
    if (g_backend && g_backend->sleepMs) g_backend->sleepMs(ms);
}
void PLTidle() {
    if (g_backend && g_backend->idle) g_backend->idle();
}

// ------------------------------------------------------------------ instance lock
void PLTsetRuntimeDir(const char* hostDir) { g_runtimeDir = hostDir ? hostDir : ""; }

static std::string runtimeDir() {
    // A folder set through PLTsetRuntimeDir is taken as it is, without the checks below.
    if (!g_runtimeDir.empty()) return g_runtimeDir;
    // The user's own runtime folder; never a world-writable shared one.
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) {
        struct stat st;
        // Taken only if it is a real folder of this user that neither group nor others may write
        // to (mask 0022); otherwise the cache folder under HOME is used.
        if (stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 0022)) return xdg;
    }
    const char* home = std::getenv("HOME");
    std::string dir = std::string(home && *home ? home : ".") + "/.cache";
    // Failure is ignored, as the folder usually exists already; a folder that truly cannot be made
    // shows up when PLTlockInstance opens its file.
    mkdir(dir.c_str(), 0700);
    dir += "/kestrel";
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string PLTgameFolderAbsolute() {
    // Given null, realpath allocates the result, which is freed below. It fails for a missing
    // folder, and then the path comes back as it was set.
    char* real = realpath(g_gameFolder.c_str(), nullptr);
    if (!real) return g_gameFolder;
    std::string path(real);
    std::free(real);
    return path;
}

std::string PLTinstanceLockPath(const char* name) {
    // The folder itself by its device and inode: no two folders share them, and a folder
    // reached by another path, or renamed while a copy runs, keeps them.
    const std::string folder = PLTgameFolderAbsolute();
    struct stat st;
    // Enough for two 64-bit numbers in hex: 16 digits, a dash, 16 digits and the ending zero make
    // 34.
    char id[40];
    if (stat(folder.c_str(), &st) == 0) {
        std::snprintf(id, sizeof id, "%llx-%llx", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
    } else {
        // No such folder (nothing will run in it): its path, as 64-bit FNV-1a.
        uint64_t h = 0xcbf29ce484222325ull;
        // The bytes are read as unsigned so that those above 0x7F, common in UTF-8 names, are not
        // sign-extended. The product wraps at 64 bits, as the hash expects.
        for (const unsigned char c : folder) h = (h ^ c) * 0x100000001b3ull;
        std::snprintf(id, sizeof id, "%016llx", (unsigned long long)h);
    }
    return runtimeDir() + "/" + name + "-" + id + ".lock";
}

int PLTlockInstance(const char* name) {
    // One lock per process: once it is held, further calls succeed whatever name they give.
    if (g_lockFd >= 0) return 1;
    const std::string path = PLTinstanceLockPath(name);
    // O_CLOEXEC matters because a program started from here would otherwise inherit the descriptor
    // and keep the lock after this process ends.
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
        // The file itself stays on disk. If it were deleted, one copy could hold a lock on the
        // removed file while another locked a new one of the same name.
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
    if (!page || width <= 0 || height <= 0 || pitchBytes < width * 4) return;
    if (g_backend && g_backend->present) g_backend->present(page, pitchBytes, width, height, rects, count, dx, dy);
}
void PLTsetVsync(int on) {
    if (g_backend && g_backend->setVsync) g_backend->setVsync(on);
}

PLTrect PLTpresentClip(PLTrect r, int w, int h, int screenW, int screenH, int dx, int dy) {
    // The page rectangle lands at (left + dx, top + dy); keep both sides inside.
    PLTrect c;
    // Since dx is added later, the screen's limits are moved back by it. With a 640-wide page and
    // screen and dx = 100, right becomes min(640, 540) = 540, which lands at 640; with dx = -10,
    // left becomes 10, which lands at 0.
    c.left = std::max({r.left, 0, -dx});
    c.top = std::max({r.top, 0, -dy});
    c.right = std::min({r.right, w, screenW - dx});
    c.bottom = std::min({r.bottom, h, screenH - dy});
    // Nothing visible gives an empty rectangle, not a reversed one, so PLTpresentCopy never copies
    // a negative range.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

PLTrect PLTpresentCopy(const uint32_t* page, int pitchBytes, int w, int h, PLTrect r, uint32_t* screen, int screenW,
                       int screenH, int dx, int dy) {
    PLTrect c = PLTpresentClip(r, w, h, screenW, screenH, dx, dy);
    // Rows are stepped in pixels, so pitchBytes has to be a multiple of 4. The screen has no
    // padding: its rows are exactly screenW apart.
    const size_t pitch = (size_t)pitchBytes / 4;
    for (int y = c.top; y < c.bottom; y++)
        std::copy(page + (size_t)y * pitch + c.left, page + (size_t)y * pitch + c.right,
                  screen + (size_t)(y + dy) * screenW + (c.left + dx));
    // The part actually drawn, in screen coordinates.
    return PLTrect{c.left + dx, c.top + dy, c.right + dx, c.bottom + dy};
}

PLTrect PLTpageRect(int windowW, int windowH, int pageW, int pageH) {
    if (windowW <= 0 || windowH <= 0 || pageW <= 0 || pageH <= 0) return PLTrect{0, 0, 0, 0};
    int64_t w = windowW, h = windowH;
    // Compares the two shapes by cross-multiplying in 64 bits, without fractions. A 640x480 page
    // in a 1920x1080 window: 921600 is more than 691200, so the width becomes 1080 * 640 / 480 =
    // 1440, and the page sits at left 240, right 1680.
    if (w * pageH <= h * pageW) h = w * pageH / pageW;  // bars above and below
    else w = h * pageW / pageH;                         // bars left and right
    int left = (int)((windowW - w) / 2), top = (int)((windowH - h) / 2);
    return PLTrect{left, top, left + (int)w, top + (int)h};
}

void PLTwindowToPageUnclamped(const PLTrect& r, int pageW, int pageH, int wx, int wy, int* px, int* py) {
    // Rounded down, so that a point left of or above the page never reads as its edge.
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int64_t w = r.right - r.left, h = r.bottom - r.top;
    int64_t x = w > 0 ? floorDiv(((int64_t)wx - r.left) * pageW, w) : 0;
    int64_t y = h > 0 ? floorDiv(((int64_t)wy - r.top) * pageH, h) : 0;
    if (px) *px = (int)std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
    if (py) *py = (int)std::clamp<int64_t>(y, INT32_MIN, INT32_MAX);
}

void PLTwindowToPage(const PLTrect& r, int pageW, int pageH, int wx, int wy, int* px, int* py) {
    int x, y;
    PLTwindowToPageUnclamped(r, pageW, pageH, wx, wy, &x, &y);
    // Points in the bars go to the nearest edge pixel, at most pageW - 1; an empty page gives 0.
    if (px) *px = std::clamp(x, 0, std::max(pageW - 1, 0));
    if (py) *py = std::clamp(y, 0, std::max(pageH - 1, 0));
}

void PLTpageToWindow(const PLTrect& r, int pageW, int pageH, int px, int py, int* wx, int* wy) {
    int64_t w = r.right - r.left, h = r.bottom - r.top;
    if (pageW <= 0 || pageH <= 0) pageW = pageH = 1;
    // Aims at the middle of the page pixel, hence 2 * px + 1 over 2 * pageW. With a 640-wide page
    // drawn from 240 to 1680, px 0 gives 240 + 1440 / 1280 = 241, which PLTwindowToPage turns back
    // into 0.
    if (wx) *wx = r.left + (int)(((int64_t)px * 2 + 1) * w / (2 * pageW));
    if (wy) *wy = r.top + (int)(((int64_t)py * 2 + 1) * h / (2 * pageH));
}

// Keeps the low 16 bits of each side, left lowest. Going through uint16_t stops a negative side
// from spilling ones into its neighbours.
int64_t PLTpackRect(const PLTrect& r) {
    return (int64_t)((uint64_t)(uint16_t)r.left | (uint64_t)(uint16_t)r.top << 16 |
                     (uint64_t)(uint16_t)r.right << 32 | (uint64_t)(uint16_t)r.bottom << 48);
}
PLTrect PLTunpackRect(int64_t v) {
    uint64_t u = (uint64_t)v;
    // The cast to int16_t restores the sign: -5 is packed as 0xFFFB and comes back as -5. Only
    // -32768 to 32767 survive the trip; 40000 would return as -25536.
    return PLTrect{(int16_t)(u & 0xFFFF), (int16_t)(u >> 16 & 0xFFFF), (int16_t)(u >> 32 & 0xFFFF),
                   (int16_t)(u >> 48 & 0xFFFF)};
}
int64_t PLTpackPoint(int x, int y) { return (int64_t)((uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16); }
void PLTunpackPoint(int64_t v, int* x, int* y) {
    if (x) *x = (int16_t)(v & 0xFFFF);
    if (y) *y = (int16_t)(v >> 16 & 0xFFFF);
}

// ------------------------------------------------------------------ desktop and pointer
void PLTdesktopSize(int* width, int* height) {
    int w = 0, h = 0;
    if (g_backend && g_backend->desktop) g_backend->desktop(&w, &h, nullptr);
    if (w <= 0 || h <= 0) w = 1024, h = 768;  // nothing to ask: a common desktop
    if (width) *width = w;
    if (height) *height = h;
}
PLTrect PLTworkArea() {
    int w = 0, h = 0;
    PLTrect r{0, 0, 0, 0};
    if (g_backend && g_backend->desktop) g_backend->desktop(&w, &h, &r);
    // No usable work area from the backend: the whole desktop stands in, itself never empty.
    if (r.right <= r.left || r.bottom <= r.top) {
        PLTdesktopSize(&w, &h);
        r = PLTrect{0, 0, w, h};
    }
    return r;
}
void PLTwarpPointer(int x, int y) {
    if (g_backend && g_backend->warpPointer) g_backend->warpPointer(x, y);
}

// ------------------------------------------------------------------ game folder
void PLTsetGameFolder(const char* hostPath) {
    g_gameFolder = hostPath && *hostPath ? hostPath : ".";
    while (g_gameFolder.size() > 1 && g_gameFolder.back() == '/') g_gameFolder.pop_back();
}
const char* PLTgameFolder() { return g_gameFolder.c_str(); }

PLTfolderState PLTgameFolderState() {
    struct stat st;
    // ENOTDIR means that some part of the path before its end is a file, so it is reported like a
    // path that names a file.
    if (stat(g_gameFolder.c_str(), &st) != 0) return errno == ENOTDIR ? PLTFOLDER_NOT_A_FOLDER : PLTFOLDER_MISSING;
    if (!S_ISDIR(st.st_mode)) return PLTFOLDER_NOT_A_FOLDER;
    DIR* d = opendir(g_gameFolder.c_str());
    if (!d) return PLTFOLDER_OK;  // unreadable: the file layer says what it cannot open
    bool empty = true;
    while (const dirent* e = readdir(d)) {
        // The two entries every folder has do not count; the first other name, hidden ones
        // included, settles the answer.
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) {
            empty = false;
            break;
        }
    }
    closedir(d);
    return empty ? PLTFOLDER_EMPTY : PLTFOLDER_OK;
}

// ------------------------------------------------------------------ movie windows
void PLTdisplayOverlays(const PLToverlay* list, int count) {
    // An empty list is still passed on, so the backend learns that no movie window is left to
    // draw.
    if (count < 0 || !list) count = 0;
    if (g_backend && g_backend->overlays) g_backend->overlays(list, count);
}

void PLToverlayCompose(const uint32_t* base, uint32_t* out, int width, int height, const PLToverlay* list,
                       int count) {
    if (width <= 0 || height <= 0) return;
    // The same buffer may serve as both, and the pictures are then drawn straight onto it. Later
    // entries in the list cover earlier ones.
    if (base != out) std::copy(base, base + (size_t)width * height, out);
    for (int i = 0; i < count; i++) {
        const PLToverlay& o = list[i];
        if (!o.pixels || o.width <= 0 || o.height <= 0) continue;
        // The picture has the rectangle's size; a rectangle of another size is cut to it.
        const int64_t left = o.pageRect.left, top = o.pageRect.top;
        const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
        // A 320-wide picture at left -20, right 300 on a 640-wide page gives x0 = 0 and x1 = 300,
        // so each row is read from its column 20.
        const int64_t x1 = std::min<int64_t>({left + o.width, (int64_t)o.pageRect.right, width});
        const int64_t y1 = std::min<int64_t>({top + o.height, (int64_t)o.pageRect.bottom, height});
        // Needed because a reversed range would reach the copy below; an empty height simply never
        // enters the loop.
        if (x1 <= x0) continue;  // wholly beside the page: nothing to copy
        for (int64_t y = y0; y < y1; y++) {
            const uint32_t* src = o.pixels + (size_t)(y - top) * o.width + (x0 - left);
            std::copy(src, src + (x1 - x0), out + (size_t)y * width + x0);
        }
    }
}
