/*
 * Creates and places the main window, remembers its position and turns platform messages into
 * engine actions. WINwndProc receives the messages: destruction and an outside close go to
 * shutDown, while the system menu's close goes to closeBox, which queues commands instead of
 * ending at once. AppState links the parts: drawing gates painting and the remembering of moves,
 * and loopRunning lets shutDown run its work once. The position lives in global values 11 and 12,
 * written by WINsetPos and corrected by WINgetPos.
 */
#include "app/window.h"
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "app/engine.h"
#include "app/inputcmd.h"
#include "app/modeswitch.h"
#include "input/ime.h"
#include "base/trace.h"
#include "graphics/device.h"
#include "graphics/present.h"
#include "save/global.h"
#include "script/vars.h"
#include "sound/movie.h"
#include "text/excmd.h"

// "dada！！der": the two full-width exclamation marks are 0x81 0x49 in code page 932.
const char kWindowClass[] = "KESTREL_GAMES_CLASS";
int32_t WINshutdowns;

namespace {

// Added to stored coordinates so that 0 can mean "nothing remembered": x = 0 is stored as 65536.
constexpr int32_t kPosBias = 0x10000;

struct Frame {
    int32_t width, height;  // the window's size for an 800x600 client area
    int32_t border, caption;
};

// The frame the platform puts around the client area (none in fullscreen).
Frame frameOf(int32_t clientW, int32_t clientH) {
    PLTrect outer{}, client{};
    Frame f{clientW, clientH, 0, 0};
    if (!PLTwindowRects(AppState.mainWindow, &outer, &client)) return f;
    // What surrounds the client area is measured on the real window and added to the wanted client
    // size. An outer 816x639 around a client of 800x600 that starts 8 right and 31 down gives
    // width 816, height 639, border 8 and caption 31 - 8 = 23.
    f.width += (outer.right - outer.left) - (client.right - client.left);
    f.height += (outer.bottom - outer.top) - (client.bottom - client.top);
    f.border = client.left - outer.left;
    f.caption = client.top - outer.top - f.border;
    return f;
}

void centred(const Frame& f, int32_t* x, int32_t* y) {
    *x = (AppState.screenWidth - f.width) / 2;
    *y = (AppState.screenHeight - f.height) / 2;
}

// Destruction and a close from outside shut the engine down exactly once.
void shutDown() {
    // A destroy message that follows a close finds loopRunning at 0 and returns here.
    if (AppState.loopRunning != 1) return;
    AppState.drawing = 0;
    // Has to be set before WINtoWindowed: with quitting set, WINmodeSwitched neither shows the
    // window nor clears the flag 21 set below.
    AppState.quitting = 1;
    if (AppState.fullscreen == 1) {
        WINtoWindowed();
        SAVsetGlobalFlag(21);  // the next start is fullscreen again
    }
    CursorModel.winCursor = 0;  // forgotten, not freed: the platform goes with the window
    WINshutdowns++;
    ENGterm();
    AppState.loopRunning = 0;
}

void closeBox() {
    // A quit is already under way, so the click adds nothing.
    if (GlobalVars[10] != 0) return;
    if (MOVisPlaying()) MOVclose(-1);
    const int32_t word = 0;
    // Bit 30 of the returned flags decides whether the quit request is queued as well as the open
    // one.
    const uint32_t flags = (uint32_t)EXCqueue(2, 1, 0, &word);
    // Both go to the head: the open request is served first.
    if (flags & (1u << 30)) {
        const int32_t quit = 241 | (1 << 8);
        EXCqueue(19, -1, -1, &quit);
    }
    const int32_t open = 1 | (1 << 8);
    EXCqueue(19, -1, -1, &open);
}

}  // namespace

int WINcreate(uint32_t, int) {
    AppState.mainWindow = (PLTwindow)PLTwindowCreate(kWindowTitle, WINwndProc);
    // The window must exist by now, since WINplace measures and moves AppState.mainWindow.
    WINplace(0);
    WINsetStyle(AppState.fullscreen);
    return 1;
}

