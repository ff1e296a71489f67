// The engine's seam to the machine, in place of the Windows and DirectX interfaces.
// A few procedural calls per area, served by the backend chosen at start-up through
// one table of function pointers. Texts crossing this seam are code page 932; the
// layer converts them for the host. This header includes no engine header.
#pragma once
#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------------ windows and messages
using PLTwindow = uint32_t;  // 0 = none

struct PLTmsg {
    PLTwindow window;  // 0 for thread messages (the quit message)
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

using PLTwndProc = int64_t (*)(PLTwindow window, uint32_t message, uint64_t wParam, int64_t lParam);

// Message numbers of the window messages the engine handles.
enum : uint32_t {
    PLTM_NULL = 0x0000,
    PLTM_DESTROY = 0x0002,
    PLTM_MOVE = 0x0003,
    PLTM_ACTIVATE = 0x0006,
    PLTM_PAINT = 0x000F,
    PLTM_CLOSE = 0x0010,
    PLTM_QUIT = 0x0012,
    PLTM_ACTIVATEAPP = 0x001C,
    PLTM_SETCURSOR = 0x0020,
    PLTM_KEYDOWN = 0x0100,
    PLTM_KEYUP = 0x0101,
    PLTM_CHAR = 0x0102,
    PLTM_SYSKEYDOWN = 0x0104,
    PLTM_SYSKEYUP = 0x0105,
    PLTM_INITMENU = 0x0116,
    PLTM_SYSCOMMAND = 0x0112,
    PLTM_MOUSEWHEEL = 0x020A,
    PLTM_USER = 0x0400,  // private messages start here
};

int PLTwindowCreate(const char* title, PLTwndProc proc);  // handle, 0 on failure
int PLTwindowAlive(PLTwindow w);
// Sends PLTM_DESTROY to the window procedure synchronously, then the window is gone:
// messages posted to it later are dropped.
void PLTwindowDestroy(PLTwindow w);
void PLTwindowShow(PLTwindow w, int show);
void PLTwindowMove(PLTwindow w, int x, int y, int width, int height);
void PLTwindowSetTitle(PLTwindow w, const char* title);

// The thread's message queue. Peek looks without removing (after letting the backend
// turn its native events into messages); get removes the first message.
bool PLTpeekMessage(PLTmsg* out);
bool PLTgetMessage(PLTmsg* out);
void PLTpostMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam);
void PLTpostQuit(int code);
int64_t PLTsendMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t PLTdispatch(const PLTmsg* m);
// What the system does with a message the window procedure does not handle.
int64_t PLTdefWindowProc(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam);

// ------------------------------------------------------------------ message boxes
// Button sets and icons as the game's scripts pass them; results likewise.
enum : uint32_t {
    PLTMB_OK = 0x0,
    PLTMB_OKCANCEL = 0x1,
    PLTMB_ABORTRETRYIGNORE = 0x2,
    PLTMB_YESNOCANCEL = 0x3,
    PLTMB_YESNO = 0x4,
    PLTMB_RETRYCANCEL = 0x5,
    PLTMB_BUTTONMASK = 0xF,
    PLTMB_ICONMASK = 0xF0,
    PLTMB_DEFMASK = 0xF00,
};
enum : int { PLTID_OK = 1, PLTID_CANCEL = 2, PLTID_ABORT = 3, PLTID_RETRY = 4, PLTID_IGNORE = 5, PLTID_YES = 6, PLTID_NO = 7 };
int PLTmessageBox(PLTwindow owner, const char* text, const char* title, uint32_t type);

// ------------------------------------------------------------------ clock
uint32_t PLTnowMs();           // wrapping millisecond clock
void PLTsleepMs(uint32_t ms);
void PLTidle();                // the loop found nothing to do and will poll again at once

// ------------------------------------------------------------------ instance lock
// One running copy per user: an advisory lock on a file in the user's runtime folder.
// 1 = this process holds it, 0 = another copy holds it.
int PLTlockInstance(const char* name);
void PLTunlockInstance();
void PLTsetRuntimeDir(const char* hostDir);  // tests: a folder of their own

// ------------------------------------------------------------------ display
struct PLTrect {
    int32_t left, top, right, bottom;
};
int PLTdisplayOpen(int width, int height, int fullscreen);  // 1 ok
void PLTdisplayClose();
// Shows the given rectangles (page coordinates; none = the whole page) of a 32-bit
// B,G,R,x page, moved by (dx, dy) on the screen.
void PLTpresent(const uint32_t* page, int pitchBytes, int width, int height, const PLTrect* rects, int count,
                int dx, int dy);

// ------------------------------------------------------------------ game folder
void PLTsetGameFolder(const char* hostPath);  // host encoding (UTF-8)
const char* PLTgameFolder();                  // host path, no trailing slash

// ------------------------------------------------------------------ backend
struct PLTbackend {
    const char* name;
    int (*init)();
    void (*shutdown)();
    uint32_t (*nowMs)();
    void (*sleepMs)(uint32_t ms);
    void (*idle)();
    void (*pumpEvents)();  // native events -> PLTpostMessage
    int (*windowCreate)(PLTwindow w, const char* titleUtf8);
    void (*windowDestroy)(PLTwindow w);
    void (*windowShow)(PLTwindow w, int show);
    void (*windowMove)(PLTwindow w, int x, int y, int width, int height);
    void (*windowSetTitle)(PLTwindow w, const char* titleUtf8);
    int (*messageBox)(PLTwindow owner, const char* textUtf8, const char* titleUtf8, uint32_t type);
    int (*displayOpen)(int width, int height, int fullscreen);
    void (*displayClose)();
    void (*present)(const uint32_t* page, int pitchBytes, int width, int height, const PLTrect* rects, int count,
                    int dx, int dy);
};

// Selects the backend; its init runs here. 1 ok, 0 when the backend cannot start.
int PLTinit(const PLTbackend* backend);
void PLTshutdown();
const PLTbackend* PLTcurrent();
