// The backlog widget's controls: layout and bars, the buttons' frames, the requests of
// one update and the guards for missing tracks and empty histories.
#include "text/backlog.h"

#include <gtest/gtest.h>

#include "input/buttons.h"
#include "app/entry.h"
#include "cmdcall.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "save/global.h"
#include "script/vars.h"
#include "sound/voice.h"
#include "text/menu.h"

namespace {

constexpr int32_t kStatus = 300;

class Backlog : public ::testing::Test {
protected:
    void SetUp() override {
        APPresetAll();
        // Surface 4: 90 frames of 40 x 20, frame i at source x = i.
        ASSERT_EQ(DXGLcreateSurf(4, 64, 64, 0), 1);
        CellFrame frames[91] = {};
        for (int32_t i = 0; i < 90; i++) frames[i] = CellFrame{i, 0, 40, 20, 0, 0};
        ASSERT_EQ(DXGLsetCellTable(4, frames, 1), 1);
        // Tracks: x 700 and 730, y 100, 20 x 400.
        ASSERT_EQ(DXGLcreateSurf(121, 8, 8, 0), 1);
        const CellFrame tracks[] = {{700, 100, 20, 400, 0, 0}, {730, 100, 20, 400, 0, 0}, {}};
        ASSERT_EQ(DXGLsetCellTable(121, tracks, 1), 1);
        for (int32_t row = 0; row < kBacklogShownRows; row++) {
            CellRec* c = CELLallocContext(kBacklogCells[row]);
            c->srcSurface = 4;
        }
        place(2, 700, 20);   // close
        place(3, 600, 20);   // voice
        place(4, 700, 60);   // up
        place(5, 700, 520);  // down
        GlobalVars[180] = 10;
        GlobalVars[181] = 3;
        GlobalVars[182] = 2;
        GlobalVars[183] = 5;
        GlobalVars[196] = -1;
    }
    void TearDown() override { APPresetAll(); }
    static void place(int32_t row, int32_t x, int32_t y) {
        CellRec* c = CELLget(kBacklogCells[row]);
        c->posX = x;
        c->posY = y;
    }
    static CellRec* rowCell(int32_t row) { return CELLget(kBacklogCells[row]); }
    static uint32_t ctl(int32_t op) {
        CALLcmd("HistoryCtrl", {op, kStatus});
        return (uint32_t)GlobalVars[kStatus];
    }
    // One update's request bits (the low half of the status persists).
    static uint32_t update(int32_t x, int32_t y, uint32_t pressed = 0, uint32_t held = 0, uint32_t fast = 0) {
        InputState.cursorX = x;
        InputState.cursorY = y;
        InputState.cur = InputMasks{held, pressed, 0, fast, 0};
        return ctl(64) & 0xFFFF0000u;
    }
};

TEST_F(Backlog, LayoutPlacesTheBarsAndShowsDisabledFrames) {
    EXPECT_EQ(ctl(0), 0x80000001u);
    for (int32_t row = 2; row < kBacklogShownRows; row++) EXPECT_EQ(rowCell(row)->srcX, 10 + 5 * row) << row;
    // Position: entry 3 of 10 on a 400-high track at y 100.
    EXPECT_EQ(rowCell(0)->posX, 700);
    EXPECT_EQ(rowCell(0)->posY, 220);
    EXPECT_EQ(rowCell(0)->srcH, 40);
    EXPECT_EQ(rowCell(0)->srcW, 20);
    // Range: entries 2 to 5.
    EXPECT_EQ(rowCell(1)->posX, 730);
    EXPECT_EQ(rowCell(1)->posY, 180);
    EXPECT_EQ(rowCell(1)->srcH, 160);
    // Show and hide keep the low half of the status.
    GlobalVars[kStatus] = 0x1234;
    EXPECT_EQ(ctl(16), 0x80001236u);
    EXPECT_EQ(rowCell(5)->shown, 1);
    EXPECT_EQ(ctl(32), 0x80001234u);
    EXPECT_EQ(rowCell(5)->shown, 0);
    EXPECT_EQ(ctl(48), 0x80001234u);
    GlobalVars[kStatus] = 0x12345;
    EXPECT_EQ(ctl(99), 0x2345u);
}

TEST_F(Backlog, UpDownAndTheClickableTrack) {
    ctl(0);
    // At entry 0 the up button is disabled (frame 30) and the up key does nothing.
    GlobalVars[181] = 0;
    EXPECT_EQ(update(0, 0, 0, 0, 0x4), 0u);
    EXPECT_EQ(rowCell(4)->srcX, 30);
    EXPECT_EQ(GlobalVars[181], 0);
    // Down by the key, then up by a click held over the up button.
    EXPECT_EQ(update(0, 0, 0, 0, 0x8) & kHstMoved, kHstMoved);
    EXPECT_EQ(GlobalVars[181], 1);
    update(0, 0);
    EXPECT_EQ(rowCell(4)->srcX, 31);  // enabled once above entry 0
    update(710, 65);                  // hover: state 2
    EXPECT_EQ(rowCell(4)->srcX, 32);
    EXPECT_EQ(update(710, 65, 0, 0, kDecideButton) & kHstMoved, kHstMoved);
    EXPECT_EQ(GlobalVars[181], 0);
    // Holding the decide button over the track jumps to the entry under the pointer,
    // one request per changed entry; each entry is 40 high.
    EXPECT_EQ(update(705, 100 + 40 * 6 + 39, 0, kDecideButton), kHstMoved);
    EXPECT_EQ(GlobalVars[181], 6);
    EXPECT_EQ(update(705, 100 + 40 * 6, 0, kDecideButton), 0u);
    EXPECT_EQ(update(705, 100 + 40 * 7, 0, kDecideButton), kHstMoved);
    EXPECT_EQ(GlobalVars[181], 7);
    // The next update clears the previous request bits and moves the bar.
    EXPECT_EQ(update(0, 0), 0u);
    EXPECT_EQ(rowCell(0)->posY, 100 + 40 * 7);
    // At the last entry the down key does nothing.
    GlobalVars[181] = 9;
    EXPECT_EQ(update(0, 0, 0, 0, 0x80000000u), 0u);
    EXPECT_EQ(GlobalVars[181], 9);
}

TEST_F(Backlog, CloseAndVoiceRequests) {
    ctl(0);
    // Escape or the right button closes anywhere; a click closes over the button.
    EXPECT_EQ(update(10, 10, kCancelButton), kHstClose);
    EXPECT_EQ(update(10, 10, kDecideButton), 0u);  // no voice: a click elsewhere does nothing
    update(710, 25);
    EXPECT_EQ(update(710, 25, kDecideButton), kHstClose);
    // With the voice switch of character 2 on, a click on an empty part replays the voice.
    GlobalVars[196] = 1;
    GlobalVars[197] = 2;
    VoiceFlag[2] = 900;
    SAVsetGlobalFlag(900);
    EXPECT_EQ(update(10, 10, kDecideButton), kHstVoice);
    EXPECT_EQ(rowCell(3)->srcX, 10 + 15 + 1);
    // Not over the up button or the track.
    GlobalVars[181] = 5;
    update(705, 65);
    EXPECT_EQ(update(705, 65, kDecideButton) & kHstVoice, 0u);
    EXPECT_EQ(update(705, 300, kDecideButton) & kHstVoice, 0u);
    // Bad slots and characters give no voice button.
    GlobalVars[196] = 4;
    EXPECT_EQ(update(10, 10, kDecideButton), 0u);
    GlobalVars[196] = 0;
    GlobalVars[197] = 100000;
    EXPECT_EQ(update(10, 10, kDecideButton), 0u);
    SAVclearGlobalFlag(900);
}

TEST_F(Backlog, EmptyHistoryMissingTracksAndReversedRange) {
    GlobalVars[180] = 0;
    ctl(0);
    EXPECT_EQ(update(705, 300, 0, kDecideButton), kHstMoved);  // the track click finds entry 0
    EXPECT_EQ(GlobalVars[181], 0);
    GlobalVars[180] = -3;
    update(705, 300, 0, kDecideButton);
    // A range that ends before it starts has no height.
    GlobalVars[180] = 10;
    GlobalVars[182] = 6;
    GlobalVars[183] = 2;
    update(0, 0);
    EXPECT_EQ(rowCell(1)->srcH, 0);
    // Without surface 121 nothing is placed and nothing crashes.
    DXGLfreeSurf(121);
    GlobalVars[181] = 4;
    const int32_t before = rowCell(0)->posY;
    EXPECT_EQ(update(705, 300, 0, kDecideButton), 0u);
    EXPECT_EQ(rowCell(0)->posY, before);
    ctl(0);
}

}  // namespace
