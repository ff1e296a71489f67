// Golden pictures of the warp and row kernels: one patterned picture drawn through each
// onto a gridded backdrop, compared exactly with tests/golden/kernel_<name>.png (colour
// bytes). KESTREL_UPDATE_GOLDEN=1 rewrites them.
#include <string>
#include "effects/axismap.h"
#include "effects/blur.h"
#include "effects/displace.h"
#include "effects/mesh.h"
#include "effects/meshwarp.h"
#include "effects/raster.h"
#include "effects/rasterdraw.h"
#include "effects/wave.h"
#include "files/fptrig.h"
#include "golden.h"
#include "graphics/surface.h"
#include "kernelcell.h"

namespace {

constexpr int kW = 160, kH = 120, kPicW = 128, kPicH = 96;

// Checks of 16 pixels over a colour ramp, a ring of soft alpha and a darker frame.
uint32_t picture(int x, int y) {
    const int dx = x - kPicW / 2, dy = y - kPicH / 2, r2 = dx * dx + dy * dy;
    const bool check = ((x / 16) + (y / 16)) % 2 == 0;
    uint32_t b = (uint32_t)(x * 2), g = (uint32_t)(y * 2 + 40), r = check ? 230u : 60u;
    uint32_t a = 255;
    if (r2 > 40 * 40) a = r2 > 46 * 46 ? 255 : 90;
    if (x < 4 || y < 4 || x >= kPicW - 4 || y >= kPicH - 4) r = g = b = 20;
    return a << 24 | r << 16 | g << 8 | b;
}

class KernelGolden : public KernelCell {
protected:
    void SetUp() override {
        make(kExtDrawWave, kPicW, kPicH, kW, kH);
        for (int y = 0; y < kPicH; y++)
            for (int x = 0; x < kPicW; x++) px(1, x, y) = picture(x, y);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) px(2, x, y) = (x % 10 == 0 || y % 10 == 0) ? 0xFF5A6E8Cu : 0xFF141E32u;
        c->posX = 16;
        c->posY = 12;
        c->drawFlags = 0x10001;  // the picture's own alpha
    }
    void mode(int32_t m, std::initializer_list<int32_t> prm) {
        CALLcmd("CExtDraw", {3, m});
        params(1, prm);
    }
    // "" when surface 2 equals the golden picture in its colour bytes.
    static std::string matches(const std::string& name) { return GOLDENcompareSurface("kernel_" + name, 2); }
};

TEST_F(KernelGolden, Wave) {
    mode(kExtDrawWave, {7, 0, 1800, 4, 16384, 2600});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(matches("wave"), "");
}

TEST_F(KernelGolden, RasterTable) {
    // Rows move by a sawtooth; every fourth row keeps the backdrop, every ninth is drawn
    // straight, and the rows of the middle band show the rows five above them.
    int16_t* t = TBLallocRaster(4, kPicH);
    for (int k = 0; k < kPicH; k++) {
        t[3 * k] = (int16_t)((k % 24) - 12);
        t[3 * k + 1] = (int16_t)(k >= 40 && k < 56 ? 5 : 0);
        t[3 * k + 2] = (int16_t)(k % 4 == 3 ? 3 : k % 9 == 0 ? 2 : 1);
    }
    mode(kExtDrawRaster, {4, 0, 1, 2, 1, 1});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(matches("raster"), "");
}

TEST_F(KernelGolden, MeshWarp) {
    // 8 x 6 cells whose nodes sway on two sines.
    constexpr int cols = kPicW / 16 + 1, rows = kPicH / 16 + 1;
    uint32_t* g = TBLallocGrid(5, cols, rows);
    for (int r = 0; r < rows; r++)
        for (int col = 0; col < cols; col++) {
            const int16_t x = (int16_t)(FIXsin(r * 11000) * 12 >> 16), y = (int16_t)(FIXsin(col * 9000 + 3000) * 10 >> 16);
            g[1 + r * cols + col] = (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16;
        }
    mode(kExtDrawMeshWarp, {5, 0, 0, cols - 1, rows - 1, 0, 0});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(matches("meshwarp"), "");
}

TEST_F(KernelGolden, Displace) {
    // The picture is its own map: red picks the speed, green the angle and blue (moved
    // on by a bias) the time step of a burst, so the checks scatter along their colours.
    ASSERT_EQ(TBLbuildBurstMap(6, 3, 4, 3, 1), 1);
    CALLcmd("CExtDraw", {3, kExtDrawDisplace});
    CALLcmd("CExtPrm", {3, 0, 1, 0});
    mode(kExtDrawDisplace, {6, 3, 4, 3, 40, 0, 0});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(matches("displace"), "");
}

TEST_F(KernelGolden, Blur) {
    c->blendMode = 1;
    c->opacity = 230;
    mode(kExtDrawBlur, {0, 1960, 1850});
    FRMdrawCell(2, 3, nullptr);
    EXPECT_EQ(matches("blur"), "");
}

}  // namespace
