/*
 * Opens the display in a requested mode, builds the display surfaces for it and carries pictures
 * across a mode switch, with its state in the DXGLdevice record. DXGLinit releases, creates the
 * device, sets the mode and makes the surfaces in that order, since later steps read what earlier
 * ones stored. DXGLchangeMode wraps this: DXGLsaveAll sets pictures aside, DXGLreinit runs
 * DXGLinit while the reinitializing flag spares the script surfaces, and DXGLrestoreAll puts the
 * pictures back.
 */
#include "graphics/device.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include "graphics/present.h"
#include "graphics/view.h"

int32_t WINswitchingMode;

DXGLdeviceRec DXGLdevice;
int32_t UseConversion;

// Depths 15 and 16 both report a bitCount of 16, so only the masks tell them apart: 0x7E0 is six
// green bits, 0x3E0 five. An unlisted depth keeps its bit count but gets zero masks.
DXGLpixelFormat DXGLformatOfDepth(int32_t bits) {
    switch (bits) {
        case 32: return DXGLpixelFormat{32, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
        case 24: return DXGLpixelFormat{32, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
        case 16: return DXGLpixelFormat{32, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
        case 15: return DXGLpixelFormat{32, 0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0};
        default: return DXGLpixelFormat{32, 0x40, 0, (uint32_t)bits, 0, 0, 0, 0};
    }
}

namespace {
// Must stay defined above DXGLofferedModes, which copies these entries: objects in one source file
// are initialised in order of definition.
const DXGLmode kOffered[3] = {
    {800, 600, 60, 32, DXGLformatOfDepth(32)},
    {800, 600, 60, 16, DXGLformatOfDepth(16)},
    {1024, 768, 60, 32, DXGLformatOfDepth(32)},
};
}  // namespace
DXGLmode DXGLofferedModes[8] = {kOffered[0], kOffered[1], kOffered[2]};
int32_t DXGLofferedCount = (int32_t)(sizeof kOffered / sizeof kOffered[0]);

int DXGLinit(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags) {
    DXGLrelease();
    if (!DXGLcreateDevice(window, flags)) return 0;
    if (!DXGLsetMode(width, height, bitsPerPixel)) return 0;
    return DXGLcreatePrimary(width, height) ? 1 : 0;
}

void DXGLrelease() { DXGLreleaseDevice(); }

bool DXGLcreateDevice(PLTwindow window, uint32_t flags) {
    DXGLreleaseDevice();
    DXGLdeviceRec& d = DXGLdevice;
    d.window = window;
    d.flags = flags;
    d.width = d.height = d.bitsPerPixel = 0;
    d.displayFormat = d.primaryFormat = DXGLpixelFormat{};
    DXGLenumModes();
    d.open = 1;
    return true;
}

void DXGLenumModes() {
    DXGLdeviceRec& d = DXGLdevice;
    d.modeCount = 0;
    const int32_t n = DXGLofferedCount < 0 ? 0 : DXGLofferedCount > 8 ? 8 : DXGLofferedCount;
    for (int32_t i = 0; i < n && d.modeCount < kModeListMax; i++) d.modes[d.modeCount++] = DXGLofferedModes[i];
    // -1 marks an empty list and also makes the loop in DXGLfindMode run zero times.
    if (d.modeCount == 0) d.modeCount = -1;
}

int32_t DXGLfindMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    for (int32_t i = 0; i < DXGLdevice.modeCount; i++) {
        const DXGLmode& m = DXGLdevice.modes[i];
        if (m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel) return i;
    }
    return -2;
}

// Tries the requested depth first, then 32, 24, 16 and 15. With the default list, a request for
// 1024x768 at 16 bits finds no such entry and takes the 32-bit one.
bool DXGLsetMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    DXGLdeviceRec& d = DXGLdevice;
    const int32_t depths[5] = {bitsPerPixel, 32, 24, 16, 15};
    const bool fullscreen = (d.flags & kDevFullscreen) != 0;
    int32_t chosen = -2;
    for (int32_t depth : depths) {
        const int32_t m = DXGLfindMode(width, height, depth);
        if (m < 0) continue;
        // Windowed, the first listed mode only gives the pixel format; fullscreen, the
        // first mode the display accepts is set.
        if (PLTdisplayOpen(width, height, fullscreen ? 1 : 0)) {
            chosen = m;
            break;
        }
        if (!fullscreen) return false;
    }
    if (chosen < 0) return false;
    d.displayFormat = d.modes[chosen].format;
    d.width = width;
    d.height = height;
    // Keeps the requested depth, which can differ from displayFormat; DXGLchangeMode passes it
    // back when it returns to the old mode.
    d.bitsPerPixel = bitsPerPixel;
    return true;
}

// The display surfaces are heap stores here: the primary stands for the screen, the
// conversion surface for the copy of the page in the display's format. Creating them
// cannot fail for want of video memory, so the flip-chain retry is never needed.
bool DXGLcreatePrimary(int32_t width, int32_t height) {
    if (!DXGLcreateSurf(kSurfacePrimary, width, height, 0x40000000u)) return false;
    DXGLdevice.primaryFormat = DXGLdevice.displayFormat;
    // Has to be set before the back buffers are made, as that call reads it to decide on the
    // conversion surface.
    UseConversion = 1;
    if (!DXGLcreateBackBuffers(width, height)) {
        DXGLfreeSurf(kSurfacePrimary);
        return false;
    }
    return true;
}

bool DXGLcreateBackBuffers(int32_t width, int32_t height) {
    DXGLfreeSurf(1003);
    DXGLfreeSurf(1002);
    DXGLfreeSurf(1001);
    if (!DXGLcreateSurf(1001, width, height, kSurfDib) || !DXGLcreateSurf(1002, width, height, kSurfDib)) return false;
    if (UseConversion && !DXGLcreateSurf(kSurfaceConversion, width, height, 0x40000000u | kSurfSystemHint)) return false;
    return true;
}

int DXGLreleaseDevice() {
    // Outside a mode switch the script surfaces go with the device; during one their
    // stores were already set aside by the backup and their records stay.
    if (!DXGLdevice.reinitializing)
        for (int32_t i = 0; i < 1000; i++) DXGLfreeSurf(i);
    for (int32_t i = 1003; i >= 1000; i--) DXGLfreeSurf(i);
    // DXGLinit gets here twice, through DXGLrelease and again through DXGLcreateDevice; the open
    // flag keeps the second pass from closing the display again.
    if (DXGLdevice.open) PLTdisplayClose();
    DXGLdevice.open = 0;
    UseConversion = 0;
    DXGLreleasePresent();
    return 1;
}

void DXGLresetDevice() {
    DXGLdeviceRec& d = DXGLdevice;
    d.reinitializing = 0;
    DXGLreleaseDevice();
    for (DXGLSurface*& copy : d.savedDisplay) {
        // A kept copy owns its saved rows, so both are freed before the record is wiped below and
        // the pointers are lost.
        if (copy) std::free(copy->saved);
        delete copy;
        copy = nullptr;
    }
    d = DXGLdeviceRec{};
    UseConversion = 0;
}

void DXGLresetOfferedModes() {
    for (DXGLmode& m : DXGLofferedModes) m = DXGLmode{};
    std::memcpy(DXGLofferedModes, kOffered, sizeof kOffered);
    DXGLofferedCount = (int32_t)(sizeof kOffered / sizeof kOffered[0]);
}

int DXGLsaveAll() {
    DXGLdeviceRec& d = DXGLdevice;
    if (d.saved) return 0;
    d.saved = 1;
    for (int32_t i = 0; i < 1000; i++) DXGLbackupSurf(i);
    for (int32_t i = 1000; i < 1008; i++) {
        delete d.savedDisplay[i - 1000];
        d.savedDisplay[i - 1000] = nullptr;
        // Of the display range only 1001 and 1004 to 1007 are carried over; these three come back
        // without their old picture.
        if (i == 1000 || i == 1002 || i == 1003) continue;
        DXGLSurface* s = DXGLsurf(i);
        if (!s || !DXGLbackupSurf(i) || !s->saved) continue;
        DXGLSurface* copy = new (std::nothrow) DXGLSurface(*s);
        if (!copy) continue;
        copy->cellTable = nullptr;  // the live record keeps its table
        copy->cellTableFlags = 0;
        copy->cellCount = 0;
        // The copied record points to the same rows, so the live one gives them up, leaving the
        // copy as their one owner while the surfaces are rebuilt.
        s->saved = nullptr;
        d.savedDisplay[i - 1000] = copy;
    }
    return 1;
}

// Runs once the new surfaces exist. A display picture whose size or pixel width changed is
// dropped: 800x600 rows of 1001 are not put into a 1001 of 1024x768.
int DXGLrestoreAll() {
    DXGLdeviceRec& d = DXGLdevice;
    if (!d.saved) return 0;
    for (int32_t i = 0; i < 1000; i++) DXGLrestoreSurf(i);
    for (int32_t i = 1000; i < 1008; i++) {
        DXGLSurface* copy = d.savedDisplay[i - 1000];
        d.savedDisplay[i - 1000] = nullptr;
        if (!copy) continue;
        DXGLSurface* s = DXGLsurf(i);
        // Only into a surface of the same shape: the saved rows were packed for it.
        if (s && copy->saved && s->width == copy->width && s->height == copy->height &&
            s->bytesPerPixel == copy->bytesPerPixel) {
            std::free(s->saved);
            s->saved = copy->saved;
            // The live record owns the rows now; without this the free below would release them
            // under it.
            copy->saved = nullptr;
            DXGLrestoreSurf(i);
        }
        std::free(copy->saved);
        delete copy;
    }
    d.saved = 0;
    return 1;
}

int DXGLreinit(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags) {
    if (!DXGLdevice.saved) return 0;
    DXGLdevice.reinitializing = 1;
    const int ok = DXGLinit(window, width, height, bitsPerPixel, flags);
    DXGLdevice.reinitializing = 0;
    if (!ok) return 0;
    DXGLsetFov(ViewState.fovFactor);
    DXGLupdateCamera(ViewState.cameraEye, ViewState.cameraDistance, ViewState.cameraAngles);
    return 1;
}

int DXGLchangeMode(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags) {
    // The picture histories stay untouched while the surfaces are rebuilt, whoever calls.
    const int32_t switching = WINswitchingMode;
    WINswitchingMode = 1;
    // The old settings are read before DXGLreinit, because creating the device overwrites them.
    const PLTwindow oldWindow = DXGLdevice.window;
    const uint32_t oldFlags = DXGLdevice.flags;
    const int32_t oldW = DXGLdevice.width, oldH = DXGLdevice.height, oldBits = DXGLdevice.bitsPerPixel;
    DXGLsaveAll();
    int ok = DXGLreinit(window, width, height, bitsPerPixel, flags);
    // The saved flag is still set, so DXGLreinit accepts this second call. ok stays 0 even when
    // the old mode comes back, and the pictures are restored either way.
    if (!ok) DXGLreinit(oldWindow, oldW, oldH, oldBits, oldFlags);
    DXGLrestoreAll();
    WINswitchingMode = switching;
    return ok;
}
