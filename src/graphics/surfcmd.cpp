/*
 * Carries out script commands on the numbered surfaces. A handler reads its arguments from the
 * token in script order; all handlers but SMode then return without effect when VMreplayGuard is
 * true. Pixel work goes to the surface table's functions, while commands that create, load or free
 * surfaces also update the picture-name history, which is why the two calls come in pairs.
 */
#include "graphics/surfcmd.h"
#include "base/checked.h"
#include "files/path.h"
#include "graphics/picture.h"
#include "graphics/snapshot.h"
#include "graphics/surface.h"
#include "script/modeflags.h"
#include "script/vmstack.h"

#include <cstring>

namespace {
constexpr int32_t kScriptSurfaces = 1000;
constexpr int32_t kInitKeepsFrom = 994;  // SInit leaves the work surface and the cursor sheets

// The history count of a surface after a load, as the index of its newest entry.
int32_t newestEntry(int32_t surface) {
    // A surface without a history slot and one with an empty history both give 0; a count of 3
    // gives 2.
    const int32_t slot = PICslotOf(surface);
    if (slot < 0) return 0;
    const int32_t n = PicHistory.counts[slot];
    return n > 0 ? n - 1 : 0;
}

void freeRange(int32_t first, int32_t end) {
    for (int32_t i = first; i < end; i++) DXGLfreeSurf(i);
}
}  // namespace

void SInit(VmToken*) {
    if (VMreplayGuard()) return;
    freeRange(0, kInitKeepsFrom);
    PICnameClear(-1);
}

void SChk(VmToken* t) {
    int32_t var = VMargIntOr(t, -1), surf = VMargIntOr(t, -1);
    char file[260] = "";
    VMargStr(t, file);
    if (VMreplayGuard() || var < 0) return;
    // With a file the original compared it with a per-surface name that nothing sets,
    // so such a test always reports 0.
    VARset(var, file[0] == 0 && DXGLisSurf(surf) ? 1 : 0);
}

void SMake(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), w = VMargIntOr(t), h = VMargIntOr(t), kind = VMargIntOr(t);
    if (VMreplayGuard()) return;
    // Kinds 1 and 2 both become the system hint; any other non-zero kind is passed on as the hint
    // bits themselves, so 0x4000 asks for video.
    uint32_t flags = kind == 0 ? 0u : (kind == 1 || kind == 2) ? kSurfSystemHint : (uint32_t)kind;
    DXGLcreateSurf((uint32_t)surf, w, h, flags);
    // The argument may carry hints above the surface number, so the low 24 bits name the surface:
    // 0x01000005 clears the name of 5.
    PICnameClear((int32_t)((uint32_t)surf & 0xFFFFFFu));
}

void LoadPic(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1);
    char file[260] = "";
    VMargStr(t, file);
    int32_t flags = VMargIntOr(t);
    if (VMreplayGuard()) return;
    UTLbackslashPath(file);
    DXGLloadSurf((uint32_t)surf, file, (uint32_t)flags);
    PICnameSet(surf, 0, file);  // recorded whether or not the load succeeded
}

void SSize(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), wVar = VMargIntOr(t, -1), hVar = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    const DXGLSurface* s = DXGLsurf(surf);
    if (wVar >= 0) VARset(wVar, s ? s->width : 0);
    if (hVar >= 0) VARset(hVar, s ? s->height : 0);
}

void LoadPicAdd(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t);
    char file[260] = "";
    VMargStr(t, file);
    int32_t key = VMargIntOr(t, 0xFFFFFF), flags = VMargIntOr(t);
    if (VMreplayGuard()) return;
    UTLbackslashPath(file);
    DXGLloadSurfAdd(surf, x, y, file, (uint32_t)flags, (uint32_t)key);
    // The entry is looked up after the load, since the load can change the history count.
    PICnameSet(surf, newestEntry(surf), file);
}

void LoadPicAddA(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), alphaSurf = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t);
    char file[260] = "", alphaFile[260] = "";
    VMargStr(VMargStr(t, file), alphaFile);
    int32_t flags = VMargIntOr(t);
    if (VMreplayGuard()) return;
    UTLbackslashPath(file);
    UTLbackslashPath(alphaFile);
    DXGLloadSurfAddA(surf, alphaSurf, x, y, file, alphaFile, (uint32_t)flags);
    PICnameSet(surf, newestEntry(surf), file);
    PICnameSet(alphaSurf, newestEntry(alphaSurf), alphaFile);
}

// With modeWord 6 and bits 3, op 0 clears to 4, op 2 toggles to 5 and an unlisted op sets to 7.
// For op -1 the second argument is instead the number of the variable that receives the word.
void SMode(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), bits = VMargIntOr(t), op = VMargIntOr(t);
    DXGLSurface* s = DXGLsurf(surf);
    if (!s) return;
    switch (op) {
        case 0: s->modeWord &= ~(uint32_t)bits; break;
        case 2: s->modeWord ^= (uint32_t)bits; break;
        case -1: VARset(bits, (int32_t)s->modeWord); break;
        default: s->modeWord |= (uint32_t)bits; break;
    }
}

void SErase(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    // Any negative number frees 0 to 999, including the six surfaces that SInit spares.
    if (surf < 0) {
        freeRange(0, kScriptSurfaces);
        PICnameClear(-1);
        return;
    }
    DXGLfreeSurf(surf);
    if (surf < kScriptSurfaces) PICnameClear(surf);
}

void SFillR(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t), w = VMargIntOr(t), h = VMargIntOr(t), colour = VMargIntOr(t);
    if (VMreplayGuard()) return;
    const DXGLSurface* s = DXGLsurf(DXGLpageAlias(surf));
    if (!s) return;
    // A negative size means up to the far edge: width 640 and x 100 give w 540. The alias above
    // serves to read the size; the fill gets the number as given.
    if (w < 0) w = WRAPsub(s->width, x);
    if (h < 0) h = WRAPsub(s->height, y);
    const Rectangle r{x, y, WRAPadd(x, w), WRAPadd(y, h)};
    DXGLfillRect(surf, &r, (uint32_t)colour);
}

void SCopy(VmToken* t) {
    int32_t dst = VMargIntOr(t, -1), src = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    const DXGLSurface* d = DXGLsurf(DXGLpageAlias(dst));
    const DXGLSurface* s = DXGLsurf(DXGLpageAlias(src));
    if (!d || !s) return;
    // The common top-left part is copied unscaled: 800x600 onto 640x480 copies 640x480.
    const Rectangle r{0, 0, d->width < s->width ? d->width : s->width, d->height < s->height ? d->height : s->height};
    DXGLbltNoClip(src, &r, dst, &r, 0xFFFFFFu);
}

void SCopyR(VmToken* t) {
    int32_t dst = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t), src = VMargIntOr(t, -1), sx = VMargIntOr(t), sy = VMargIntOr(t), w = VMargIntOr(t),
            h = VMargIntOr(t);
    if (VMreplayGuard()) return;
    const Rectangle sr{sx, sy, WRAPadd(sx, w), WRAPadd(sy, h)};
    const Rectangle dr{x, y, WRAPadd(x, w), WRAPadd(y, h)};
    DXGLblt(src, &sr, dst, &dr, 0xFFFFFFu);
}
