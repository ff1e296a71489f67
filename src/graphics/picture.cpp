#include "graphics/picture.h"
#include "base/zero.h"
#include <cstdlib>
#include <cstring>
#include "files/registry.h"
#include "graphics/device.h"
#include "base/checked.h"
#include "base/work.h"
#include "files/fileapi.h"
#include "graphics/surface.h"
#include "platform/text.h"
#include "script/debug.h"

PicHistoryRec PicHistory;
char PicNames[kPicNameSurfaces][kPicNameSubs][kPicNameLength];

// ------------------------------------------------------------------ history
int32_t PICslotOf(int32_t surface) {
    if (WINswitchingMode || surface < 0) return -1;
    for (int32_t i = 0; i < kPicSlots; i++)
        if (PicHistory.slots[i] == (uint32_t)surface + 1) return i;
    return -1;
}

// Appends an entry when the slot has room; counts from a save outside 0-4 record nothing.
static void appendEntry(int32_t slot, const PicHistoryEntry& e, uint32_t fileId) {
    const int32_t n = PicHistory.counts[slot];
    if (n < 0 || n >= kPicEntries) return;
    PicHistory.entries[slot][n] = e;
    PicHistory.fileIds[slot][n] = fileId;
    PicHistory.counts[slot] = n + 1;
}

bool PIChistoryAppend(int32_t surface, const PicHistoryEntry& e, uint32_t fileId) {
    const int32_t slot = PICslotOf(surface);
    if (slot < 0) return false;
    const int32_t n = PicHistory.counts[slot];
    appendEntry(slot, e, fileId);
    return PicHistory.counts[slot] != n;
}

void PIChistoryCreated(int32_t surface, int32_t width, int32_t height, uint32_t kind) {
    const int32_t slot = PICslotOf(surface);
    if (slot < 0) return;
    appendEntry(slot, PicHistoryEntry{(uint32_t)width & 0xFFFFu, (uint32_t)height & 0xFFFFu, kind, 0xFFFFFF, 0, 0}, 0);
}

void PIChistoryFreed(int32_t surface) {
    const int32_t slot = PICslotOf(surface);
    if (slot < 0) return;
    PicHistory.counts[slot] = 0;
    PicHistory.fileIds[slot][0] = 0;
    PicHistory.entries[slot][0] = kPicBlankEntry;
}

void PICresetHistory() {
    std::memset(&PicHistory, 0, sizeof PicHistory);
    MEMzero(PicNames, sizeof PicNames);
}

// The registry key of a resolved path, compared without its extension.
static uint32_t fileIdOf(const char* path) { return (uint32_t)PAGEfileIdByPath(path); }

// Writes entry `at` of the slot (the first entry of a plain load, the next one of an
// add): found ids record the entry and count it, unknown names leave a blank entry.
static void recordEntry(int32_t slot, int32_t at, const PicHistoryEntry& e, uint32_t fileId, bool found) {
    if (at < 0 || at >= kPicEntries) return;
    PicHistory.entries[slot][at] = found ? e : kPicBlankEntry;
    PicHistory.fileIds[slot][at] = found ? fileId : 0;
    if (found) PicHistory.counts[slot] = at + 1;
}

// ------------------------------------------------------------------ names
void PICnameSet(int32_t surface, int32_t k, const char* path) {
    if (surface < 0 || surface >= kPicNameSurfaces || k < 0 || k >= kPicNameSubs || !path) return;
    const char* part = path;
    for (const char* p = path; *p; p = SJISnext(p))
        if (*p == '\\' || *p == ':') part = p + 1;
    STRcopy(PicNames[surface][k], kPicNameLength, part);
}

void PICnameClear(int32_t surface) {
    if (surface < 0) {
        MEMzero(PicNames, sizeof PicNames);
        WORKcharge(sizeof PicNames);
    }
    else if (surface < kPicNameSurfaces) std::memset(PicNames[surface], 0, sizeof PicNames[surface]);
}

const char* PICnameGet(int32_t surface, int32_t k) {
    if (surface < 0 || surface >= kPicNameSurfaces || k < 0 || k >= kPicNameSubs) return "";
    return PicNames[surface][k];
}

