#include "platform/sdl/sdl.h"
#include "platform/feed.h"
#include "platform/overlays.h"
#include "platform/scale.h"
#include "platform/sdl/sdlkeys.h"
#include "platform/sdl/sdlx11.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct SdlState {
    SDL_Window* window = nullptr;
    PLTwindow handle = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Without a graphics processor (no renderer, or OpenGL drawn by the processor) the
    // page is drawn into the window's own surface, only where it changed.
    bool soft = false;
    SDL_Surface* surface = nullptr;  // the window surface last drawn whole
    int surfaceW = 0, surfaceH = 0;
    std::vector<uint32_t> staging;   // for a window surface not in the page's format
    PLTscaler scaler;
    int pageW = 0, pageH = 0;
    std::vector<uint32_t> screen;  // the presented page, kept to rebuild the texture
    // The movie windows over it; while there are any the texture shows `shown`.
    PLToverlayCopy overlays;
    std::vector<uint32_t> shown;
    bool fullscreen = false;
    int vsync = 0;
    SDL_Cursor* arrow = nullptr;
    std::map<int, std::vector<SDL_Cursor*>> cursors;
    SDL_Joystick* joy[kPLTjoysticks] = {};
    SDL_JoystickID joyId[kPLTjoysticks] = {-1, -1};
    // Hiding, showing and changing the mode make the window system move the focus back
    // and forth, late and in any order (the platform has already told the engine what
    // its own hide and show did). Focus events are held back until the window settles;
    // then the focus it really has is reported once.
    uint32_t settleUntil = 0;  // 0 = settled
};
SdlState S;
std::string g_error;

// ------------------------------------------------------------------ display
PLTrect outputPageRect() {
    int w = 0, h = 0;
    if (S.renderer) SDL_GetRendererOutputSize(S.renderer, &w, &h);
    return PLTpageRect(w, h, S.pageW, S.pageH);
}

// The page size the pointer is mapped for: the standard page until a display is open.
int pointerPageW() { return S.pageW > 0 ? S.pageW : 800; }
int pointerPageH() { return S.pageH > 0 ? S.pageH : 600; }

// The page's place in window coordinates, which the mouse uses.
PLTrect windowPageRect() {
    int w = 0, h = 0;
    if (S.window) SDL_GetWindowSize(S.window, &w, &h);
    return PLTpageRect(w, h, pointerPageW(), pointerPageH());
}

// The page the display shows: with movie windows over it, the composed copy.
const uint32_t* shownPage() { return S.overlays.empty() ? S.screen.data() : S.shown.data(); }

bool pageFormat(const SDL_Surface* f) {
    return f->format->BytesPerPixel == 4 && f->format->Rmask == 0xFF0000 && f->format->Gmask == 0xFF00 &&
           f->format->Bmask == 0xFF;
}

// Draws window rectangles of the page into the window surface and shows them; with no
// rectangles (or a new surface) the whole window, bars included.
void softDraw(const PLTrect* pageRects, int count) {
    SDL_Surface* f = S.window ? SDL_GetWindowSurface(S.window) : nullptr;
    if (!f || S.screen.empty()) return;
    const bool whole = !pageRects || f != S.surface || f->w != S.surfaceW || f->h != S.surfaceH;
    if (whole) {
        S.surface = f;
        S.surfaceW = f->w;
        S.surfaceH = f->h;
        PLTscalerSet(&S.scaler, S.pageW, S.pageH, PLTpageRect(f->w, f->h, S.pageW, S.pageH));
    }
    const bool direct = pageFormat(f);
    if (!direct) S.staging.resize((size_t)f->w * f->h);
    if (SDL_MUSTLOCK(f) && SDL_LockSurface(f) != 0) return;
    uint32_t* out = direct ? (uint32_t*)f->pixels : S.staging.data();
    const int pitch = direct ? f->pitch : f->w * 4;
    SDL_Rect rects[16];
    int n = 0;
    if (whole) {
        for (int y = 0; y < f->h; y++) std::memset((uint8_t*)out + (size_t)y * pitch, 0, (size_t)f->w * 4);
        PLTscaleDraw(S.scaler, shownPage(), S.scaler.place, out, pitch);
        rects[n++] = SDL_Rect{0, 0, f->w, f->h};
    } else {
        for (int i = 0; i < count && n < 16; i++) {
            const PLTrect d = PLTscaledRect(S.scaler, pageRects[i]);
            if (d.right <= d.left || d.bottom <= d.top) continue;
            PLTscaleDraw(S.scaler, shownPage(), d, out, pitch);
            rects[n++] = SDL_Rect{d.left, d.top, d.right - d.left, d.bottom - d.top};
        }
    }
    if (!direct) {
        for (int i = 0; i < n; i++) {
            const SDL_Rect& r = rects[i];
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, out + (size_t)r.y * f->w + r.x, pitch,
                              f->format->format, (uint8_t*)f->pixels + (size_t)r.y * f->pitch + (size_t)r.x * f->format->BytesPerPixel,
                              f->pitch);
        }
    }
    if (SDL_MUSTLOCK(f)) SDL_UnlockSurface(f);
    if (n > 0) SDL_UpdateWindowSurfaceRects(S.window, rects, n);
}

