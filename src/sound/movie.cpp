#include "sound/movie.h"
#include "base/checked.h"
#include "base/trace.h"
#include "files/fileapi.h"
#include "files/path.h"
#include "files/resolve.h"
#include "graphics/cell.h"
#include "graphics/page.h"
#include "platform/hostfs.h"
#include "script/debug.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

MOVSlot MOVslots[kMovSlots];
MOVSlot MOVsuspendStack[kMovSuspendLevels][kMovSlots];
int32_t MOVsuspendDepth;
MOVTempList* MOVtempList;
int32_t MOVclosing;
int32_t MOVpageDue;

namespace {

std::mutex g_locks[kMovSlots];  // one per slot; only the cell draw takes it

bool validSlot(int32_t s) { return s >= 0 && s < kMovSlots; }
MOVSlot* inUse(int32_t s) { return validSlot(s) && MOVslots[s].movie ? &MOVslots[s] : nullptr; }

void copyName(char (&out)[260], const char* in) {
    std::snprintf(out, sizeof out, "%s", in ? in : "");
}

// Stream k's bytes: its memory copy, a temporary file of the list (a host path), or an
// engine path mapped to the host.
bool sourceOf(const MOVSlot& s, int k, std::string* host, PLTmovieSource* src) {
    *src = PLTmovieSource{nullptr, nullptr, 0};
    if (s.memData[k]) {
        src->data = s.memData[k];
        src->size = s.memSize[k];
        return true;
    }
    if (MOVtempList && MOVtempList->has(s.openPath[k])) *host = s.openPath[k];
    else if (!PLTfsHostPath(s.openPath[k], host)) return false;
    src->hostPath = host->c_str();
    return true;
}

// Gives up what stream k holds: its memory copy, and its temporary file when flagged.
void releaseStream(MOVSlot& s, int k) {
    FILEfree(s.memData[k]);
    s.memData[k] = nullptr;
    s.memSize[k] = 0;
    if ((s.streamFlags[k] & 2) && MOVtempList) MOVtempList->remove(s.openPath[k]);
    s.openPath[k][0] = 0;
}

// The saved copies of a slot refer to its files and memory copies; once the slot has
// given them up, no level may rebuild from them or free them again.
// Deliberately unlike the original, which left the copies in place.
void forgetCopies(int32_t slot) {
    for (auto& level : MOVsuspendStack) level[slot] = MOVSlot{};
}

// The slot's whole close, with or without its saved copies kept.
int32_t closeSlot(int32_t slot, bool keepCopies) {
    MOVSlot* s = inUse(slot);
    if (!s) return 0;
    MOVclosing = 1;
    MOVstop(slot);
    if (s->lockReady) {
        // Nobody holds it outside a cell draw; wait for one in progress.
        std::lock_guard<std::mutex> wait(g_locks[slot]);
        s->lockReady = 0;
    }
    PLTmovieClose(s->movie);
    for (int k = 0; k < kMovStreams; k++) releaseStream(*s, k);
    *s = MOVSlot{};
    if (!keepCopies) forgetCopies(slot);
    NoDraw = 0;
    MOVpageDue = 0;  // a movie closed in the ticks it started in holds no page back
    MOVclosing = 0;
    return 1;
}

// The window size: the movie's own where w or h is negative.
bool windowSize(const MOVSlot& s, int* w, int* h) {
    int vw = 0, vh = 0;
    if (!PLTmovieVideoSize(s.movie, &vw, &vh)) return false;
    *w = s.w >= 0 ? s.w : vw;
    *h = s.h >= 0 ? s.h : vh;
    return true;
}

// What the stream rectangles are relative to: the window's size, or the movie's own
// where the window gives none (negative or 0).
// Deliberately unlike the original, which divided by -1 or 0 there.
void placementSize(const MOVSlot& s, float* w, float* h) {
    int vw = 0, vh = 0;
    PLTmovieVideoSize(s.movie, &vw, &vh);
    *w = (float)(s.w > 0 ? s.w : std::max(vw, 1));
    *h = (float)(s.h > 0 ? s.h : std::max(vh, 1));
}

void applyVolume(const MOVSlot& s) {
    const char* file = FILEname(s.sourceName[0]);
    const bool effect = (file[0] == 'e' || file[0] == 'E') && (file[1] == 'f' || file[1] == 'F');
    const int64_t l = 100 * (int64_t)(effect ? seMasterL : bgmMasterL) - 10000;
    const int64_t r = 100 * (int64_t)(effect ? seMasterR : bgmMasterR) - 10000;
    const int64_t volume = std::clamp<int64_t>(std::max(l, r), -10000, 0);
    const int64_t pan = std::clamp<int64_t>(r - l, -10000, 10000);
    PLTmovieSetVolume(s.movie, (int32_t)volume, (int32_t)pan);
}

template <typename F>
int32_t forSlots(int32_t slot, F f) {
    if (slot == -1) {
        int32_t r = 0;
        for (int32_t i = 0; i < kMovSlots; i++) r |= f(i);
        return r;
    }
    return validSlot(slot) ? f(slot) : 0;
}

// What a stream opens: a loose file by its name; a movie held in an archive from a
// temporary copy (0x20000) or, otherwise, from memory.
struct Prepared {
    char resolved[260];  // the resolver's name
    char path[260];      // what is opened
    uint8_t* mem;
    uint32_t size;
};

// The system's temporary naming: the prefix and the number in hexadecimal, here with
// the movie's extension. The folder is the engine's own, so only its own copies (at
// most the list's 256) can hold a name: a bounded number of tries is plenty.
constexpr uint32_t kTempTries = 1024;

bool makeTempCopy(const char* resolved, char (&out)[260]) {
    if (!MOVtempList) return false;
    uint32_t size = 0;
    uint8_t* data = FILEload(resolved, &size, 0, 0);
    if (!data) return false;
    const char* ext = FILEext(resolved);
    bool ok = false;
    for (uint32_t n = 1; n <= kTempTries && !ok; n++) {
        char name[64];
        std::snprintf(name, sizeof name, "Zam%X%s%.16s", n, *ext ? "." : "", ext);
        if (std::strchr(name, '/') || std::strchr(name, '\\')) break;
        if (!PLTtempCreate(name, data, size, out, sizeof out)) continue;
        if (!MOVtempList->add(out)) {
            PLTtempDelete(out);  // a full list: nothing is left behind
            break;
        }
        ok = true;
    }
    FILEfree(data);
    return ok;
}

bool prepare(const char* name, int32_t flags, Prepared* p) {
    *p = Prepared{};
    uint32_t rflags = 0;
    if (!FILEresolve(p->resolved, sizeof p->resolved, &rflags, name, "Movie", RESOLVE_USUAL)) {
        DBGprint("Movie Load Error:[%s]", name);
        return false;
    }
    copyName(p->path, p->resolved);
    if (!(rflags & RESOLVE_ARCHIVES)) return true;
    if (flags & 0x20000) return makeTempCopy(p->resolved, p->path);
    p->mem = FILEload(p->path, &p->size, 0, 0);
    if (!p->mem) DBGprint("Movie Load Error:[%s] cannot be read\n", p->resolved);
    return p->mem != nullptr;
}

// Opens stream 0 of a freed slot from what was prepared, and names it.
void openPrepared(int32_t slot, const Prepared& p, int32_t flags) {
    MOVclose(slot);
    MOVslots[slot].memData[0] = p.mem;
    MOVslots[slot].memSize[0] = p.size;
    MOVopen(slot, p.path, (uint32_t)flags >> 16);
    if (MOVslots[slot].movie) copyName(MOVslots[slot].sourceName[0], p.resolved);
    else DBGprint("Movie Load Error:[%s] not a movie that can be played\n", p.resolved);
}

}  // namespace

