#include "platform/sdl/sdlx11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <X11/Xlib.h>

namespace {

bool x11(SDL_Window* w, Display** d, Window* xw) {
    if (!w) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *d = info.info.x11.display;
    *xw = info.info.x11.window;
    return *d != nullptr && *xw != 0;
}

}  // namespace

bool SDLXbare(SDL_Window* w) {
    Display* d;
    Window xw;
    if (!x11(w, &d, &xw)) return false;
    // A window manager is the one client that redirects the root window's structure
    // requests; there can be only one.
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, DefaultRootWindow(d), &a)) return false;
    return (a.all_event_masks & SubstructureRedirectMask) == 0;
}

bool SDLXsetGeometry(SDL_Window* w, int x, int y, int width, int height) {
    Display* d;
    Window xw;
    if (!x11(w, &d, &xw) || width <= 0 || height <= 0) return false;
    XMoveResizeWindow(d, xw, x, y, (unsigned)width, (unsigned)height);
    XFlush(d);
    return true;
}

bool SDLXpointer(SDL_Window* w, int* x, int* y, int* screenX, int* screenY) {
    Display* d;
    Window xw;
    if (!x11(w, &d, &xw)) return false;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    // False when the pointer is on another screen: then nothing is known.
    if (!XQueryPointer(d, xw, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    *x = wx;
    *y = wy;
    if (screenX) *screenX = rx;
    if (screenY) *screenY = ry;
    return true;
}
