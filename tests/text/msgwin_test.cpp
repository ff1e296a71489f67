// Message-window records: TSet, font index resolution, the size rule and the window of
// the running context. (The record's offsets are asserted where it is declared.)
#include "cmdcall.h"
#include "fontrec.h"
#include "graphics/cell.h"
#include "harness.h"
#include "platform/text.h"
#include "script/vmstack.h"
#include "text/font.h"
#include "text/msgwin.h"

#include <gtest/gtest.h>

namespace {

class MsgWindows : public ::testing::Test {
protected:
    void SetUp() override {
        MSWreset();
        RecordingFonts::addFace(SJISfromUtf8("ＭＳ ゴシック").c_str());
        FNTsetup();  // slot i measures (nominal height, 2 x width found + 1)
    }
    void TearDown() override { FNTrelease(); }
    RecordingFonts rec;
};

TEST_F(MsgWindows, TSetDefinesAndRedefinesInPlace) {
    CALLcmd("TSet", {7, 9, 1, 2, 3, 11, 99, (int32_t)0x80000001u});
    MsgWin& w = MsgWinTable[0];
    EXPECT_EQ(w.id, 7);
    EXPECT_EQ(w.defFont, 9);
    EXPECT_EQ(w.font, 9);
    EXPECT_EQ(w.extra0 + w.extra1 + w.extra2, 6);
    EXPECT_EQ(w.flags, 0x80000001u);
    EXPECT_EQ(w.defColour, 11);
    EXPECT_EQ(w.defBackColour, -1);
    EXPECT_EQ(w.defExtraColour3, -1);
    EXPECT_EQ(w.colour, 11);
    EXPECT_EQ(w.backColour, -1);
    EXPECT_EQ(w.shadowColour, 0);
    // Sizes below 1 come from the slot: 12/6 measures 12 high and 11 wide.
    EXPECT_EQ(w.fontW, 11);
    EXPECT_EQ(w.fontH, 12);
    EXPECT_EQ(w.advance, 11);
    EXPECT_EQ(w.lineH, 12);
    // Redefined: the ruby style, pen and face layout stay; set sizes are kept.
    w.rubyFont = 3;
    w.penX = 40;
    MSWface(&w, kFacePlateFont, 1) = -4;
    w.defAdvance = 20;
    CALLcmd("TSet", {7, 0, 0, 0, 0, 5, 0, 0});
    EXPECT_EQ(w.rubyFont, 3);
    EXPECT_EQ(w.penX, 40);
    EXPECT_EQ(w.face[2 * kFacePlateFont + 1], -4);
    EXPECT_EQ(w.advance, 20);
    EXPECT_EQ(w.colour, 5);
    EXPECT_EQ(MsgWinTable[1].id, 0);
}

TEST_F(MsgWindows, TSetTakesFreeRecordsUntilTheTableIsFull) {
    for (int32_t id = 1; id <= kMsgWinCount; id++) CALLcmd("TSet", {id, 0, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(MsgWinTable[31].id, 32);
    const MsgWin before = MsgWinTable[5];
    CALLcmd("TSet", {33, 4, 0, 0, 0, 2, 0, 0});
    for (const MsgWin& w : MsgWinTable) EXPECT_NE(w.id, 33);
    EXPECT_EQ(MsgWinTable[5].colour, before.colour);
    // Under a page replay the command changes nothing.
    HARNsetReplaying(true);
    CALLcmd("TSet", {3, 0, 0, 0, 0, 9, 0, 0});
    HARNsetReplaying(false);
    EXPECT_EQ(MsgWinTable[2].colour, 1);
}

TEST_F(MsgWindows, NegativeFontIndexesFollowTheTextSize) {
    CALLcmd("TSet", {1, -1, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(MsgWinTable[0].font, 0);  // TextSize is 0 before the first clear
    TextSize = 10;
    const struct {
        int32_t f, slot;
    } cases[] = {{-1, 10}, {-2, 10}, {-3, 13}, {-4, 13}, {-5, 13}, {-6, 16}, {-9, 19}, {4, 4}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(MSWresolveFont(c.f), c.slot) << c.f;
    CALLcmd("TSet", {1, -4, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(MsgWinTable[0].font, 13);
    EXPECT_EQ(MsgWinTable[0].defFont, -4);
    // A slot past the table measures nothing.
    EXPECT_EQ(MSWsizeWord(0, 39, true), 0);
    EXPECT_EQ(MSWsizeWord(5, 39, true), 5);
}

TEST_F(MsgWindows, SelectionFollowsTheRunningContext) {
    CELLallocContext(kMainContext);
    CALLcmd("TSet", {4, 0, 0, 0, 0, 0, 0, 0});
    CALLcmd("TSet", {8, 0, 0, 0, 0, 0, 0, 0});
    VmRunningContext = kMainContext;
    CELLget(kMainContext)->msgWindow = 1;
    MSWselect();
    EXPECT_EQ(CurMsgWin, &MsgWinTable[1]);
    EXPECT_EQ(CurMsgWinId, 8);
    // An index from a save outside the table reads window 0.
    CELLget(kMainContext)->msgWindow = 77;
    MSWselect();
    EXPECT_EQ(CurMsgWin, &MsgWinTable[0]);
    EXPECT_EQ(CurMsgWinId, 4);
    CELLfreeAll();
}

TEST_F(MsgWindows, SizeFactorNeedsTheHalvingKernelAndSmoothing) {
    CellRec c{};
    c.extMode = 18;
    EXPECT_EQ(MSWsizeFactor(&c), 2);
    SmoothOff = 1;
    EXPECT_EQ(MSWsizeFactor(&c), 1);
    SmoothOff = 0;
    c.extMode = 17;
    EXPECT_EQ(MSWsizeFactor(&c), 1);
    EXPECT_EQ(MSWsizeFactor(nullptr), 1);
}

}  // namespace
