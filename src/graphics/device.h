// The display device: the display mode (windowed on the desktop, or exclusive
// fullscreen), the display surfaces 1000-1003 over the platform display, and the
// carrying of every surface across a switch between the two modes.
#pragma once
#include <cstdint>
#include "graphics/surface.h"
#include "platform/platform.h"

// The surface layer's mode-switch flag: 1 from the start of a switch between the modes
// until its completion was handled; surfaces rebuilt by the display keep their picture
// histories.
extern int32_t WINswitchingMode;

constexpr uint32_t kDevEmulation = 0x100;
constexpr uint32_t kDevFullscreen = 0x4;

// A display pixel format, laid out as the device's 32-byte description.
struct DXGLpixelFormat {
    uint32_t size, flags, fourCC, bitCount, redMask, greenMask, blueMask, alphaMask;
};
static_assert(sizeof(DXGLpixelFormat) == 32);

struct DXGLmode {
    int32_t width, height, refresh, bitsPerPixel;
    DXGLpixelFormat format;
};
constexpr int32_t kModeListMax = 4096;

struct DXGLdeviceRec {
    PLTwindow window;
    uint32_t flags;
    int32_t open;  // a device exists
    int32_t width, height, bitsPerPixel;
    DXGLpixelFormat displayFormat, primaryFormat;
    int32_t modeCount;  // -1 when none was found
    DXGLmode modes[kModeListMax];
    int32_t reinitializing;
    int32_t saved;
    DXGLSurface* savedDisplay[8];  // records of 1000-1007 kept across a switch
};
extern DXGLdeviceRec DXGLdevice;
extern int32_t UseConversion;

// The modes the display offers, as the enumeration finds them: 800x600 at 32 bits and
// the desktop's size at its depth. Tests replace the list to model other displays.
extern DXGLmode DXGLofferedModes[8];
extern int32_t DXGLofferedCount;
DXGLpixelFormat DXGLformatOfDepth(int32_t bitsPerPixel);
// The list as the enumeration finds it, for a test that replaced it.
void DXGLresetOfferedModes();

int DXGLinit(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags);
void DXGLrelease();
// 1 done; 0 when the new mode could not be set: the previous mode is set again and
// the surfaces come back in it (the original reported success and kept no device).
int DXGLchangeMode(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags);
int DXGLsaveAll();
int DXGLrestoreAll();
int DXGLreinit(PLTwindow window, int width, int height, int bitsPerPixel, uint32_t flags);

bool DXGLcreateDevice(PLTwindow window, uint32_t flags);
void DXGLenumModes();
int32_t DXGLfindMode(int32_t width, int32_t height, int32_t bitsPerPixel);
bool DXGLsetMode(int32_t width, int32_t height, int32_t bitsPerPixel);
bool DXGLcreatePrimary(int32_t width, int32_t height);
bool DXGLcreateBackBuffers(int32_t width, int32_t height);
int DXGLreleaseDevice();
// No device and nothing kept across a switch, as at start-up.
void DXGLresetDevice();
