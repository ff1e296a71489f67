// Picture loading of 800x600 files (PNG through libpng, 24-bit BMP) beside memcpy of
// the decoded bytes, and one whole frame of a standard scene through the frame
// driver (compose and present): a scene of cells set directly, and the golden-image
// scene set up by script commands.
#include <benchmark/benchmark.h>
#include <png.h>
#include <cstring>
#include <random>
#include <vector>
#include "base/appstate.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/window.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "graphics/device.h"
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "harness.h"
#include "pairs.h"
#include "picwriter.h"
#include "scenepics.h"
#include "scripts.h"
#include "platform/headless/headless.h"

namespace {

// Every pixel buffer, fixture and byte count here derives from this size: one page is 800 * 600 *
// 4 = 1,920,000 bytes. The benchmark names spell the size out as text and do not follow a change.
constexpr int W = 800, H = 600;

// The library may call a benchmark function several times while it settles on an iteration count,
// and both loaders need these files, so the flag lets only the first call write them.
void setUpFiles() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string dir = HARNtempDir();
    PLTsetGameFolder(dir.c_str());
    // A fixed seed gives the same pixels, and so the same compression work, on every run.
    std::mt19937 rng(3);
    // A photographic-looking picture: smooth gradients with some noise.
    PNGfixture png;
    png.w = W;
    png.h = H;
    png.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<uint32_t> bmp;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Noise of 0 to 7 is added before the mask, so red and green wrap every 256 pixels: x
            // = 255 with noise 1 gives 0. Blue peaks at (799 + 599) / 6 = 233 and never wraps.
            const uint16_t r = (uint16_t)((x + (rng() & 7)) & 0xFF), g = (uint16_t)((y + (rng() & 7)) & 0xFF),
                           b = (uint16_t)((x + y) / 6 & 0xFF);
            // RGB_ALPHA takes four samples a pixel, in this order. The BMP gets the same colours
            // packed as 0x00RRGGBB, so both loaders decode one picture.
            png.samples.insert(png.samples.end(), {r, g, b, 255});
            bmp.push_back((uint32_t)r << 16 | (uint32_t)g << 8 | b);
        }
    PICputFile(dir, "Graph", "bg.png", PNGimage(png));
    PICputFile(dir, "Graph", "bg.bmp", BMPimage(W, H, 24, bmp));
}

void BM_LoadPng800x600(benchmark::State& state) {
    setUpFiles();
    for (auto _ : state) benchmark::DoNotOptimize(DXGLloadSurf(5, "bg.png", 0));
    // Counts decoded 32-bit pixels rather than file bytes, which makes the rate comparable with
    // BM_MemcpyPage.
    state.SetBytesProcessed((int64_t)state.iterations() * W * H * 4);
}
BENCHMARK(BM_LoadPng800x600)->Unit(benchmark::kMillisecond);

void BM_LoadBmp800x600(benchmark::State& state) {
    setUpFiles();
    for (auto _ : state) benchmark::DoNotOptimize(DXGLloadSurf(5, "bg.bmp", 0));
    state.SetBytesProcessed((int64_t)state.iterations() * W * H * 4);
}
BENCHMARK(BM_LoadBmp800x600)->Unit(benchmark::kMillisecond);

void BM_MemcpyPage(benchmark::State& state) {
    // Both vectors are filled before the loop, so first-touch page faults stay out of the timing.
    std::vector<uint32_t> a((size_t)W * H, 1), b((size_t)W * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * W * H * 4);
}
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond);

