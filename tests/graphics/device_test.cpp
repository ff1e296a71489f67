/*
 * Takes the display device through opening, saving, mode switches, restoring and release on the
 * headless platform, and checks what survives. The fixture resets the application state, starts
 * the platform and creates the window; each test then opens the device on that window. The
 * survival tests fill surfaces with a pattern, take a snapshot, put the device through the change
 * and compare a second snapshot of the same surface list. Device, surfaces and the list of offered
 * modes are globals, so the test that edits the mode list puts it back.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "base/appstate.h"
#include "app/entry.h"
#include "app/modeswitch.h"
#include "app/window.h"
#include "graphics/cell.h"
#include "graphics/device.h"
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "graphics/view.h"
#include "platform/headless/headless.h"

namespace {

class Device : public ::testing::Test {
protected:
    // A failed assertion here ends the setup before a window is made, and the test body is then
    // not run.
    void SetUp() override {
        APPresetAll();
        ASSERT_TRUE(PLTinit(HLbackend()));
        WINcreate(1, 0);
    }
    PLTwindow win() const { return AppState.mainWindow; }
};

// Every surface's pixels, size, kind and cell table, and every cell record.
struct World {
    std::vector<std::vector<uint8_t>> pixels;
    // Width, height, pitch and kind, or a single -1 for a surface that is missing or has no
    // pixels.
    std::vector<std::vector<int32_t>> shape;
    std::vector<std::vector<CellFrame>> tables;
    // A presence byte for each cell, followed by the record if there is one, so a freed cell
    // differs from a cleared one.
    std::vector<uint8_t> cells;
    std::vector<uint8_t> history;
};
// Everything is copied by value, because the surfaces may be freed and created again before the
// comparison.
World snapshot(const std::vector<int32_t>& surfaces) {
    World w;
    for (int32_t n : surfaces) {
        const DXGLSurface* s = DXGLsurf(n);
        if (!s || !s->pixels) {
            // Placeholders keep the three lists in step with the surface numbers asked for.
            w.pixels.push_back({});
            w.shape.push_back({-1});
            w.tables.push_back({});
            continue;
        }
        w.pixels.emplace_back(s->pixels, s->pixels + s->byteSize);
        w.shape.push_back({s->width, s->height, s->pitch, (int32_t)s->kind});
        std::vector<CellFrame> t;
        for (int32_t i = 0; s->cellTable && i < s->cellCount; i++) t.push_back(s->cellTable[i]);
        // The length of a borrowed table is not known from the surface, so just its first frame is
        // compared.
        if (s->cellTable && s->cellCount == 0) t.push_back(s->cellTable[0]);  // a borrowed table
        w.tables.push_back(t);
    }
    for (int32_t i = 0; i < kCellTableSize; i++) {
        const CellRec* c = CELLget(i);
        w.cells.push_back(c ? 1 : 0);
        if (c) w.cells.insert(w.cells.end(), (const uint8_t*)c, (const uint8_t*)c + sizeof *c);
    }
    w.history.assign((const uint8_t*)&PicHistory, (const uint8_t*)&PicHistory + sizeof PicHistory);
    return w;
}
void expectSame(const World& a, const World& b) {
    // The later loops index both worlds with one counter, so unequal sizes have to stop the
    // comparison here.
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (size_t i = 0; i < a.pixels.size(); i++) {
        // The trace gives the position in the snapshot's list, not the surface number.
        SCOPED_TRACE(i);
        EXPECT_EQ(a.shape[i], b.shape[i]);
        EXPECT_TRUE(a.pixels[i] == b.pixels[i]);
        ASSERT_EQ(a.tables[i].size(), b.tables[i].size());
        for (size_t k = 0; k < a.tables[i].size(); k++)
            EXPECT_EQ(std::memcmp(&a.tables[i][k], &b.tables[i][k], sizeof(CellFrame)), 0);
    }
    EXPECT_TRUE(a.cells == b.cells);
    EXPECT_TRUE(a.history == b.history);
}

// Neighbouring pixels differ by 7 and rows by 131, so shifted contents show up; the seed keeps
// surfaces apart, so swapped ones do too. The surface must already exist.
void pattern(int32_t n, uint32_t seed) {
    DXGLSurface* s = SurfaceTable[n];
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) *DXGLpixel(s, x, y) = seed * 2654435761u + (uint32_t)(x * 7 + y * 131);
}

TEST_F(Device, ModeSwitchAndBackLeavesEverySurfaceAndCellTheSame) {
    ASSERT_TRUE(DXGLinit(win(), 800, 600, 32, 0x300));
    ASSERT_TRUE(DXGLcreateSurf(1, 5, 3, kSurfHeap));
    ASSERT_TRUE(DXGLcreateSurf(2, 7, 4, 0));            // DIB section
    ASSERT_TRUE(DXGLcreateSurf(3, 4, 4, 0x40000000u));  // device surface
    ASSERT_TRUE(DXGLcreateSurf(997, 800, 600, 0));
    // Static, since surface 3 borrows this table while surface 2 gets its own copy.
    static const CellFrame frames[3] = {{0, 0, 2, 2, 1, 1}, {2, 0, 2, 2, 0, 0}, {0, 0, 0, 0, 0, 0}};
    ASSERT_TRUE(DXGLsetCellTable(2, frames, 1));
    ASSERT_TRUE(DXGLsetCellTable(3, frames, 0));
    for (int32_t n : {1, 2, 3, 997, 1001}) pattern(n, (uint32_t)n);
    for (int32_t i : {0, 7, 1499}) {
        CellRec* c = CELLallocContext(i);
        c->posX = i;
        c->srcSurface = 2;
        c->shown = 1;
    }
    // The slot holds the surface number plus one, and the entry below has the size of surface 2, 7
    // by 4. The switch re-creates that surface but must leave its history alone.
    PicHistory.slots[0] = 2 + 1;
    PicHistory.counts[0] = 1;
    PicHistory.entries[0][0] = PicHistoryEntry{7, 4, kSurfDib, 0xFFFFFF, 0, 0};
    // The mode words are not part of the snapshot, so they are checked separately at the end.
    SurfaceTable[1]->modeWord = 5;
    SurfaceTable[2]->modeWord = 6;
    const std::vector<int32_t> kept = {1, 2, 3, 997, 1001};
    const World before = snapshot(kept);

    ASSERT_EQ(DXGLchangeMode(win(), 800, 600, 32, 0x304), 1);
    EXPECT_EQ(DXGLdevice.flags & kDevFullscreen, kDevFullscreen);
    EXPECT_EQ(DXGLdevice.saved, 0);
    expectSame(before, snapshot(kept));
    ASSERT_EQ(DXGLchangeMode(win(), 800, 600, 32, 0x300), 1);
    EXPECT_EQ(DXGLdevice.flags & kDevFullscreen, 0u);
    // Compared with the state before the first switch, so losses from both switches would show.
    expectSame(before, snapshot(kept));
    EXPECT_EQ(WINswitchingMode, 0);
    // The re-created DIB surface starts its script word afresh; heap surfaces keep theirs.
    EXPECT_EQ(SurfaceTable[1]->modeWord, 5u);
    EXPECT_EQ(SurfaceTable[2]->modeWord, 0u);
    for (int32_t n : {1000, 1002, 1003}) EXPECT_TRUE(DXGLisSurf(n)) << n;
}

// The device can open at another depth but not at another size. Windowed it passes over a 24-bit
// mode for a later 32-bit one, and a 15-bit mode reports 16 bits.
TEST_F(Device, ModeListFallbacks) {
    struct Case {
        const char* what;
        std::vector<int32_t> depths;  // 800x600 modes offered, in list order
        uint32_t flags;
        int ok;
        uint32_t bitCount;
    } cases[] = {
        {"fullscreen without 32 bits: 24", {16, 24}, 0x304, 1, 24},
        {"fullscreen with only 16 bits", {16}, 0x304, 1, 16},
        {"fullscreen with only 15 bits", {15}, 0x304, 1, 16},
        {"windowed takes the first 32-bit mode", {24, 32}, 0x300, 1, 32},
        {"no 800x600 mode", {}, 0x300, 0, 0},
    };
    // The list is global and the cases overwrite its first entries, so it is kept here and put
    // back at the end.
    DXGLmode offered[8];
    std::memcpy(offered, DXGLofferedModes, sizeof offered);
    const int32_t offeredCount = DXGLofferedCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DXGLofferedCount = 0;
        for (int32_t d : c.depths) DXGLofferedModes[DXGLofferedCount++] = DXGLmode{800, 600, 60, d, DXGLformatOfDepth(d)};
        // A 32-bit mode of the wrong size is in the list for each case; the last case must fail
        // although this one is on offer.
        DXGLofferedModes[DXGLofferedCount++] = DXGLmode{1024, 768, 60, 32, DXGLformatOfDepth(32)};
        ASSERT_EQ(DXGLinit(win(), 800, 600, 32, c.flags), c.ok);
        if (c.ok) {
            EXPECT_EQ(DXGLdevice.displayFormat.bitCount, c.bitCount);
            // The page is composed at 32 bits whatever the display's depth.
            EXPECT_EQ(SurfaceTable[1001]->bitsPerPixel, 32);
            EXPECT_EQ(UseConversion, 1);
        }
    }
    // The list still holds the last case's single 1024 by 768 mode, so no entry fits.
    EXPECT_EQ(DXGLfindMode(640, 480, 32), -2);
    std::memcpy(DXGLofferedModes, offered, sizeof offered);
    DXGLofferedCount = offeredCount;
}

TEST_F(Device, SaveOnceAndRestoreOnlyWhatWasSaved) {
    ASSERT_TRUE(DXGLinit(win(), 800, 600, 32, 0x300));
    EXPECT_EQ(DXGLrestoreAll(), 0);
    ASSERT_TRUE(DXGLcreateSurf(4, 3, 3, 0));
    pattern(4, 4);
    const World before = snapshot({4});
    EXPECT_EQ(DXGLsaveAll(), 1);
    EXPECT_FALSE(DXGLisSurf(4));  // its store went aside with the device
    // By now the surfaces are gone, so saving again would replace the good copy with nothing.
    EXPECT_EQ(DXGLsaveAll(), 0);  // a second save keeps the first copy
    EXPECT_EQ(DXGLrestoreAll(), 1);
    expectSame(before, snapshot({4}));
    EXPECT_EQ(DXGLrestoreAll(), 0);
    EXPECT_EQ(DXGLreinit(win(), 800, 600, 32, 0x300), 0);  // nothing saved
}

// A mode that cannot be set reports failure and leaves the previous mode running.
TEST_F(Device, FailedSwitchRestoresThePreviousMode) {
    ASSERT_TRUE(DXGLinit(win(), 800, 600, 32, 0x300));
    ASSERT_TRUE(DXGLcreateSurf(4, 3, 3, 0));
    pattern(4, 9);
    pattern(1001, 1);
    const World before = snapshot({4, 1001});
    // The view factor is outside the snapshot; a value set by hand shows whether the way back
    // restores it or resets it.
    DXGLsetFov(0.75f);
    // The result is 0 although a working mode is running afterwards: it reports on the mode that
    // was asked for.
    EXPECT_EQ(DXGLchangeMode(win(), 1000, 700, 32, 0x304), 0);
    EXPECT_EQ(DXGLdevice.open, 1);
    EXPECT_EQ(DXGLdevice.width, 800);
    EXPECT_EQ(DXGLdevice.flags & kDevFullscreen, 0u);
    expectSame(before, snapshot({4, 1001}));
    EXPECT_EQ(ViewState.fovFactor, 0.75f);
    EXPECT_EQ(WINswitchingMode, 0);
}

// Surface 12 stands for those made by scripts, 1000 to 1003 are the device's own. Conversion,
// switched on by opening, must be off again.
TEST_F(Device, ReleaseFreesTheScriptAndDisplaySurfaces) {
    ASSERT_TRUE(DXGLinit(win(), 800, 600, 32, 0x300));
    ASSERT_TRUE(DXGLcreateSurf(12, 3, 3, 0));
    DXGLrelease();
    for (int32_t n : {12, 1000, 1001, 1002, 1003}) EXPECT_FALSE(DXGLsurf(n)) << n;
    EXPECT_EQ(UseConversion, 0);
}

}  // namespace
