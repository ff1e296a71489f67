// The menu engine's tick with all 64 menus active and all 64 items of each defined:
// hit tests under the pointer, 32 triggers per item, frame animation. Beside it, a copy
// of the menu records' bytes (figures as in tickpeer.h).
#include <benchmark/benchmark.h>
#include "tickpeer.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "text/menuctrl.h"

namespace {

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    MENUctrlReset();
    DXGLcreateSurf(100, 40, 20, 0);
    DXGLfillRect(100, nullptr, 0xFF102030);
    CellFrame table[3] = {{0, 0, 20, 20, 0, 0}, {20, 0, 20, 20, 0, 0}, {}};
    DXGLsetCellTable(100, table, 1);
    for (int32_t n = 1; n <= 1000; n++) {
        CellRec* c = CELLallocContext(n);
        c->srcSurface = 100;
        c->srcW = 40;
        c->srcH = 20;
        c->posX = (n % 20) * 40;
        c->posY = (n / 20) * 12;
        c->shown = 1;
    }
    for (int32_t m = 0; m < kMenuCount; m++) {
        MenuRec& r = MenuDef[m];
        r.h[MH_FLAGS] = 0x1000003;
        for (int32_t i = 0; i < kMenuCtrlItems; i++) {
            int32_t* it = r.items[i].w;
            it[MI_KIND] = 2;
            it[MI_FLAGS] = 0x1000703;
            it[MI_CELL] = 1 + (m * kMenuCtrlItems + i) % 1000;
            it[MI_SURFACE] = 100;
            for (int32_t s = 0; s < 8; s++) {
                it[MI_FRAMES + 32 * s] = 0, it[MI_FRAMES + 32 * s + 2] = 3;
                it[MI_FRAMES + 32 * s + 4] = 1, it[MI_FRAMES + 32 * s + 6] = 2;
            }
            for (int32_t j = 0; j < 32; j++) {
                it[MI_TRIGGERS + 4 * j] = 0x1F000014;  // every mask, value 1 up to 1000
                it[MI_TRIGGERS + 4 * j + 1] = 1000;
            }
        }
    }
    MouseState.x = InputState.cursorX = 410;
    MouseState.y = InputState.cursorY = 300;
    InputState.cur.pressed = InputState.cur.held = 0x30;
}

void BM_menuTickAllActive(benchmark::State& st) {
    setUp();
    MENUtick();
    tickpeer::runTick(st, sizeof MenuDef, [] { MENUtick(); });
}

void BM_memcpyMenuRecords(benchmark::State& st) {
    setUp();
    tickpeer::runCopy(st, MenuDef, sizeof MenuDef);
}

BENCHMARK(BM_menuTickAllActive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpyMenuRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