// Background, 8 sprites with soft edges, two text-window-like translucent layers.
void setUpScene() {
    static bool done = false;
    if (done) return;
    done = true;
    APPresetAll();
    PLTinit(HLbackend());
    WINcreate(1, 0);
    // AppState.mainWindow is read as an argument here, so the window has to be created first.
    DXGLinit(AppState.mainWindow, W, H, 32, 0x300);
    BLTselectKernels();
    AppState.drawing = 1;
    EngineState.quietRequest = 0;
    std::mt19937 rng(5);
    DXGLcreateSurf(1, W, H, kSurfHeap);
    for (int i = 0; i < W * H; i++) ((uint32_t*)SurfaceTable[1]->pixels)[i] = 0xFF000000u | (rng() & 0xFFFFFF);
    DXGLcreateSurf(2, 200, 400, kSurfHeap);
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 200; x++) {
            const int edge = std::min(std::min(x, 199 - x), std::min(y, 399 - y));
            // Alpha climbs by 16 per pixel from the border: 0 at the edge, 240 at distance 15,
            // then 255. Distance 16 would give 256, which does not fit the 8-bit alpha.
            const uint32_t a = edge >= 16 ? 255u : (uint32_t)edge * 16;
            *DXGLpixel(SurfaceTable[2], x, y) = a << 24 | (rng() & 0xFFFFFF);
        }
    DXGLcreateSurf(3, 760, 160, kSurfHeap);
    DXGLfillRect(3, nullptr, 0xFF203040);
    // Returns the record so that the caller can add draw flags or blending; fields not set here
    // keep what CELLallocContext left in them.
    auto cell = [](int32_t n, int32_t src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t prio) {
        CellRec* c = CELLallocContext(n);
        c->srcSurface = src;
        c->srcW = w;
        c->srcH = h;
        c->posX = x;
        c->posY = y;
        c->priority = prio;
        c->shown = 1;
        return c;
    };
    // BM_StandardSceneFrame marks cell 0 dirty by number, so the background must stay in that
    // cell.
    cell(0, 1, 0, 0, W, H, 0);
    // Sprites 200 wide stand 90 apart, so up to three overlap at a pixel. The last starts at x =
    // 650 and runs 50 pixels past the right edge.
    for (int i = 0; i < 8; i++) cell(1 + i, 2, 20 + i * 90, 100 + (i % 3) * 30, 200, 400, 10 + i)->drawFlags = 0x10001;
    // The layers lie at y = 420 and y = 220, with priorities 50 and 51 against the sprites' 10 to
    // 17.
    for (int i = 0; i < 2; i++) {
        CellRec* c = cell(20 + i, 3, 20, 420 - i * 200, 760, 160, 50 + i);
        c->blendMode = 1;
        c->opacity = 180;
    }
}

void BM_StandardSceneFrame(benchmark::State& state) {
    setUpScene();
    for (auto _ : state) {
        CELLget(0)->dirty = 1;  // the background changed: every cell is redrawn
        ENGframe(0);
    }
}
BENCHMARK(BM_StandardSceneFrame)->Unit(benchmark::kMillisecond);

// The golden-image scene's pictures set up by script commands, a task moving a sprite
// every tick: one frame is one logic tick, the compose and the present.
const char kSceneScript[] = R"(
:Start
LoadPic 10, "bg.bmp"
LoadPic 11, "sprite.png"
LoadPic 12, "key.bmp"
CMake 0, 10, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
CMake 1, 11, 0, 0, 64, 64, 40, 40, 0, 10
CDrawMode 1, 2, 2
CShow 1, 1
CMake 2, 11, 0, 0, 64, 64, 400, 300, 0, 11
CSrcC 2, 0x80000000, 0x80000000, 0x80000000, 0x80000000, 32, 32
CReduct 2, 131072
CDrawMode 2, 2, 2
CShow 2, 1
CMake 3, 12, 0, 0, 32, 32, 600, 60, 0, 12
CCKey 3, 0xFFFF00FF
CShow 3, 1
CMake 4, 11, 0, 0, 64, 64, 120, 400, 0, 13
CAlpha 4, 128
CShow 4, 1
CMake 5, 11, 0, 0, 64, 64, 200, 400, 0, 13
CAlphaM 5, 200, 2
CShow 5, 1
CMake 6, 12, 0, 0, 32, 32, 300, 420, 0, 13
CTone 6, 400
CShow 6, 1
CMake 7, 11, 0, 0, 64, 64, 40, 200, 0, 21
CDrawMode 7, 2, 2
CShow 7, 1
CAnime 7, "Walk"
:Idle
Wait 1
Jump "Idle"
:Walk
CPosM 7, 0x10, 1
Wait 1
Jump "Walk"
)";

void BM_SceneGameFrame(benchmark::State& state) {
    // Set only once everything has started, so a failed start is tried again on the next call.
    // Later calls carry on with the running game, its sprite wherever the last run left it.
    static bool ready = false;
    if (!ready) {
        const std::string dir = writeGame({{"_system", kSceneScript}});
        SCENEwritePictures(dir);
        if (dir.empty() || !startGame(dir)) {
            state.SkipWithError("scene game did not start");
            return;
        }
        WINcreate(1, 0);
        DXGLinit(AppState.mainWindow, W, H, 32, 0x300);
        BLTselectKernels();
        EngineState.quietRequest = 0;
        // Run outside the timed loop so that the script's picture loading is not measured.
        ENGframe(1);  // the set-up tick
        ready = true;
    }
    for (auto _ : state) ENGframe(1);
}
BENCHMARK(BM_SceneGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the console table exactly, since a pair with an unknown name is dropped
    // without a message. Both loads share one memcpy peer; the two frame benchmarks have none and
    // appear only in the console table.
    return BENCHmain(argc, argv, {{"PNG load / memcpy of the page", "BM_LoadPng800x600", "BM_MemcpyPage"},
                                  {"BMP load / memcpy of the page", "BM_LoadBmp800x600", "BM_MemcpyPage"}});
}
