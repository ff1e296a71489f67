// The fresh reset every test starts from: state a run or a test leaves in the device,
// sound, font, input, snapshot and script-machine tables reads as a new process has it.
#include "app/appinfo.h"
#include "app/entry.h"
#include "base/appinfo.h"
#include "base/appstate.h"
#include "graphics/blt.h"
#include "graphics/device.h"
#include "graphics/snapshot.h"
#include "input/devices.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/dsl.h"
#include "sound/movie.h"
#include "sound/ogg.h"
#include "text/font.h"
#include "vm/blocks.h"
#include "vm/interp.h"
#include "freshstate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

bool allZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i]) return false;
    return true;
}

bool fontsUnmade() {
    for (int32_t i = 0; i < 39; i++) {
        const FontSlot* s = FNTslot(i);
        if (FNTfont(i, 1) || FNTfont(i, 2) || s->width || s->height || s->nominalWidth || s->faceName) return false;
    }
    return FontFaceCount == 0 && FNTroleResult[0] == 0;
}

// A display and a sound device, as the engine's start-up opens them.
void openDevices() {
    ASSERT_TRUE(PLTinit(HLbackend()));
    AppState.mainWindow = 1;
    ASSERT_EQ(DXGLinit(1, 800, 600, 32, 0), 1);
    ASSERT_EQ(DSLcreate(1, 0x800), 1);
    ASSERT_EQ(OGGinit(), 1);
}

}  // namespace

TEST(FreshReset, WhatARunLeavesReadsItsStartValueAgain) {
    static CellRec drawn;
    struct Case {
        const char* what;
        std::function<void()> change;  // through the engine, as a run would
        std::function<bool()> fresh;   // the start value a new process reads
    } cases[] = {
        {"an open display device", [] { openDevices(); },
         [] { return DXGLdevice.open == 0 && DXGLdevice.width == 0 && UseConversion == 0 && DXGLdevice.modeCount == 0; }},
        {"an open sound device and its Ogg layer", [] { openDevices(); },
         [] { return SoundAvailable == 0 && DSLreuseHook == nullptr && OGGmaster == nullptr; }},
        {"a channel's loaded name",
         [] {
             openDevices();
             DSLloadTable(3, "Sound\\missing.wav", false);
         },
         [] { return DSLgetChannel(3)->name[0] == 0; }},
        {"a movie suspend level", [] { MOVsuspendAll(); }, [] { return MOVsuspendDepth == 0; }},
        {"the font slots of a script start-up", [] { FNTsetup(); }, fontsUnmade},
        {"the input device switches of a start-up",
         [] { INPdeviceSwitch[0] = INPdeviceSwitch[1] = INPdeviceSwitch[2] = 1; },
         [] { return !INPdeviceSwitch[0] && !INPdeviceSwitch[1] && !INPdeviceSwitch[2]; }},
        {"the application-info table's defaults", [] { APPinfoSetDefaults(); },
         [] { return APPinfoText(0)[0] == 0 && *APPinfoInt(0x102) == 0; }},
        {"the thumbnails and their source surface",
         [] {
             SnapshotSourceSurface = 309;
             PageThumbnail[7] = ViewThumbnail[9] = 0x40;
         },
         [] {
             return SnapshotSourceSurface == 0 && allZero(PageThumbnail, kThumbBytes) &&
                    allZero(ViewThumbnail, kThumbBytes);
         }},
        {"the cell being drawn and the default draw record",
         [] {
             BLTresetDefaultDraw();
             BLTcurDraw = &drawn;
         },
         [] { return BLTcurDraw == nullptr && BLTdefaultDraw.drawFlags == 0 && BLTdefaultDraw.opacity == 0; }},
        {"the machine's tick budget, inline depth and switch value",
         [] {
             VmTickBudget = 7;
             VmInline = 0;
             VmSwitchValue = 4;
         },
         [] { return VmTickBudget == (1u << 25) && VmInline == 2 && VmSwitchValue == 0; }},
    };
    for (const Case& c : cases) {
        FRESHresetAll();
        EXPECT_TRUE(c.fresh()) << "before: " << c.what;
        c.change();
        FRESHresetAll();
        EXPECT_TRUE(c.fresh()) << "after the reset: " << c.what;
    }
}

// What a test sets to model a display or to run the machine one way outlasts the
// engine's own reset, which a run starts with; the fresh reset puts it back.
TEST(FreshReset, TheDisplayModesAndTheMachinesWaysAreTheTestsUntilTheNextTest) {
    DXGLofferedCount = 1;
    DXGLofferedModes[0] = DXGLmode{640, 480, 60, 8, DXGLformatOfDepth(8)};
    VmInline = 0;
    VmTickBudget = 9;
    APPresetAll();
    EXPECT_EQ(DXGLofferedCount, 1);
    EXPECT_EQ(DXGLofferedModes[0].width, 640);
    EXPECT_EQ(VmInline, 0);
    EXPECT_EQ(VmTickBudget, 9u);
    FRESHresetAll();
    EXPECT_EQ(VmInline, 2);
    EXPECT_EQ(VmTickBudget, 1u << 25);
    ASSERT_EQ(DXGLofferedCount, 3);
    const int32_t want[3][3] = {{800, 600, 32}, {800, 600, 16}, {1024, 768, 32}};
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(DXGLofferedModes[i].width, want[i][0]) << i;
        EXPECT_EQ(DXGLofferedModes[i].height, want[i][1]) << i;
        EXPECT_EQ(DXGLofferedModes[i].bitsPerPixel, want[i][2]) << i;
    }
}