// ------------------------------------------------------------------ loading
namespace {
// A picture file read whole, with what its headers say.
struct PicFile {
    uint8_t* image;
    uint32_t size;
    PicInfo info;
    char path[260];
};

// The largest picture file worth reading: the pixels of the largest surface, plus room
// for headers, palettes and PNG's row filters and chunk framing. A larger file is
// refused before it is read (the original read any file whole first).
constexpr uint64_t kPictureMaxFileBytes = (uint64_t)kSurfaceMaxBytes + kSurfaceMaxBytes / 64 + (1u << 20);

// Up to 4 attempts to resolve the name in "Graph" and load it; then the headers.
int openPicture(const char* name, PicFile* f) {
    *f = PicFile{};
    if (!name) return 0;
    for (int attempt = 0; attempt < 4 && !f->image; attempt++) {
        uint32_t found = 0;
        if (!FILEresolve(f->path, sizeof f->path, &found, name, "Graph", 0x1010100)) continue;
        f->image = FILEloadAtMost(f->path, &f->size, kPictureMaxFileBytes);
        if (!f->image && FileError == 34) {
            DBGprint("DXGLloadSurf:[%s] is larger than a picture can be or than memory holds\n", f->path);
            return 0;
        }
    }
    if (!f->image) DBGprint("DXGLloadSurf:Surface Load Error:[%s]\n", name);
    return f->image != nullptr;
}

int inspectPicture(PicFile* f) {
    if (PICinspect(f->image, f->size, &f->info)) return 1;
    DBGprint("DXGLloadSurf:[%s] is no picture of a kind the engine reads\n", f->path);
    FILEfree(f->image);
    f->image = nullptr;
    return 0;
}

// The result of decoding a picture file; a failure names it.
int decoded(int ok, const PicFile& f) {
    if (!ok) DBGprint("DXGLloadSurf:[%s] cannot be decoded\n", f.path);
    return ok;
}

// A picture decoded outside the surface table: 32-bit rows, pitch 4 x width.
struct TempPicture {
    uint32_t* pixels;
    int32_t width, height;
    char path[260];
};

int decodeTemp(const char* name, TempPicture* t) {
    *t = TempPicture{};
    PicFile f;
    if (!openPicture(name, &f) || !inspectPicture(&f)) return 0;
    t->pixels = (uint32_t*)std::calloc((size_t)f.info.width * (size_t)f.info.height, 4);
    int ok = t->pixels && decoded(PICdecode(f.image, f.size, f.info, (uint8_t*)t->pixels, f.info.width * 4), f);
    FILEfree(f.image);
    if (!ok) {
        std::free(t->pixels);
        t->pixels = nullptr;
        return 0;
    }
    t->width = f.info.width;
    t->height = f.info.height;
    std::memcpy(t->path, f.path, sizeof t->path);
    return 1;
}

// The picture-over-target weights: the target's alpha becomes outA; the colours mix
// by the picture's share of it.
struct Over {
    uint32_t outA, wd, ws;
};
inline Over overWeights(uint32_t sA, uint32_t dA) {
    Over o{255 - (255 - dA) * (255 - sA) / 255, 0, 0};
    if (o.outA > 0) {
        o.wd = (255 - sA) * dA / o.outA;
        o.ws = 255 * sA / o.outA;
    }
    return o;
}
inline void mixColours(uint8_t* t, const uint8_t* p, const Over& o) {
    for (int c = 0; c < 3; c++) t[c] = (uint8_t)((t[c] * o.wd + p[c] * o.ws) / 255);
}

// The rows and columns of a w x h picture at (x, y) that land inside every given
// extent (64-bit, so data-given positions never overflow).
struct Span {
    int64_t x0, y0, x1, y1;
};
Span placeSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t limitW, int32_t limitH) {
    Span s{0, 0, w, h};
    if (x < 0) s.x0 = -(int64_t)x;
    if (y < 0) s.y0 = -(int64_t)y;
    if ((int64_t)x + s.x1 > limitW) s.x1 = (int64_t)limitW - x;
    if ((int64_t)y + s.y1 > limitH) s.y1 = (int64_t)limitH - y;
    return s;
}

PicHistoryEntry addedEntry(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
    return PicHistoryEntry{((uint32_t)x & 0xFFFFu) | ((uint32_t)w << 16), ((uint32_t)y & 0xFFFFu) | ((uint32_t)h << 16),
                           flags, 0xFFFFFF, 0, 0};
}
}  // namespace

int DXGLloadSurf(uint32_t indexAndHints, const char* name, uint32_t flags) {
    const int32_t index = (int32_t)(indexAndHints & 0xFFFFFFu);
    if (index >= kSurfaceCount) return 0;
    PicFile f;
    if (!openPicture(name, &f) || !inspectPicture(&f)) return 0;
    const int32_t slot = PICslotOf(index);
    if (slot >= 0) PicHistory.counts[slot] = 0;
    if (!DXGLcreateSurf(indexAndHints, f.info.width, f.info.height, flags)) {
        FILEfree(f.image);
        return 0;
    }
    if (slot >= 0) PicHistory.counts[slot] = 0;  // drop the creation entry
    DXGLSurface* s = SurfaceTable[index];
    uint8_t* rows = DXGLlockSurf(index, 1);
    // A picture that cannot be converted reports failure; the surface stays created,
    // zero-filled, with no history (the original reported success for unconverted pixels).
    const int ok = decoded(PICdecode(f.image, f.size, f.info, rows, s->pitch), f);
    FILEfree(f.image);
    if (!ok) return 0;
    if (slot >= 0) {
        const uint32_t id = fileIdOf(f.path);
        recordEntry(slot, 0, PicHistoryEntry{(uint32_t)f.info.width, (uint32_t)f.info.height, s->kind, 0xFFFFFF, 0, 0},
                    id, id != 0);
    }
    return 1;
}

