// Seeded runs of the three emitter presets drawn by the compositor in headless frames:
// sprites and twinkles through the additive cell draw, trails through the line kernel.
// KESTREL_UPDATE_GOLDEN=1 rewrites the pictures.
#include <gtest/gtest.h>
#include <cmath>
#include "base/appstate.h"
#include "app/engine.h"
#include "cmdcall.h"
#include "effects/chip.h"
#include "files/random.h"
#include "golden.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "script/vars.h"

namespace {

class ChipGolden : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        AppState.drawing = 1;
        EngineState.quietRequest = 0;
        RNDstate = 20261219;
        // The sprite: a soft 32 x 32 disc, brighter at its centre.
        ASSERT_EQ(DXGLcreateSurf(20, 32, 32, kSurfHeap), 1);
        DXGLSurface* s = DXGLsurf(20);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const double d = std::hypot(x - 15.5, y - 15.5);
                const uint32_t v = d > 15.5 ? 0 : (uint32_t)(160 * (1.0 - d / 16.0));
                ((uint32_t*)(s->pixels + y * s->pitch))[x] = 0xFF000000u | v << 16 | (v * 3 / 4) << 8 | v / 2;
            }
    }
    void TearDown() override { CHIPreset(); }
    // The emitter of preset `type` over cells 100-599, then `ticks` logic ticks in one frame.
    static std::string run(int32_t type, int32_t ticks) {
        CALLcmd("ChipAlloc", {30, type, 100, 1, 600, 20, 262144});
        if (GlobalVars[30] != 1) return "no emitter";
        if (ENGframe(ticks) != 0) return "frame stopped early";
        return GOLDENcompareFile(KESTREL_SOURCE_DIR "/tests/golden/chip_" + std::to_string(type) + ".png",
                                 HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth());
    }
};

TEST_F(ChipGolden, Sprites) { EXPECT_EQ(run(0, 150), ""); }
TEST_F(ChipGolden, Trails) {
    EXPECT_EQ(run(1, 40), "");
    // Every particle is a thick-line cell.
    int32_t lines = 0;
    for (int32_t c = 100; c < 600; c++)
        if (const CellRec* r = CELLget(c)) lines += r->extMode == 7;
    EXPECT_GT(lines, 100);
}
TEST_F(ChipGolden, Twinkles) { EXPECT_EQ(run(2, 240), ""); }

}  // namespace