// ------------------------------------------------------------------ temporary files
int MOVTempList::add(const char* name) {
    for (char*& e : entries_) {
        if (e) continue;
        e = new char[260];
        std::snprintf(e, 260, "%s", name);
        return 1;
    }
    return 0;
}

bool MOVTempList::has(const char* name) const {
    for (char* e : entries_)
        if (e && name && FILEcompareNames(e, name) == 0) return true;
    return false;
}

int MOVTempList::remove(const char* name) {
    for (char*& e : entries_) {
        if (!e || !name || FILEcompareNames(e, name) != 0) continue;
        PLTtempDelete(e);
        delete[] e;
        e = nullptr;
        return 1;
    }
    return 0;
}

void MOVTempList::clear() {
    for (char*& e : entries_) {
        if (!e) continue;
        PLTtempDelete(e);
        delete[] e;
        e = nullptr;
    }
}

// ------------------------------------------------------------------ module
namespace {
void resetAll() {
    for (int32_t i = 0; i < kMovSlots; i++) closeSlot(i, false);
    for (MOVSlot& s : MOVslots) s = MOVSlot{};
    for (auto& level : MOVsuspendStack)
        for (MOVSlot& s : level) s = MOVSlot{};
    MOVsuspendDepth = 0;
    MOVpageDue = 0;
    delete MOVtempList;  // deletes its files
    MOVtempList = nullptr;
}
}  // namespace