int32_t WINsetStyle(int32_t fullscreen) {
    // The platform window has no styles: fullscreen is the display's mode.
    return fullscreen;
}

int32_t WINsetPos(int32_t x, int32_t y) {
    SAVsetGlobalValue(11, (int32_t)((uint32_t)x + kPosBias));
    SAVsetGlobalValue(12, (int32_t)((uint32_t)y + kPosBias));
    return 1;
}

int32_t WINgetPos(int32_t* outX, int32_t* outY) {
    const Frame f = frameOf(800, 600);
    int32_t x = SAVgetGlobalValue(11), y = SAVgetGlobalValue(12);
    // Nothing stored yet: the centred position is written and read back, so both cases go on with
    // biased values.
    if (x == 0 || y == 0) {
        int32_t cx, cy;
        centred(f, &cx, &cy);
        WINsetPos(cx, cy);
        x = SAVgetGlobalValue(11);
        y = SAVgetGlobalValue(12);
    }
    x = (int32_t)((uint32_t)x - kPosBias);
    y = (int32_t)((uint32_t)y - kPosBias);
    const int32_t x0 = x, y0 = y;
    const PLTrect work = PLTworkArea();
    // Tests the middle of the client area, 400 being half of 800, in 64 bits so that a large
    // stored x cannot overflow. With a work area from 0 to 1920, a width of 816 and a border of 8,
    // x = 1600 puts the middle at 2008 and x becomes 1920 - 816 = 1104. x = 1500 gives 1908 and
    // stays, though the window hangs over the edge.
    const int64_t mid = (int64_t)x + f.border + 400;
    if (mid <= work.left) x = work.left;
    if ((int64_t)x + f.border + 400 >= work.right) x = work.right - f.width;
    // Vertically, half the caption has to stay within reach. With caption 23 and border 8, h is
    // 11: above a work area starting at 0, y = -20 is pulled back to 0, while y = -19 stays.
    const int32_t h = f.caption / 2;
    if ((int64_t)y + f.border + f.caption - h <= work.top) y = work.top;
    if ((int64_t)y + f.border + h >= work.bottom) y = work.bottom - f.height;
    if (x != x0 || y != y0) WINsetPos(x, y);
    if (outX) *outX = x;
    if (outY) *outY = y;
    return 1;
}

void WINplace(int32_t centre) {
    TRACE("WINplace");
    const PLTwindow w = AppState.mainWindow;
    if (AppState.fullscreen == 1) {
        const Frame f = frameOf(AppState.screenWidth, AppState.screenHeight);
        PLTwindowMove(w, 0, 0, f.width, f.height);
    } else {
        const Frame f = frameOf(800, 600);
        int32_t x, y;
        if (centre) {
            centred(f, &x, &y);
            WINsetPos(x, y);
        } else {
            WINgetPos(&x, &y);
        }
        PLTwindowMove(w, x, y, f.width, f.height);
    }
    // Asks for the whole game area to be drawn again at the new place.
    PLTpostMessage(w, PLTM_PAINT, 0, PLTpackRect(PLTrect{0, 0, AppState.gameWidth, AppState.gameHeight}));
}

int WINmessageBox(PLTwindow window, const char* text, const char* caption, uint32_t type) {
    return PLTmessageBox(window, text, caption, type);
}

