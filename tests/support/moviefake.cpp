/*
 * Stands in for a movie decoder with a table of functions that record each request in a vector of
 * FakeMovie. MVFuse empties the vector, restores the settings and installs the table; after that
 * an open appends a record and the other calls reach theirs through MVFget. Tests steer the
 * results through the MVF settings and by writing into the records, which MVFget and MVFmovies
 * hand out directly.
 */
#include "moviefake.h"

#include <fstream>
#include <iterator>

int MVFwidth = 320, MVFheight = 240;
bool MVFrefuseOpen, MVFrefuseAdd;

namespace {

// Closing only marks a record, so later handles keep their index and a test can still read a
// closed movie through MVFmovies. An open may move the records, so a pointer from MVFget must not
// be kept across one.
std::vector<FakeMovie> g_movies;  // handle h is g_movies[h - 1]

FakeSource sourceOf(const PLTmovieSource& s) {
    FakeSource f;
    if (s.data) {
        f.fromMemory = true;
        const uint8_t* p = static_cast<const uint8_t*>(s.data);
        f.bytes.assign(p, p + s.size);
    } else if (s.hostPath) {
        f.hostPath = s.hostPath;
        // A file that cannot be read leaves bytes empty; the open or add still succeeds.
        std::ifstream in(s.hostPath, std::ios::binary);
        f.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return f;
}

PLTmovie fOpen(const PLTmovieSource& s) {
    if (MVFrefuseOpen) return 0;
    FakeMovie m;
    m.sources.push_back(sourceOf(s));
    g_movies.push_back(m);
    return (PLTmovie)g_movies.size();
}
void fClose(PLTmovie h) {
    if (FakeMovie* m = MVFget(h)) m->open = false;
}
int fAdd(PLTmovie h, const PLTmovieSource& s, float l, float t, float r, float b, float alpha) {
    FakeMovie* m = MVFget(h);
    // The source given at open counts towards the limit, so one fewer can be added.
    if (!m || MVFrefuseAdd || m->sources.size() >= (size_t)kPLTmovieSources) return 0;
    FakeSource f = sourceOf(s);
    f.rect[0] = l, f.rect[1] = t, f.rect[2] = r, f.rect[3] = b;
    f.alpha = alpha;
    m->sources.push_back(f);
    return 1;
}
int fSize(PLTmovie h, int* w, int* hh) {
    if (!MVFget(h)) return 0;
    *w = MVFwidth;
    *hh = MVFheight;
    return 1;
}
int fWindow(PLTmovie h, const PLTrect& r, int visible) {
    FakeMovie* m = MVFget(h);
    if (!m) return 0;
    m->window = r;
    m->visible = visible;
    return 1;
}
int fVolume(PLTmovie h, int32_t v, int32_t p) {
    FakeMovie* m = MVFget(h);
    if (!m) return 0;
    m->volume = v;
    m->pan = p;
    return 1;
}
int fPlay(PLTmovie h) {
    FakeMovie* m = MVFget(h);
    if (!m) return 0;
    m->playing = 1;
    m->paused = 0;
    m->plays++;
    return 1;
}
int fPause(PLTmovie h) {
    FakeMovie* m = MVFget(h);
    if (!m) return 0;
    m->paused = 1;
    return 1;
}
int fStop(PLTmovie h) {
    FakeMovie* m = MVFget(h);
    if (!m) return 0;
    m->playing = 0;
    m->stops++;
    return 1;
}
int fSeek(PLTmovie h, int64_t pos) {
    FakeMovie* m = MVFget(h);
    if (!m) return 0;
    m->position = pos;
    m->seeks.push_back(pos);
    // A seek takes back an end set by the test, so fEnded gives 0 until it is set again.
    m->ended = 0;
    return 1;
}
int64_t fPosition(PLTmovie h) {
    FakeMovie* m = MVFget(h);
    return m ? m->position : -1;
}
int fEnded(PLTmovie h) {
    FakeMovie* m = MVFget(h);
    return m ? m->ended : 0;
}
void fUpdate() {}

const PLTmovieBackend kFake = {fOpen, fClose, fAdd, fSize, fWindow, fVolume, fPlay,
                               fPause, fStop, fSeek, fPosition, fEnded, fUpdate};

}  // namespace

void MVFuse() {
    g_movies.clear();
    MVFwidth = 320;
    MVFheight = 240;
    MVFrefuseOpen = MVFrefuseAdd = false;
    PLTmovieUse(&kFake);
}

FakeMovie* MVFget(PLTmovie m) {
    // With two movies opened, handles 1 and 2 pass and 3 gives null. A closed movie gives null as
    // well, which makes fPlay and its like return 0.
    if (m == 0 || m > g_movies.size() || !g_movies[m - 1].open) return nullptr;
    return &g_movies[m - 1];
}
std::vector<FakeMovie>& MVFmovies() { return g_movies; }
int MVFopenCount() {
    int n = 0;
    for (const FakeMovie& m : g_movies) n += m.open;
    return n;
}