int32_t MOVinit() {
    TRACE("MOVinit");
    resetAll();
    MOVtempList = new MOVTempList;
    return 1;
}

int32_t MOVreset() {
    TRACE("MOVreset");
    resetAll();
    return 1;
}

int32_t MOVopen(int32_t slot, const char* path, uint32_t streamFlags) {
    if (!validSlot(slot)) return 0;
    MOVclose(slot);
    MOVSlot& s = MOVslots[slot];
    s.slotIndex = slot;
    copyName(s.openPath[0], path);
    s.streamFlags[0] = streamFlags;
    std::string host;
    PLTmovieSource src;
    if (sourceOf(s, 0, &host, &src)) s.movie = PLTmovieOpen(src);
    if (!s.movie) {
        // Nothing plays: what the stream held goes, as a close would leave it.
        for (int k = 0; k < kMovStreams; k++) releaseStream(s, k);
        s = MOVSlot{};
        forgetCopies(slot);
        return 0;
    }
    s.x = s.y = 0;
    s.loop = s.playing = s.paused = 0;
    s.visible = 1;
    s.streamCount = 1;
    s.streamRect[0][0] = s.streamRect[0][1] = 0.0f;
    s.streamRect[0][2] = s.streamRect[0][3] = 1.0f;
    s.streamAlpha[0] = 1.0f;
    s.lockReady = 1;
    return 1;
}

int32_t MOVaddSource(int32_t slot, const char* path, uint32_t streamFlags, int32_t x, int32_t y, int32_t w,
                     int32_t h, float alpha) {
    MOVSlot* s = inUse(slot);
    if (!s) return 0;
    const int32_t k = s->streamCount;
    if (k < 1 || k >= kMovStreams) return 1;  // no fifth stream
    copyName(s->openPath[k], path);
    s->streamFlags[k] = streamFlags;
    float W, H;
    placementSize(*s, &W, &H);
    float* r = s->streamRect[k];
    r[0] = (float)x / W;
    r[1] = (float)y / H;
    r[2] = (float)((double)x + w) / W;
    r[3] = (float)((double)y + h) / H;
    s->streamAlpha[k] = alpha;
    std::string host;
    PLTmovieSource src;
    if (sourceOf(*s, k, &host, &src) && PLTmovieAddSource(s->movie, src, r[0], r[1], r[2], r[3], alpha)) {
        s->streamCount++;
    } else {
        // Nothing added: the stream's copy and file go now, not at some later close.
        releaseStream(*s, k);
        s->streamFlags[k] = 0;
        s->sourceName[k][0] = 0;
    }
    return 1;
}

int32_t MOVclose(int32_t slot) {
    return forSlots(slot, [](int32_t i) { return closeSlot(i, false); });
}

int32_t MOVsetRect(int32_t slot, int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, int32_t visible) {
    MOVSlot* s = inUse(slot);
    if (!s) return 0;
    s->surface = surface;
    s->x = x, s->y = y, s->w = w, s->h = h;
    s->visible = visible;
    return 1;
}

int32_t MOVsetLoop(int32_t slot, int32_t loop) {
    MOVSlot* s = inUse(slot);
    if (!s) return 0;
    s->loop = loop;
    return 1;
}

int32_t MOVplay(int32_t slot, int32_t cellA, int32_t cellB) {
    MOVSlot* s = inUse(slot);
    if (!s) return 0;
    int w, h;
    if (!windowSize(*s, &w, &h)) return 0;
    const int64_t right = (int64_t)s->x + w, bottom = (int64_t)s->y + h;
    const PLTrect rect{s->x, s->y, (int32_t)std::clamp<int64_t>(right, INT32_MIN, INT32_MAX),
                       (int32_t)std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX)};
    if (!PLTmovieSetWindow(s->movie, rect, s->visible != 0)) return 0;
    applyVolume(*s);
    if (!NoDraw) MOVpageDue = 1;
    NoDraw = 1;
    s->playing = 1;
    s->cellA = cellA;
    s->cellB = cellB;
    PLTmoviePlay(s->movie);
    return 1;
}