void render() {
    if (S.soft) {
        softDraw(nullptr, 0);
        return;
    }
    if (!S.renderer || !S.texture) return;
    PLTrect r = outputPageRect();
    SDL_Rect dst{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // Whole pixels when the page fits a whole number of times, else filtered.
    const bool whole = PLTwholeFactor(S.pageW, S.pageH, r) > 0;
    SDL_SetTextureScaleMode(S.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(S.renderer, 0, 0, 0, 255);
    SDL_RenderClear(S.renderer);
    SDL_RenderCopy(S.renderer, S.texture, nullptr, &dst);
    SDL_RenderPresent(S.renderer);
}

void dropDisplay() {
    if (S.texture) SDL_DestroyTexture(S.texture);
    if (S.renderer) SDL_DestroyRenderer(S.renderer);
    S.texture = nullptr;
    S.renderer = nullptr;
    S.soft = false;
    S.surface = nullptr;
}

// OpenGL that the processor draws (Mesa's llvmpipe and softpipe, the old software
// rasteriser): every frame would be uploaded and scaled by the processor, through the
// whole page, so the window surface is cheaper.
bool drawnByProcessor(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get ? reinterpret_cast<const char*>(get(0x1F01)) : nullptr;  // GL_RENDERER
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer") || std::strstr(name, "SWR"));
}

void settle() {
    S.settleUntil = SDL_GetTicks() + 500;
    if (S.settleUntil == 0) S.settleUntil = 1;
}

// The page with the movie windows over it, into the whole texture.
void uploadComposed() {
    S.shown.resize(S.screen.size());
    PLToverlayCompose(S.screen.data(), S.shown.data(), S.pageW, S.pageH, S.overlays.data(), S.overlays.size());
    if (S.texture) SDL_UpdateTexture(S.texture, nullptr, S.shown.data(), S.pageW * 4);
}

bool makeRenderer() {
    dropDisplay();
    uint32_t flags = S.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    S.renderer = SDL_CreateRenderer(S.window, -1, SDL_RENDERER_ACCELERATED | flags);
    const bool accelerated = S.renderer != nullptr;
    if (!accelerated || drawnByProcessor(S.renderer)) {
        dropDisplay();
        if (SDL_GetWindowSurface(S.window)) {
            S.soft = true;
            if (!S.overlays.empty()) uploadComposed();
            return true;
        }
        // No window surface here (a window system without one): a renderer after all.
        S.renderer = accelerated ? SDL_CreateRenderer(S.window, -1, SDL_RENDERER_ACCELERATED | flags)
                                 : SDL_CreateRenderer(S.window, -1, SDL_RENDERER_SOFTWARE);
        if (!S.renderer) return false;
    }
    // B,G,R,x bytes in memory: the alpha byte is ignored.
    S.texture = SDL_CreateTexture(S.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, S.pageW, S.pageH);
    if (!S.texture) {
        dropDisplay();
        return false;
    }
    SDL_SetTextureBlendMode(S.texture, SDL_BLENDMODE_NONE);
    if (S.overlays.empty()) SDL_UpdateTexture(S.texture, nullptr, S.screen.data(), S.pageW * 4);
    else uploadComposed();
    return true;
}

void sdlOverlays(const PLToverlay* list, int count) {
    // The movie windows' old and new places are what changes on the screen.
    PLTrect places[16];
    int n = 0;
    bool all = false;
    auto add = [&](const PLToverlay* l, int c) {
        for (int i = 0; i < c; i++) {
            if (n == 16) all = true;
            else places[n++] = l[i].pageRect;
        }
    };
    add(S.overlays.data(), S.overlays.size());
    S.overlays.assign(list, count);
    add(S.overlays.data(), S.overlays.size());
    if (S.screen.empty()) return;
    if (S.soft) {
        if (!S.overlays.empty()) uploadComposed();
        for (int i = 0; i < n; i++)
            places[i] = PLTpresentClip(places[i], S.pageW, S.pageH, S.pageW, S.pageH, 0, 0);
        if (n > 0 || all) softDraw(all ? nullptr : places, n);
        return;
    }
    if (S.overlays.empty()) {
        if (S.texture) SDL_UpdateTexture(S.texture, nullptr, S.screen.data(), S.pageW * 4);
    } else {
        uploadComposed();
    }
    render();
}

// A window manager puts a fullscreen window over its display; without one nobody does
// (the window stays where and as large as it was), so it is placed here.
void coverDisplay() {
    if (!S.window || !S.fullscreen || !SDLXbare(S.window)) return;
    SDL_Rect b;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(S.window), 0), &b) != 0) return;
    SDLXsetGeometry(S.window, b.x, b.y, b.w, b.h);
}

