// The SDL audio output device: the mixer fills SDL's buffer from SDL's audio thread.
// The sound keeps playing when the window loses the focus, as the original's buffers did.
#include "platform/sdl/sdl.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

namespace {

// ALSA's own error printer writes several lines to standard error when a machine has no
// sound card, before SDL reports the failure. The library SDL loads is the one loaded
// here, so its printer is replaced with a silent one first; a machine without ALSA has
// nothing to silence. (The engine says in one debug line that the game runs silent.)
extern "C" void alsaSilent(const char*, int, const char*, int, const char*, ...) {}
void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = (int (*)(Handler))dlsym(lib, "snd_lib_error_set_handler");
    if (set) set(alsaSilent);
    // The library stays loaded: SDL uses it from here on.
}

SDL_AudioDeviceID g_dev;
int g_channels, g_bits;

void fill(void*, Uint8* stream, int len) {
    const int frameBytes = g_channels * g_bits / 8;
    if (frameBytes <= 0) return;
    PLTmixRender(stream, len / frameBytes, g_channels, g_bits);
}

void sdlAudioClose() {
    if (g_dev) SDL_CloseAudioDevice(g_dev);
    g_dev = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int sdlAudioOpen(const PLTaudioFormat& f) {
    sdlAudioClose();
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{}, have{};
    want.freq = f.rate;
    want.format = f.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = (Uint8)f.channels;
    want.samples = 1024;  // about 23 ms at 44.1 kHz
    want.callback = fill;
    g_channels = f.channels;
    g_bits = f.bits;
    // SDL converts to what the device takes; the mixer always renders the asked format.
    g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_dev) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(g_dev, 0);
    return 1;
}

}  // namespace

extern const PLTaudioDevice SDLaudioDevice = {sdlAudioOpen, sdlAudioClose, nullptr};
