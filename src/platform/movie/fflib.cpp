#include "platform/movie/fflib.h"

#include <dlfcn.h>

#include <initializer_list>

namespace {

// The shared objects the headers were built against: the major version is the ABI.
#define MV_SONAME(lib, major) "lib" #lib ".so." MV_STRINGIFY(major)
#define MV_STRINGIFY(x) MV_STRINGIFY2(x)
#define MV_STRINGIFY2(x) #x

struct Library {
    const char* soname;
    void* handle;
};
// In dependency order: each library's own needs are open before it.
Library g_avutil{MV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr};
Library g_swresample{MV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr};
Library g_swscale{MV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), nullptr};
Library g_avcodec{MV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr};
Library g_avformat{MV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr};

MVffmpeg g_calls;
int g_state = 0;  // 0 not tried, 1 loaded, -1 failed

bool open(Library& l) {
    if (!l.handle) l.handle = dlopen(l.soname, RTLD_NOW | RTLD_LOCAL);
    return l.handle != nullptr;
}

bool load() {
    for (Library* l : {&g_avutil, &g_swresample, &g_swscale, &g_avcodec, &g_avformat})
        if (!open(*l)) return false;
#define MV_FFMPEG_RESOLVE(lib, name)                                                  \
    g_calls.name = reinterpret_cast<decltype(&::name)>(dlsym(g_##lib.handle, #name)); \
    if (!g_calls.name) return false;
    MV_FFMPEG_CALLS(MV_FFMPEG_RESOLVE)
#undef MV_FFMPEG_RESOLVE
    return true;
}

}  // namespace

const MVffmpeg* MVffmpegLoad() {
    if (g_state == 0) g_state = load() ? 1 : -1;
    return g_state == 1 ? &g_calls : nullptr;
}