// Changing the mode makes SDL put the pointer back at its old place in the window, and
// so move it on the screen; the pointer stays where the player left it.
struct KeepPointer {
    int x = 0, y = 0;
    bool known = false;
    KeepPointer() {
        int wx, wy;
        known = SDLXpointer(S.window, &wx, &wy, &x, &y);
    }
    ~KeepPointer() {
        int wx, wy, nx, ny;
        if (known && SDLXpointer(S.window, &wx, &wy, &nx, &ny) && (nx != x || ny != y)) SDL_WarpMouseGlobal(x, y);
    }
};

void applyMode() {
    if (!S.window) return;
    KeepPointer keep;
    settle();
    if (S.fullscreen) {
        SDL_SetWindowFullscreen(S.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        coverDisplay();
    } else {
        SDL_SetWindowFullscreen(S.window, 0);
        SDL_SetWindowSize(S.window, S.pageW, S.pageH);
    }
}

int sdlDisplayOpen(int width, int height, int fullscreen) {
    if (!S.window || width <= 0 || height <= 0 || width > 8192 || height > 8192) return 0;
    bool resize = width != S.pageW || height != S.pageH;
    if (resize) {
        S.pageW = width;
        S.pageH = height;
        S.screen.assign((size_t)width * height, 0);
        S.overlays.clear();
    }
    S.fullscreen = fullscreen != 0;
    applyMode();
    if (resize || (!S.renderer && !S.soft)) {
        if (!makeRenderer()) {
            g_error = SDL_GetError();
            return 0;
        }
    }
    render();
    return 1;
}

void sdlDisplayClose() { dropDisplay(); }

// Only the pixels that changed since the last present go on: the compositor redraws
// whole cells (a moving sprite redraws the page under it), most of them unchanged.
void sdlPresent(const uint32_t* page, int pitchBytes, int w, int h, const PLTrect* rects, int count, int dx, int dy) {
    if (!S.texture && !S.soft) return;
    PLTrect whole{0, 0, w, h};
    if (count <= 0 || !rects) {
        rects = &whole;
        count = 1;
    }
    PLTrect changed[16];
    int n = 0;
    for (int i = 0; i < count; i++) {
        PLTrect found[16];
        const int k = PLTcopyChanged(page, pitchBytes, w, h, rects[i], S.screen.data(), S.pageW, S.pageH, dx, dy, found, 16);
        for (int j = 0; j < k; j++) {
            if (n < 16) {
                changed[n++] = found[j];
                continue;
            }
            changed[15] = PLTunion(changed[15], found[j]);  // out of room: the last one widens
        }
    }
    if (n == 0) return;
    if (!S.overlays.empty()) uploadComposed();
    if (S.soft) {
        softDraw(changed, n);
        return;
    }
    if (S.overlays.empty()) {
        for (int i = 0; i < n; i++) {
            const PLTrect& c = changed[i];
            SDL_Rect dst{c.left, c.top, c.right - c.left, c.bottom - c.top};
            SDL_UpdateTexture(S.texture, &dst, &S.screen[(size_t)dst.y * S.pageW + dst.x], S.pageW * 4);
        }
    }
    render();
}

void sdlSetVsync(int on) {
    S.vsync = on != 0;
    if (S.renderer) SDL_RenderSetVSync(S.renderer, S.vsync);
}

// ------------------------------------------------------------------ window
int sdlWindowCreate(PLTwindow w, const char* title) {
    if (S.window) return 0;  // the engine has exactly one window
    S.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600, SDL_WINDOW_HIDDEN);
    if (!S.window) {
        g_error = SDL_GetError();
        return 0;
    }
    S.handle = w;
    return 1;
}

