// The colour-curve filter: curves, the two modes and the presets, the area common to
// both surfaces, and the history entry that a restored state re-applies.
#include <gtest/gtest.h>
#include <vector>
#include "app/modeswitch.h"
#include "graphics/device.h"
#include "cmdcall.h"
#include "effects/colfilter.h"
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "vm/interp.h"
#include "script/vars.h"

namespace {

class ColFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        PICresetHistory();
    }
    void TearDown() override {
        DXGLfreeAll();
        PICresetHistory();
        VmModeFlags = 0;
        ReplayContext = -1;
    }
    // A surface of w x h pixels, each from the list in turn.
    static void make(int32_t n, int w, int h, std::vector<uint32_t> pixels) {
        ASSERT_EQ(DXGLcreateSurf((uint32_t)n, w, h, 0), 1);
        for (int i = 0; i < w * h; i++) *DXGLpixel(DXGLsurf(n), i % w, i / w) = pixels[(size_t)i % pixels.size()];
    }
    static uint32_t px(int32_t n, int x, int y) { return *DXGLpixel(DXGLsurf(n), x, y); }
    static std::vector<uint32_t> all(int32_t n) {
        std::vector<uint32_t> out;
        for (int y = 0; y < DXGLsurf(n)->height; y++)
            for (int x = 0; x < DXGLsurf(n)->width; x++) out.push_back(px(n, x, y));
        return out;
    }
    static void registerSurface(int32_t n, int32_t slot) { PicHistory.slots[slot] = (uint32_t)n + 1; }
};

const int32_t kIdentity3[12] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};

TEST_F(ColFilterTest, Curves) {
    const int32_t c[4] = {100, 0, 200, 255};
    EXPECT_EQ(CFLTcurve(c, 50), 100);
    EXPECT_EQ(CFLTcurve(c, 100), 200);
    EXPECT_EQ(CFLTcurve(c, 200), 235);  // 200 + 55 * 100 / 155
    const int32_t flat[4] = {0, 9, 40, 80};  // pivot 0: one line from the pivot's output to 255's
    EXPECT_EQ(CFLTcurve(flat, 0), 40);
    EXPECT_EQ(CFLTcurve(flat, 255), 80);
    for (int v : {0, 77, 255}) EXPECT_EQ(CFLTcurve(kIdentity3, v), v);
}

TEST_F(ColFilterTest, ChannelModeMixesWithTheSourceAndKeepsTheAlpha) {
    make(1, 2, 1, {0xFF102030u, 0x80FFFFFFu});
    make(2, 2, 1, {0x11000000u});
    // A curve that inverts blue only; amount 0 copies the source's colour channels.
    int32_t invertBlue[12] = {255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 255, 255};
    EXPECT_EQ(CFLTapplyCurves(2, 1, 0, 0, invertBlue), 1);
    EXPECT_EQ(px(2, 0, 0), 0x11102030u);
    EXPECT_EQ(px(2, 1, 0), 0x11FFFFFFu);
    EXPECT_EQ(CFLTapplyCurves(2, 1, 255, 0, invertBlue), 1);
    EXPECT_EQ(px(2, 0, 0), 0x111020CFu);
    EXPECT_EQ(px(2, 1, 0), 0x11FFFF00u);
    // Halfway: (0xCF * 128 + 127 * 0x30) / 255 = 127 = 0x7F.
    EXPECT_EQ(CFLTapplyCurves(2, 1, 128, 0, invertBlue), 1);
    EXPECT_EQ(px(2, 0, 0), 0x1110207Fu);
    // Identity curves copy at any amount.
    EXPECT_EQ(CFLTapplyCurves(2, 1, 77, 0, kIdentity3), 1);
    EXPECT_EQ(px(2, 0, 0), 0x11102030u);
}

TEST_F(ColFilterTest, GreyModesAndPresets) {
    make(1, 3, 1, {0xFF808080u, 0x00FFFFFFu, 0x7F300600u});
    // Plain grey at amount 0 all the same: the colour is always removed.
    CALLcmd("ColFilter", {1, 1, 0, 1});
    EXPECT_EQ(px(1, 2, 0), 0x7F121212u);  // (0x30 + 0x06 + 0) / 3 = 18
    // The warm grey: red kept, green and blue darkened at mid-grey, white stays white.
    make(2, 3, 1, {0xFF808080u, 0x00FFFFFFu, 0x7F300600u});
    CALLcmd("ColFilter", {2, 2, 255, 17});
    EXPECT_EQ(px(2, 0, 0), 0xFF80695Au);  // (128, 105, 90)
    EXPECT_EQ(px(2, 1, 0), 0x00FFFFFFu);
    // In grey mode curve 0 drives red and curve 2 blue.
    make(3, 1, 1, {0xFF646464u});
    CALLcmd("ColFilter", {3, 3, 255, 0x21, 255, 0, 0, 0, 255, 0, 128, 128, 255, 0, 255, 255});
    EXPECT_EQ(px(3, 0, 0), 0xFF003264u);  // mode 0x21 AND 15 = 1: R 0, G 50, B 100
    // Modes without a pixel rule leave the pixels.
    CALLcmd("ColFilter", {3, 3, 255, 5, 0, 0, 0, 0});
    EXPECT_EQ(px(3, 0, 0), 0xFF003264u);
}