int64_t WINwndProc(PLTwindow window, uint32_t message, uint64_t wParam, int64_t lParam) {
    // Compared ahead of the switch because the number is a run-time value and cannot be a case
    // label; 0 means there is none.
    if (AppState.wheelMessage != 0 && message == AppState.wheelMessage) {
        INPwheelAccumulator += (int32_t)wParam;
        return PLTdefWindowProc(window, message, wParam, lParam);
    }
    switch (message) {
    case PLTM_DESTROY:
        shutDown();
        PLTpostQuit(1);
        return 0;
    case PLTM_CLOSE:
        if (AppState.loopRunning == 1) {
            shutDown();
            PLTpostQuit(1);
        }
        return 0;  // not destroyed by the default procedure
    case PLTM_MOVE: {
        PLTrect outer, client;
        // Moves in fullscreen, with drawing off or with another client size do not overwrite the
        // remembered windowed position.
        if (AppState.drawing == 1 && AppState.fullscreen == 0 && PLTwindowRects(window, &outer, &client) &&
            client.right - client.left == 800 && client.bottom - client.top == 600)
            WINsetPos(outer.left, outer.top);
        break;
    }
    case PLTM_ACTIVATE:
        INPactivate((wParam & 0xFFFF) != 0 ? 1 : 0);
        break;
    case PLTM_PAINT:
        if (AppState.drawing == 1) {
            const PLTrect r = PLTunpackRect(lParam);
            const Rectangle rect{r.left, r.top, r.right, r.bottom};
            FRMpresentRect(&rect);
        }
        return 0;
    case PLTM_ACTIVATEAPP:
        EngineState.active = (int32_t)wParam;
        // Losing the foreground in fullscreen returns the game to a window, except while the
        // device is reinitializing, a movie is closing or the game is quitting.
        if (AppState.fullscreen == 1 && DXGLdevice.reinitializing == 0 && AppState.quitting == 0 && wParam == 0 &&
            MOVclosing == 0)
            WINtoWindowed();
        break;
    case PLTM_SETCURSOR:
        INPupdateCursor(1);
        return 1;
    case PLTM_SYSKEYDOWN:
        if (wParam == 0x0D) {  // Alt+Enter
            // With drawing at 0, paint and move messages that arrive during the switch do nothing.
            AppState.drawing = 0;
            if (AppState.fullscreen == 1) WINtoWindowed();
            else WINtoFullscreen();
            INPclearTriggers(1, 1, 0, 0);
            EngineState.quietRequest = 1;
            AppState.drawing = 1;
            return 0;
        }
        if (wParam == 0x12 || wParam == 0x79) return 0;  // Alt alone, F10
        if (wParam == 0x73) {                             // Alt+F4
            // Requests the end through the same variable as GameEnd; shutDown is not called from
            // here.
            GlobalVars[10] = 1;
            return 0;
        }
        break;
    case PLTM_INITMENU:
        return 0;  // the platform's system menu has no size or maximise items to grey
    case PLTM_SYSCOMMAND:
        // As in the Win32 message, the low four bits are not part of the command and are masked
        // off.
        switch (wParam & 0xFFF0) {
        case PLTSC_SIZE:
        case PLTSC_MAXIMIZE: return 0;
        case PLTSC_CLOSE: closeBox(); return 0;
        default: break;
        }
        break;
    case PLTM_MOUSEWHEEL:
        // The high word is signed: a wParam of 0xFF880000 adds -120.
        INPwheelAccumulator += (int16_t)(uint16_t)(wParam >> 16);
        break;
    case PLTM_IME_STARTCOMPOSITION:
    case PLTM_IME_ENDCOMPOSITION:
    case PLTM_IME_COMPOSITION:
    case PLTM_IME_SETCONTEXT:
    case PLTM_IME_NOTIFY:
    case PLTM_IME_CONTROL:
    case PLTM_IME_COMPOSITIONFULL:
    case PLTM_IME_SELECT:
    case PLTM_IME_CHAR:
    case PLTM_IME_KEYDOWN:
    case PLTM_IME_KEYUP: {
        int64_t result = 0;
        // Message and parameters go by address: if the handler changes them and returns 0, the
        // default procedure below gets the changed values.
        if (IMEhandleMessage(window, &message, &wParam, &lParam, &result)) return result;
        break;
    }
    case WM_MODESWITCHED:
        WINmodeSwitched(wParam);
        break;
    default:
        break;
    }
    return PLTdefWindowProc(window, message, wParam, lParam);
}