void sdlWindowDestroy(PLTwindow) {
    dropDisplay();
    if (S.window) SDL_DestroyWindow(S.window);
    S.window = nullptr;
    S.handle = 0;
}

// A window manager frames a window as it is shown, and SDL learns the frame's size from
// an event that comes a little later. Placing the window counts the frame, so it is
// waited for, briefly: a window manager may draw no frame at all.
void waitForFrame() {
    if (S.fullscreen || SDLXbare(S.window)) return;
    for (int i = 0; i < 20; i++) {
        int t = 0, l = 0, b = 0, r = 0;
        if (SDL_GetWindowBordersSize(S.window, &t, &l, &b, &r) != 0 || t || l || b || r) return;
        SDL_PumpEvents();
        SDL_Delay(5);
    }
}

void sdlWindowShow(PLTwindow, int show) {
    if (!S.window) return;
    KeepPointer keep;  // hiding a fullscreen window leaves SDL's fullscreen, showing enters it again
    if (show) {
        settle();
        SDL_ShowWindow(S.window);
        // A mode set while the window was hidden is not always applied when it is shown.
        if (((SDL_GetWindowFlags(S.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) !=
            S.fullscreen) {
            applyMode();
        }
        coverDisplay();  // showing applies the mode again, and that leaves the window where it was
        waitForFrame();
        SDL_RaiseWindow(S.window);
        render();
    } else {
        settle();
        SDL_HideWindow(S.window);
    }
}

void borders(int* top, int* left, int* bottom, int* right) {
    *top = *left = *bottom = *right = 0;
    if (S.window && !S.fullscreen) SDL_GetWindowBordersSize(S.window, top, left, bottom, right);
}

// Moves the outer rectangle (frame included), as Windows does. A fullscreen window
// covers its display.
void sdlWindowMove(PLTwindow, int x, int y, int width, int height) {
    if (!S.window) return;
    if (S.fullscreen) {
        coverDisplay();
        return;
    }
    int t, l, b, r;
    borders(&t, &l, &b, &r);
    SDL_SetWindowSize(S.window, std::max(width - l - r, 1), std::max(height - t - b, 1));
    SDL_SetWindowPosition(S.window, x + l, y + t);
}

void sdlWindowSetTitle(PLTwindow, const char* title) {
    if (S.window) SDL_SetWindowTitle(S.window, title);
}

int sdlWindowRects(PLTwindow, PLTrect* outer, PLTrect* client) {
    if (!S.window) return 0;
    int x, y, w, h, t, l, b, r;
    SDL_GetWindowPosition(S.window, &x, &y);
    SDL_GetWindowSize(S.window, &w, &h);
    borders(&t, &l, &b, &r);
    *client = PLTrect{x, y, x + w, y + h};
    *outer = PLTrect{x - l, y - t, x + w + r, y + h + b};
    return 1;
}

void sdlDesktop(int* w, int* h, PLTrect* work) {
    int display = S.window ? std::max(SDL_GetWindowDisplayIndex(S.window), 0) : 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        *w = mode.w;
        *h = mode.h;
    }
    SDL_Rect r;
    if (work && SDL_GetDisplayUsableBounds(display, &r) == 0) *work = PLTrect{r.x, r.y, r.x + r.w, r.y + r.h};
}

// ------------------------------------------------------------------ message boxes
int sdlMessageBox(PLTwindow owner, const char* text, const char* title, uint32_t type) {
    PLTboxButtons bb = PLTmessageBoxButtons(type);
    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < bb.count; i++) {
        uint32_t flags = 0;
        if (i == bb.defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == bb.escapeIndex) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[i] = SDL_MessageBoxButtonData{flags, bb.ids[i], bb.labels[i]};
    }
    uint32_t flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch (PLTmessageBoxIcon(type)) {
    case PLTBOX_ERROR: flags |= SDL_MESSAGEBOX_ERROR; break;
    case PLTBOX_WARNING: flags |= SDL_MESSAGEBOX_WARNING; break;
    case PLTBOX_INFORMATION: flags |= SDL_MESSAGEBOX_INFORMATION; break;
    default: break;
    }
    SDL_MessageBoxData data{flags, owner && owner == S.handle ? S.window : nullptr, title, text, bb.count, buttons,
                            nullptr};
    int id = -1;
    if (SDL_ShowMessageBox(&data, &id) != 0) id = -1;
    if (id < 0) id = bb.ids[bb.escapeIndex >= 0 ? bb.escapeIndex : bb.defaultIndex];  // closed without a choice
    return id;
}