TEST_F(ColFilterTest, OnlyTheCommonAreaAndOnlyExistingSurfaces) {
    make(1, 3, 2, {0xFF336699u});
    make(2, 2, 3, {0x01020304u});
    EXPECT_EQ(CFLTapplyCurves(2, 1, 255, 1, kIdentity3), 1);
    EXPECT_EQ(px(2, 1, 1), 0x01666666u);
    EXPECT_EQ(px(2, 0, 2), 0x01020304u);  // below the source
    EXPECT_EQ(CFLTapplyCurves(2, 9, 255, 1, kIdentity3), 0);
    EXPECT_EQ(CFLTapplyCurves(-1, 1, 255, 1, kIdentity3), 0);
    EXPECT_EQ(CFLTapplyCurves(2000, 1, 255, 1, kIdentity3), 0);
}

TEST_F(ColFilterTest, InPlaceFiltersAreRecorded) {
    make(1, 2, 2, {0xFF102030u});
    make(2, 2, 2, {0xFF102030u});
    registerSurface(1, 5);
    CALLcmd("ColFilter", {1, 2, 200, 0, 255, 0, 255, 255, 128, 0, 105, 255, 100, 7, 8, 9});
    EXPECT_EQ(PicHistory.counts[5], 0);  // drawn from another surface: not recorded
    CALLcmd("ColFilter", {1, 1, 200, 0, 255, 0, 255, 255, 128, 0, 105, 255, 100, 7, 8, 9});
    ASSERT_EQ(PicHistory.counts[5], 1);
    const PicHistoryEntry& e = PicHistory.entries[5][0];
    EXPECT_EQ(PicHistory.fileIds[5][0], 0xFFFFFFFFu);
    EXPECT_EQ(e.w0, 0u);
    EXPECT_EQ(e.w1, 0u);
    EXPECT_EQ(e.flags, 200u);
    EXPECT_EQ(e.key, 0xFFFF00FFu);
    EXPECT_EQ(e.alphaSlot, 0xFF690080u);
    EXPECT_EQ(e.alphaId, 0x09080764u);
    // A mode that changes no pixel is recorded too; the preset records its own curves.
    CALLcmd("ColFilter", {1, 1, 9, 6});
    CALLcmd("ColFilter", {1, 1, 255, 17});
    EXPECT_EQ(PicHistory.entries[5][1].flags, 6u << 8 | 9u);
    EXPECT_EQ(PicHistory.entries[5][2].flags, 1u << 8 | 255u);
    EXPECT_EQ(PicHistory.entries[5][2].alphaSlot, 0xFF690080u);
    // A full slot records nothing more, and nothing past its four entries.
    CALLcmd("ColFilter", {1, 1, 1, 0});
    CALLcmd("ColFilter", {1, 1, 2, 0});
    EXPECT_EQ(PicHistory.counts[5], 4);
    EXPECT_EQ(PicHistory.entries[5][3].flags, 1u);
    EXPECT_EQ(PicHistory.slots[6], 0u);
    // Nothing is recorded while the display mode switches, nor during a replay.
    PicHistory.counts[5] = 0;
    WINswitchingMode = 1;
    CALLcmd("ColFilter", {1, 1, 1, 0});
    WINswitchingMode = 0;
    EXPECT_EQ(PicHistory.counts[5], 0);
    const uint32_t before = px(1, 0, 0);
    VmModeFlags = 0x800;
    ReplayContext = VmRunningContext;
    CALLcmd("ColFilter", {1, 1, 255, 1});
    EXPECT_EQ(PicHistory.counts[5], 0);
    EXPECT_EQ(px(1, 0, 0), before);
}

TEST_F(ColFilterTest, ARestoredFilterGivesTheSamePixels) {
    const std::vector<uint32_t> picture = {0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu, 0x80123456u, 0x00C08040u};
    make(1, 5, 1, picture);
    registerSurface(1, 0);
    // Values outside a byte: clamped before they act and before they are recorded.
    CALLcmd("ColFilter", {1, 1, 300, 0, 128, -40, 400, 255, 255, 0, 300, 300, 64, 200, -1, 0});
    const std::vector<uint32_t> filtered = all(1);
    EXPECT_EQ(filtered[2], 0xFF00FFFFu);  // red's curve ends at 0 (-1 clamped)
    ASSERT_EQ(PicHistory.counts[0], 1);
    const PicHistoryEntry recorded = PicHistory.entries[0][0];
    // The restore loads the picture again and re-applies the entry in place.
    DXGLfreeSurf(1);
    make(1, 5, 1, picture);
    int32_t amount = -1, mode = -1, curves[12];
    CFLTunpackEntry(recorded, &amount, &mode, curves);
    EXPECT_EQ(amount, 255);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(CFLTapplyCurves(1, 1, amount, mode, curves), 1);
    EXPECT_EQ(all(1), filtered);
}

}  // namespace