int DXGLloadSurfAdd(int32_t index, int32_t x, int32_t y, const char* name, uint32_t flags, uint32_t) {
    const int32_t slot = PICslotOf(index);
    if (!DXGLisSurf(index) || (slot >= 0 && PicHistory.counts[slot] == 0)) return DXGLloadSurf((uint32_t)index & 0xFFFFFFu, name, flags);
    TempPicture p;
    if (!decodeTemp(name, &p)) return 0;
    DXGLSurface* s = SurfaceTable[index];
    const Span sp = placeSpan(x, y, p.width, p.height, s->width, s->height);
    for (int64_t r = sp.y0; r < sp.y1; r++)
        for (int64_t c = sp.x0; c < sp.x1; c++) {
            const uint8_t* pp = (const uint8_t*)&p.pixels[r * p.width + c];
            uint8_t* t = (uint8_t*)DXGLpixel(s, (int32_t)(x + c), (int32_t)(y + r));
            const Over o = overWeights(pp[3], t[3]);
            t[3] = (uint8_t)o.outA;
            if (o.outA > 0) mixColours(t, pp, o);
        }
    std::free(p.pixels);
    if (slot >= 0) {
        const uint32_t id = fileIdOf(p.path);
        recordEntry(slot, PicHistory.counts[slot], addedEntry(x, y, p.width, p.height, flags), id, id != 0);
    }
    return 1;
}

int DXGLloadSurfAddA(int32_t colourIndex, int32_t alphaIndex, int32_t x, int32_t y, const char* colourName,
                     const char* alphaName, uint32_t flags) {
    if (!DXGLisSurf(colourIndex) || !DXGLisSurf(alphaIndex)) return 0;
    TempPicture cp, ap;
    if (!decodeTemp(colourName, &cp)) return 0;
    if (!decodeTemp(alphaName, &ap)) {
        std::free(cp.pixels);
        return 0;
    }
    DXGLSurface* cs = SurfaceTable[colourIndex];
    DXGLSurface* as = SurfaceTable[alphaIndex];
    // Only where the colour picture, the alpha picture and both surfaces overlap (the
    // original read and wrote over the colour picture's extent).
    const int32_t w = cp.width < ap.width ? cp.width : ap.width;
    const int32_t h = cp.height < ap.height ? cp.height : ap.height;
    const int32_t lw = cs->width < as->width ? cs->width : as->width;
    const int32_t lh = cs->height < as->height ? cs->height : as->height;
    const Span sp = placeSpan(x, y, w, h, lw, lh);
    for (int64_t r = sp.y0; r < sp.y1; r++)
        for (int64_t c = sp.x0; c < sp.x1; c++) {
            const uint8_t* pp = (const uint8_t*)&cp.pixels[r * cp.width + c];
            const uint8_t sA = ((const uint8_t*)&ap.pixels[r * ap.width + c])[0];
            uint8_t* t = (uint8_t*)DXGLpixel(cs, (int32_t)(x + c), (int32_t)(y + r));
            uint8_t* a = (uint8_t*)DXGLpixel(as, (int32_t)(x + c), (int32_t)(y + r));
            const Over o = overWeights(sA, a[0]);
            if (o.outA != a[0]) a[0] = a[1] = a[2] = (uint8_t)o.outA;
            if (o.outA > 0) mixColours(t, pp, o);
        }
    std::free(cp.pixels);
    std::free(ap.pixels);
    const int32_t slot = PICslotOf(colourIndex), alphaSlot = PICslotOf(alphaIndex);
    if (slot >= 0 && alphaSlot >= 0) {
        const uint32_t id = fileIdOf(cp.path), alphaId = fileIdOf(ap.path);
        PicHistoryEntry e = addedEntry(x, y, cp.width, cp.height, flags);
        e.alphaSlot = (uint32_t)alphaSlot;
        e.alphaId = alphaId;
        recordEntry(slot, PicHistory.counts[slot], e, id, id != 0 && alphaId != 0);
    }
    return 1;
}