// ------------------------------------------------------------------ pointer and cursors
void sdlWarp(int x, int y) {
    if (!S.window) return;
    int wx, wy;
    PLTpageToWindow(windowPageRect(), pointerPageW(), pointerPageH(), x, y, &wx, &wy);
    SDL_WarpMouseInWindow(S.window, wx, wy);
    PLTfeedMouseMove(std::clamp(x, 0, std::max(S.pageW - 1, 0)), std::clamp(y, 0, std::max(S.pageH - 1, 0)));
}

int sdlPointerPos(int* x, int* y) {
    int wx, wy;
    if (!S.window || !SDLXpointer(S.window, &wx, &wy)) return 0;  // elsewhere: the events' position
    PLTwindowToPageUnclamped(windowPageRect(), pointerPageW(), pointerPageH(), wx, wy, x, y);
    return 1;
}

int sdlCursorMake(int c, int f, const PLTcursorFrame& frame) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.rgba), frame.width, frame.height,
                                                        32, frame.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return 0;
    SDL_Cursor* cur = SDL_CreateColorCursor(s, frame.hotX, frame.hotY);
    SDL_FreeSurface(s);
    if (!cur) return 0;
    std::vector<SDL_Cursor*>& v = S.cursors[c];
    if ((int)v.size() <= f) v.resize((size_t)f + 1, nullptr);
    v[(size_t)f] = cur;
    return 1;
}

void sdlCursorDrop(int c) {
    auto it = S.cursors.find(c);
    if (it == S.cursors.end()) return;
    for (SDL_Cursor* cur : it->second)
        if (cur) SDL_FreeCursor(cur);
    S.cursors.erase(it);
}

void sdlCursorShow(int c, int f) {
    if (c == PLTCURSOR_NONE) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* cur = S.arrow;
    auto it = S.cursors.find(c);
    if (it != S.cursors.end() && f >= 0 && f < (int)it->second.size() && it->second[(size_t)f]) cur = it->second[(size_t)f];
    if (cur) SDL_SetCursor(cur);
    SDL_ShowCursor(SDL_ENABLE);
}

