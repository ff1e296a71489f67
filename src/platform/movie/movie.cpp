// The movie area's calls, served by the movie layer in place (FFmpeg, or a test's own).
#include "platform/movie/ffmovie.h"
#include "platform/platform.h"

namespace {
// Forwards each movie call to a table of function pointers, looked up afresh every time: the one
// last given to PLTmovieUse, or the FFmpeg table while none is set. That pointer is the only state
// here, so handles, arguments and results pass through unchanged.
const PLTmovieBackend* g_movies = nullptr;
const PLTmovieBackend& movies() { return g_movies ? *g_movies : *MVffmpegBackend(); }
}  // namespace

// Only the pointer is kept, so the table must outlive its use; null brings FFmpeg back. Movies
// opened before a switch would be handed to the new table, so close them first.
void PLTmovieUse(const PLTmovieBackend* backend) { g_movies = backend; }

PLTmovie PLTmovieOpen(const PLTmovieSource& source) { return movies().open(source); }
void PLTmovieClose(PLTmovie m) { movies().close(m); }
int PLTmovieAddSource(PLTmovie m, const PLTmovieSource& source, float left, float top, float right, float bottom,
                      float alpha) {
    return movies().addSource(m, source, left, top, right, bottom, alpha);
}
int PLTmovieVideoSize(PLTmovie m, int* width, int* height) { return movies().videoSize(m, width, height); }
int PLTmovieSetWindow(PLTmovie m, const PLTrect& pageRect, int visible) {
    return movies().setWindow(m, pageRect, visible);
}
int PLTmovieSetVolume(PLTmovie m, int32_t volume, int32_t pan) { return movies().setVolume(m, volume, pan); }
int PLTmoviePlay(PLTmovie m) { return movies().play(m); }
int PLTmoviePause(PLTmovie m) { return movies().pause(m); }
int PLTmovieStop(PLTmovie m) { return movies().stop(m); }
int PLTmovieSeek(PLTmovie m, int64_t position) { return movies().seek(m, position); }
int64_t PLTmoviePosition(PLTmovie m) { return movies().position(m); }
int PLTmovieEnded(PLTmovie m) { return movies().ended(m); }
void PLTmovieUpdate() { movies().update(); }