int32_t MOVstop(int32_t slot) {
    return forSlots(slot, [](int32_t i) -> int32_t {
        MOVSlot* s = inUse(i);
        if (!s) return 0;
        for (int32_t c : {s->cellA, s->cellB})
            if (c >= 0)
                if (CellRec* cell = CELLget(c)) cell->shown = 0;
        PLTmovieStop(s->movie);
        s->playing = 0;
        return 1;
    });
}

int32_t MOVpause(int32_t slot, int32_t on) {
    return forSlots(slot, [on](int32_t i) -> int32_t {
        MOVSlot* s = inUse(i);
        if (!s) return 0;
        if (on && s->playing && !s->paused) {
            PLTmoviePause(s->movie);
            s->paused = 1;
        } else if (!on && s->playing && s->paused) {
            PLTmoviePlay(s->movie);
            s->paused = 0;
        }
        return 1;
    });
}

int32_t MOVisPlaying() {
    for (const MOVSlot& s : MOVslots)
        if (s.movie && s.playing) return 1;
    return 0;
}

int32_t MOVpollEvents() {
    TRACE("MOVpollEvents");
    PLTmovieUpdate();
    int32_t any = 0;
    for (int32_t i = 0; i < kMovSlots; i++) {
        MOVSlot* s = inUse(i);
        if (!s || !s->playing || s->paused) continue;
        any = 1;
        if (!PLTmovieEnded(s->movie)) continue;
        if (s->loop) {
            PLTmovieSeek(s->movie, 0);
            PLTmoviePlay(s->movie);
        } else {
            MOVstop(i);
            MOVclose(i);
        }
    }
    return any;
}

int32_t MOVonWindowChange() { return 1; }

int32_t MOVfindBySurface(int32_t surface) {
    for (int32_t i = 0; i < kMovSlots; i++)
        if (MOVslots[i].movie && MOVslots[i].playing && MOVslots[i].surface == surface) return i;
    return -1;
}

void MOVenterLock(int32_t slot) {
    if (inUse(slot) && MOVslots[slot].lockReady) g_locks[slot].lock();
}
void MOVleaveLock(int32_t slot) {
    if (inUse(slot) && MOVslots[slot].lockReady) g_locks[slot].unlock();
}

// ------------------------------------------------------------------ suspend stack
int32_t MOVsuspendAll() {
    TRACE("MOVsuspendAll");
    if (MOVsuspendDepth >= kMovSuspendLevels) return 1;
    for (int32_t i = 0; i < kMovSlots; i++) {
        MOVSlot* s = inUse(i);
        if (!s || !s->playing || s->suspended) continue;
        s->savedPosition = PLTmoviePosition(s->movie);
        s->wasPaused = s->paused;
        MOVpause(i, 1);
        s->suspended = 1;
    }
    std::memcpy(MOVsuspendStack[MOVsuspendDepth], MOVslots, sizeof MOVslots);
    MOVsuspendDepth++;
    return 1;
}