// ------------------------------------------------------------------ text input
void sdlTextInputOpen(int open) {
    if (open) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void sdlTextInputRect(const PLTrect& r) {
    int l, t, rt, b;
    PLTrect pr = windowPageRect();
    int pw = pointerPageW(), ph = pointerPageH();
    PLTpageToWindow(pr, pw, ph, r.left, r.top, &l, &t);
    PLTpageToWindow(pr, pw, ph, r.right, r.bottom, &rt, &b);
    SDL_Rect sr{l, t, std::max(rt - l, 1), std::max(b - t, 1)};
    SDL_SetTextInputRect(&sr);
}

// ------------------------------------------------------------------ joysticks
int joySlot(SDL_JoystickID id) {
    for (int i = 0; i < kPLTjoysticks; i++)
        if (S.joy[i] && S.joyId[i] == id) return i;
    return -1;
}

uint32_t hatToPov(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

void joyAdded(int deviceIndex) {
    int slot = -1;
    for (int i = 0; i < kPLTjoysticks && slot < 0; i++)
        if (!S.joy[i]) slot = i;
    if (slot < 0) return;  // two are read; more are left alone
    SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
    if (!j) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(j);
    if (joySlot(id) >= 0) {  // already open (an added event for a joystick found at start)
        SDL_JoystickClose(j);
        return;
    }
    S.joy[slot] = j;
    S.joyId[slot] = id;
    PLTfeedJoyAttach(slot, 1);
    int axes = std::min(SDL_JoystickNumAxes(j), 6), buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int a = 0; a < axes; a++) PLTfeedJoyAxis(slot, a, SDL_JoystickGetAxis(j, a) + 32768);
    for (int b = 0; b < buttons; b++) PLTfeedJoyButton(slot, b, SDL_JoystickGetButton(j, b));
    if (SDL_JoystickNumHats(j) > 0) PLTfeedJoyPov(slot, hatToPov(SDL_JoystickGetHat(j, 0)));
}

void joyRemoved(SDL_JoystickID id) {
    int slot = joySlot(id);
    if (slot < 0) return;
    SDL_JoystickClose(S.joy[slot]);
    S.joy[slot] = nullptr;
    S.joyId[slot] = -1;
    PLTfeedJoyAttach(slot, 0);
}

// ------------------------------------------------------------------ events
// Not clamped: a pointer outside the window or in a bar is outside the page.
void mouseAt(int wx, int wy) {
    int px, py;
    PLTwindowToPageUnclamped(windowPageRect(), pointerPageW(), pointerPageH(), wx, wy, &px, &py);
    PLTfeedMouseMove(px, py);
}

int mouseButton(uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

void windowEvent(const SDL_WindowEvent& e) {
    PLTwindow w = S.handle;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PLTpostMessage(w, PLTM_SYSCOMMAND, PLTSC_CLOSE, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!S.settleUntil) PLTfeedFocus(w, e.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        render();
        PLTpostMessage(w, PLTM_PAINT, 0, PLTpackRect(PLTrect{0, 0, S.pageW, S.pageH}));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: render(); break;
    case SDL_WINDOWEVENT_MOVED:
        if (!S.fullscreen) PLTpostMessage(w, PLTM_MOVE, 0, PLTpackPoint(e.data1, e.data2));
        break;
    default: break;
    }
}

void handle(SDL_Event& e) {
    PLTwindow w = S.handle;
    switch (e.type) {
    case SDL_QUIT: PLTpostMessage(w, PLTM_CLOSE, 0, 0); break;  // a quit from SDL itself
    case SDL_WINDOWEVENT: windowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        PLTfeedKey(w, SDLKtoKey(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat);
        break;
    case SDL_MOUSEMOTION: mouseAt(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        mouseAt(e.button.x, e.button.y);
        int b = mouseButton(e.button.button);
        if (b >= 0) PLTfeedMouseButton((uint8_t)b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        PLTfeedWheel(w, e.wheel.y * sign, 0);
        PLTfeedWheel(w, e.wheel.x * sign, 1);
        break;
    }
    case SDL_TEXTEDITING:
        PLTfeedComposition(w, e.edit.text, e.edit.start, e.edit.start, e.edit.length);
        break;
    case SDL_TEXTEDITING_EXT:
        PLTfeedComposition(w, e.editExt.text, e.editExt.start, e.editExt.start, e.editExt.length);
        SDL_free(e.editExt.text);
        break;
    case SDL_TEXTINPUT: PLTfeedResult(w, e.text.text); break;
    case SDL_JOYDEVICEADDED: joyAdded(e.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: joyRemoved(e.jdevice.which); break;
    case SDL_JOYAXISMOTION:
        if (int s = joySlot(e.jaxis.which); s >= 0) PLTfeedJoyAxis(s, e.jaxis.axis, e.jaxis.value + 32768);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (int s = joySlot(e.jbutton.which); s >= 0) PLTfeedJoyButton(s, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_JOYHATMOTION:
        if (int s = joySlot(e.jhat.which); s >= 0 && e.jhat.hat == 0) PLTfeedJoyPov(s, hatToPov(e.jhat.value));
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (!S.overlays.empty()) uploadComposed();
        else if (S.texture) SDL_UpdateTexture(S.texture, nullptr, S.screen.data(), S.pageW * 4);
        render();
        break;
    default: break;
    }
}

void sdlPump() {
    PLTpumpEndSignals(S.handle);
    SDL_Event e;
    // Bounded, so that a flood of events cannot hold the frame.
    for (int i = 0; i < 4096 && SDL_PollEvent(&e); i++) handle(e);
    if (S.settleUntil && S.window && SDL_TICKS_PASSED(SDL_GetTicks(), S.settleUntil)) {
        S.settleUntil = 0;
        PLTfeedFocus(S.handle, (SDL_GetWindowFlags(S.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
    }
}

// ------------------------------------------------------------------ start and end
int sdlInit() {
    S = SdlState{};
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");    // the close box opens the game's menu instead
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0"); // the engine leaves fullscreen itself
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");           // the platform layer's own, SIGHUP too
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool chosen = asked && *asked;
    auto set = [](const char* name) {
        const char* v = SDL_getenv(name);
        return v && *v;
    };
    if (!chosen) {
        // Only the window systems the session names are tried.
        if (set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, set("DISPLAY") ? "wayland,x11" : "wayland");
        else if (set("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else {
            g_error = "no display: DISPLAY and WAYLAND_DISPLAY are unset";
            return 0;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        g_error = SDL_GetError();
        return 0;
    }
    // SDL falls back to drivers that show nothing; only a driver asked for by name may.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy"))) {
        g_error = "no display could be reached";
        SDL_Quit();
        return 0;
    }
    // On X11 the window surface is the server's own image (shared memory), not an
    // OpenGL texture that the processor may be drawing.
    if (driver && !SDL_strcmp(driver, "x11")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // none is fine
    SDL_StopTextInput();                   // the input method starts closed
    S.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    PLTcatchEndSignals();
    return 1;
}

void sdlShutdown() {
    for (auto& [c, v] : S.cursors)
        for (SDL_Cursor* cur : v)
            if (cur) SDL_FreeCursor(cur);
    S.cursors.clear();
    if (S.arrow) SDL_FreeCursor(S.arrow);
    for (SDL_Joystick* j : S.joy)
        if (j) SDL_JoystickClose(j);
    sdlWindowDestroy(0);
    S = SdlState{};
    SDL_Quit();
    PLTreleaseEndSignals();
}

uint32_t sdlNow() { return SDL_GetTicks(); }
void sdlSleep(uint32_t ms) { SDL_Delay(ms); }
void sdlIdle() { SDL_Delay(1); }

const PLTbackend kSdl = {
    "sdl",           sdlInit,        sdlShutdown,      sdlNow,           sdlSleep,      sdlIdle,
    sdlPump,         sdlWindowCreate, sdlWindowDestroy, sdlWindowShow,   sdlWindowMove, sdlWindowSetTitle,
    sdlMessageBox,   sdlDisplayOpen, sdlDisplayClose,  sdlPresent,       sdlSetVsync,   sdlWindowRects,
    sdlDesktop,      sdlWarp,        sdlTextInputOpen, sdlTextInputRect, sdlCursorMake, sdlCursorDrop,
    sdlCursorShow,   nullptr,
    &SDLaudioDevice, sdlPointerPos,  sdlOverlays,
};

}  // namespace

const PLTbackend* SDLbackend() { return &kSdl; }
const char* SDLlastError() { return g_error.c_str(); }
