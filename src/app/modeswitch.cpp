/*
 * Moves the running game between a desktop window and fullscreen in two halves. switchTo suspends
 * movies, saves graphics state, hides the window, changes the display mode and posts
 * WM_MODESWITCHED. WINwndProc hands that message to WINmodeSwitched, which shows and places the
 * window and reloads the cursor. WINswitching stays 1 across both halves, so a second request in
 * between returns without doing anything.
 */
#include "app/modeswitch.h"
#include "base/appstate.h"
#include "app/desktop.h"
#include "input/devices.h"
#include "app/inputcmd.h"
#include "app/window.h"
#include "base/checked.h"
#include "base/trace.h"
#include "graphics/device.h"
#include "graphics/present.h"
#include "save/global.h"
#include "script/vars.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/movie.h"

int32_t WINswitching;

namespace {

char g_savedCursor[260];

void switchTo(int32_t fullscreen) {
    const PLTwindow w = AppState.mainWindow;
    WINswitching = 1;
    WINswitchingMode = 1;
    if (fullscreen) DSKsave();
    MOVsuspendAll();
    DXGLsaveAll();
    // The name is kept before the cursor is unloaded, because the reload comes later: on the
    // failure path below or in WINmodeSwitched.
    STRcopy(g_savedCursor, sizeof g_savedCursor, CursorModel.cursorName);
    INPloadCursor(nullptr);
    PLTwindowShow(w, 0);
    const uint32_t flags = fullscreen ? (DXGLdevice.flags | kDevFullscreen) : (DXGLdevice.flags & ~kDevFullscreen);
    if (!DXGLchangeMode(w, DXGLdevice.width, DXGLdevice.height, DXGLdevice.bitsPerPixel, flags)) {
        // The display stayed in its old mode: so do the state, flag 21 and the window,
        // and no completion is posted (the original went on as if it had switched).
        MOVresumeAll();
        INPloadCursor(g_savedCursor);
        if (AppState.quitting == 0) PLTwindowShow(w, 1);
        WINswitchingMode = 0;
        WINswitching = 0;
        return;
    }
    AppState.fullscreen = fullscreen;
    WINsetStyle(fullscreen);
    MOVresumeAll();
    if (!fullscreen) DSKrestore();
    INPreinit(w);
    OGGreinit();
    // Posted rather than called, so the second half runs from message handling after this one has
    // returned.
    PLTpostMessage(w, WM_MODESWITCHED, (uint64_t)fullscreen, 0);
}

}  // namespace

void WINresetSwitch() {
    WINswitching = 0;
    WINswitchingMode = 0;
    g_savedCursor[0] = 0;
}

int32_t WINtoFullscreen() {
    TRACE("WINtoFullscreen");
    if (AppState.fullscreen != 0 || WINswitching) return 1;
    PLTrect outer, client;
    // The windowed position has to be stored now, before the display mode and the window change.
    if (PLTwindowRects(AppState.mainWindow, &outer, &client)) WINsetPos(outer.left, outer.top);
    switchTo(1);
    return 1;
}

int32_t WINtoWindowed() {
    TRACE("WINtoWindowed");
    if (AppState.fullscreen != 1 || WINswitching) return 1;
    switchTo(0);
    return 1;
}

void WINmodeSwitched(uint64_t wParam) {
    const PLTwindow w = AppState.mainWindow;
    if (AppState.quitting == 0) PLTwindowShow(w, 1);
    WINplace(0);
    INPloadCursor(g_savedCursor);
    PLTpostMessage(w, PLTM_PAINT, 0, PLTpackRect(PLTrect{0, 0, AppState.gameWidth, AppState.gameHeight}));
    if (AppState.quitting == 0) {
        if (wParam == 1) SAVsetGlobalFlag(21);
        else SAVclearGlobalFlag(21);
        GlobalVars[31] = 1;
    }
    WINswitchingMode = 0;
    if (AppState.loopRunning == 1) FRMpresentRect(nullptr);
    // Cleared last, so a switch asked for during the present above is still refused.
    WINswitching = 0;
}
