// What the SDL backend asks of the X window system directly: whether a window manager
// runs, the window's geometry set on the server, and the pointer read from it. Each
// returns false when the window is not on X11.
#pragma once

struct SDL_Window;

// True when the window is on X11 and no window manager runs: nobody then places a
// fullscreen window over the screen, and the backend does it itself.
bool SDLXbare(SDL_Window* w);
// Moves and sizes the window on the server (the client area; there is no frame).
bool SDLXsetGeometry(SDL_Window* w, int x, int y, int width, int height);
// The pointer relative to the window's client area and on the screen, asked of the
// server now, so that it is right even when the window moved and the pointer did not.
bool SDLXpointer(SDL_Window* w, int* x, int* y, int* screenX = nullptr, int* screenY = nullptr);