int32_t MOVresumeAll() {
    TRACE("MOVresumeAll");
    if (MOVsuspendDepth <= 0) return 1;
    MOVsuspendDepth--;
    static MOVSlot level[kMovSlots];
    std::memcpy(level, MOVsuspendStack[MOVsuspendDepth], sizeof level);
    for (int32_t k = 0; k < kMovSlots; k++) {
        const MOVSlot& c = level[k];
        if (!c.movie || !c.playing || !c.suspended) continue;
        // The copy's files and memory copies live on in the rebuilt slot.
        if (MOVSlot* live = inUse(k)) {
            for (int i = 0; i < kMovStreams; i++) {
                live->openPath[i][0] = 0;
                live->memData[i] = nullptr;
                live->memSize[i] = 0;
            }
            closeSlot(k, true);
        }
        MOVSlot& s = MOVslots[k];
        std::memcpy(s.sourceName, c.sourceName, sizeof s.sourceName);
        std::memcpy(s.openPath, c.openPath, sizeof s.openPath);
        std::memcpy(s.memData, c.memData, sizeof s.memData);
        std::memcpy(s.memSize, c.memSize, sizeof s.memSize);
        std::memcpy(s.streamFlags, c.streamFlags, sizeof s.streamFlags);
        if (!MOVopen(k, c.openPath[0], c.streamFlags[0])) {
            // Its copies are gone with it: the rest of this level keeps nothing of it.
            continue;
        }
        std::memcpy(MOVslots[k].sourceName, c.sourceName, sizeof c.sourceName);
        MOVsetRect(k, c.surface, c.x, c.y, c.w, c.h, c.visible);
        MOVsetLoop(k, c.loop);
        // Placed again with the size the rectangles were made from.
        float W, H;
        placementSize(MOVslots[k], &W, &H);
        for (int i = 1; i < c.streamCount && i < kMovStreams; i++) {
            const float* r = c.streamRect[i];
            MOVaddSource(k, c.openPath[i], c.streamFlags[i], F2Itrunc((double)r[0] * W), F2Itrunc((double)r[1] * H),
                         F2Itrunc(((double)r[2] - r[0]) * W), F2Itrunc(((double)r[3] - r[1]) * H), c.streamAlpha[i]);
        }
        MOVplay(k, c.cellA, c.cellB);
        PLTmovieSeek(MOVslots[k].movie, c.savedPosition);
        if (c.wasPaused) MOVpause(k, 1);
        MOVslots[k].suspended = 0;
    }
    for (MOVSlot& s : MOVsuspendStack[MOVsuspendDepth]) s = MOVSlot{};
    return 1;
}

// ------------------------------------------------------------------ loading
int32_t MOVload(int32_t slot, const char* name, int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h,
                int32_t flags, int32_t loop, int32_t, int32_t cellA, int32_t cellB) {
    if (!validSlot(slot)) return 0;
    Prepared p;
    if (!prepare(name, flags, &p)) return 0;
    openPrepared(slot, p, flags);
    MOVsetRect(slot, surface, x, y, w, h, flags & 0xFFFF);
    MOVsetLoop(slot, loop);
    MOVplay(slot, cellA, cellB);
    return 1;
}

int32_t MOVloadStream(int32_t slot, const char* name, int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t flags, int32_t loop, float alpha) {
    if (!validSlot(slot)) return 0;
    MOVSlot* s = inUse(slot);
    if (s && s->streamCount >= kMovStreams) return 1;  // no fifth stream: nothing loaded
    Prepared p;
    if (!prepare(name, flags, &p)) return 0;
    if (!s) {
        openPrepared(slot, p, flags);
        MOVsetRect(slot, surface, x, y, w, h, flags & 0xFFFF);
        MOVsetLoop(slot, loop);
        return 1;
    }
    const int32_t k = s->streamCount;
    s->memData[k] = p.mem;
    s->memSize[k] = p.size;
    MOVaddSource(slot, p.path, (uint32_t)flags >> 16, x, y, w, h, alpha);
    if (s->streamCount > k) copyName(s->sourceName[k], p.resolved);
    return 1;
}

// ------------------------------------------------------------------ the command
void MovieS(VmToken* t) {
    int32_t mode = 0, id = 0, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    char file[260] = "";
    VMargInt(VMargInt(t, &mode), &id);
    VMargStr(t, file);
    VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(t, &a), &b), &c), &d), &e), &f), &g);
    if (VMreplayGuard()) return;
    switch (mode) {
    case 0: MOVload(id, file, a, b, c, d, e, f, g, 0, -1, -1); break;
    case 1:
        MOVstop(id);
        MOVclose(id);
        break;
    case 2: MOVsetRect(id, a, b, c, d, e, f); break;
    case 3: MOVsetLoop(id, a); break;
    case 4: MOVpause(id, a); break;
    case 16: MOVloadStream(id, file, a, b, c, d, e, f, g, 1.0f / (float)g); break;
    case 32: MOVplay(id, -1, -1); break;
    case 128:
    case 129:
    case 130:
        if (!validSlot(id)) break;
        VARset(a, mode == 128 ? MOVslots[id].playing : mode == 129 ? MOVslots[id].loop : MOVslots[id].paused);
        break;
    default: break;
    }
}
