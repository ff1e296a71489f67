// Message-window commands: the hide list and its requests, the key masks, smoothing,
// the register operations on rectangles, faces and voices, the message options, and the
// start values of the saved layouts.
#include "textfix.h"

#include "app/entry.h"
#include "cmdcall.h"
#include "frame/compose.h"
#include "script/modeflags.h"
#include "vm/interp.h"
#include "sound/voice.h"
#include "text/pagewait.h"

#include <cstring>

namespace {

class MsgCommands : public TextWindow {
protected:
    void SetUp() override {
        start(":Start\nWait 1\n:I\nWait 1\nJump \"I\"\n");
        VmRunningContext = kMainContext;
    }
};

TEST_F(MsgCommands, StartValuesOfTheSavedLayouts) {
    APPresetAll();
    EXPECT_EQ(MsgHide.count, 0);
    EXPECT_EQ(HiddenState, 0u);
    EXPECT_EQ(CursorHide, 0u);
    EXPECT_EQ(&HiddenState, &MsgHide.hiddenState);
    EXPECT_EQ(MsgModeWord, 0);
    EXPECT_EQ(CurPageNumber, -1);
    EXPECT_EQ(PageReadState, 0);
    int32_t plate[12];
    std::memcpy(plate, PlateParams, sizeof plate);
    const int32_t want[12] = {0, 0, 0, 11, 28, 40, 0, 0, 0, 11, 28, 40};
    for (int i = 0; i < 12; i++) EXPECT_EQ(plate[i], want[i]) << i;
    const uint32_t masks[6] = {0xa010, 0xa010, 0x8000, 0xa03f, 0x2000, 0xa03f};
    for (int i = 0; i < 6; i++) EXPECT_EQ(MsgKeyMasks[i], masks[i]);
    EXPECT_EQ(MsgKeyEnable, 0xCFu);
}

TEST_F(MsgCommands, HideListAndRequests) {
    for (int32_t c = 0; c < 40; c++) CALLcmd("MsgCSet", {100 + c, c == 0 ? 1 : -1});
    CALLcmd("MsgCSet", {100, 0});
    EXPECT_EQ(MsgHide.count, 32);  // a 33rd cell and a listed cell are ignored
    EXPECT_EQ(MsgHide.list[0].mode, 1);
    CALLcmd("MsgCReset", {101});
    EXPECT_EQ(MsgHide.count, 31);
    EXPECT_EQ(MsgHide.list[1].cell, 102);
    CALLcmd("MsgCReset", {5});  // not listed
    EXPECT_EQ(MsgHide.count, 31);
    CALLcmd("MsgCReset", {-1});
    EXPECT_EQ(MsgHide.count, 0);

    // A request with an empty list stays pending.
    CALLcmd("MsgHideSet", {5});
    CALLcmd("MsgHideUpd", {});
    EXPECT_EQ(HiddenState, 0u);
    EXPECT_EQ(MsgHide.hideRequest, 1);

    CellRec* a = CELLallocContext(20);
    a->shown = 1;
    CALLcmd("MsgCSet", {20});
    MsgHide.list[MsgHide.count++] = HideEntry{99999, 0};  // a restored list: bad cell passed over
    SmoothOff = 1;
    CALLcmd("MsgHideUpd", {});
    EXPECT_EQ(HiddenState, 1u);
    EXPECT_EQ(a->shown, 0);
    EXPECT_EQ(ForceRedraw, 1);
    EXPECT_EQ(SavedSmoothOff, 1);
    SmoothOff = 0;
    CALLcmd("MsgHideSet", {0});
    CALLcmd("MsgHideUpd", {});
    EXPECT_EQ(HiddenState, 0u);
    EXPECT_EQ(a->shown, 1);  // its visibility before the hide
    EXPECT_EQ(SmoothOff, 1);
    // 129 hides without saving and 128 shows without restoring.
    CALLcmd("MsgHideSet", {129});
    CALLcmd("MsgHideUpd", {});
    EXPECT_EQ(HiddenState, 2u);
    EXPECT_EQ(a->showDepth, 0);
    CALLcmd("MsgHideSet", {128});
    CALLcmd("MsgHideUpd", {});
    EXPECT_EQ(a->shown, 0);
    CALLcmd("MsgHideGet", {50});
    EXPECT_EQ(GlobalVars[50], 0);
    CALLcmd("CurHideSet", {0x10100});
    CALLcmd("CurHideGet", {51});
    EXPECT_EQ(GlobalVars[51], 0x10100);
    // MsgHideReset acts in a replay too.
    ReplayContext = kMainContext;
    VmModeFlags |= MF_REPLAY;
    CALLcmd("CurHideSet", {5});
    EXPECT_EQ(CursorHide, 0x10100u);
    CALLcmd("MsgHideReset", {});
    EXPECT_EQ(CursorHide, 0u);
    EXPECT_EQ(MsgHide.count, 0);
}

TEST_F(MsgCommands, KeyMasksAndSmoothing) {
    CALLcmd("MsgKeySet", {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(MsgKeyMasks[5], 6u);
    CALLcmd("MsgKeySts", {2, 2});
    EXPECT_EQ(MsgKeyEnable, 0xCDu);
    CALLcmd("MsgKeySts", {0x100, 1});
    CALLcmd("MsgKeySts", {60, 3});
    EXPECT_EQ(GlobalVars[60], 0x1CD);
    CALLcmd("MsgKeySts", {-1, 3});  // no variable -1
    CALLcmd("MsgKeySts", {7, 0});
    EXPECT_EQ(MsgKeyEnable, 7u);
    CALLcmd("MsgSmooth", {0});
    EXPECT_EQ(SmoothOffSetting, 1);
    EXPECT_EQ(GlobalVars[9], 0);
    EXPECT_EQ(SAVgetGlobalValue(32), 0);
    EXPECT_EQ(SmoothOff, 0);  // only the next clear copies the setting into effect
    CALLcmd("MsgSmooth", {1});
    EXPECT_EQ(SmoothOffSetting, 0);
    EXPECT_EQ(SAVgetGlobalValue(32), 1);
}

TEST_F(MsgCommands, RegisterOperations) {
    // Sub-rectangles 0 and 1 are box A's extent and pen points, 2 and 3 box B's.
    struct Case {
        int32_t target, rect;
    } cases[] = {{0, 0}, {0x10000, 1}, {0x20000, 2}, {0x30000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        for (int32_t i = 0; i < 4; i++) TextExtentBoxes[i] = Rectangle{10 * i + 1, 10 * i + 2, 10 * i + 3, 10 * i + 4};
        CALLcmd("MsgRect", {c.target, 99, 70, 71, 72, 73});
        for (int32_t k = 0; k < 4; k++) EXPECT_EQ(GlobalVars[70 + k], 10 * c.rect + 1 + k) << k;
        CALLcmd("MsgRect", {c.target, 16, 100, 100, 100, 100});
        for (int32_t i = 0; i < 4; i++) EXPECT_EQ(TextExtentBoxes[i].left, 10 * i + 1 + (i == c.rect ? 100 : 0)) << i;
    }
    TextExtentBoxes[0] = Rectangle{1, 2, 3, 4};
    CALLcmd("MsgRect", {0, 16, 10, 10, 10, 10});
    EXPECT_EQ(TextExtentBoxes[0].left, 11);
    EXPECT_EQ(TextExtentBoxes[0].bottom, 14);
    CALLcmd("MsgRect", {0x110005, 0, 1, 1, 2, 2});
    EXPECT_EQ(ReplayPageRects[5][1].right, 2);
    CALLcmd("MsgRect", {0x100000 | 200, 0, 1, 1, 2, 2});  // beyond the 128 entries: nothing
    CALLcmd("MsgRect", {0, 99, 70, -1, 71, 72});  // other ops read into variables
    EXPECT_EQ(GlobalVars[70], 11);
    EXPECT_EQ(GlobalVars[71], 13);
    CALLcmd("MsgRect", {0, 19, 0, 0, 0, 0});  // divisions by zero do not trap
    FaceChar = 4;
    FaceNum = 9;
    CALLcmd("MsgFace", {0, 0, 0});
    EXPECT_EQ(FaceChar, 0);  // the next plate uses FaceNum as the character
    EXPECT_EQ(FaceNum, -1);
    CALLcmd("MsgVoice", {0, 0, 1, 2, 3, 4});
    EXPECT_EQ(PageVoice.number, 3);
    CALLcmd("MsgVoice", {0x100000 | 127, 0, 9, 8, 7, 6});
    EXPECT_EQ(ReplayPageVoices[127][3], 6);
    CALLcmd("MsgVoice", {0x100000 | 128, 0, 9, 8, 7, 6});
}

TEST_F(MsgCommands, MessageOptionsBothWays) {
    const int32_t in[8] = {30, 600, 1, 0, 5, 300, 0, 1};
    for (int32_t v = 0; v < 8; v++) GlobalVars[15 + v] = in[v];
    SEKWaitWord = 2;
    MSWoptions(1, 15, 16, 17, 18, 19, 20, 21, 22);
    EXPECT_EQ(MsgOptions[0].delay, 30);
    EXPECT_EQ(MsgOptions[1].autoWait, 300);
    EXPECT_EQ(SEKWaitWord, 1u);
    EXPECT_EQ(VmModeFlags & 0x60u, 0x20u);
    MSWoptions(0, 30, -1, 32, 33, 34, 35, 36, 37);
    const int32_t want[8] = {30, 0, 1, 0, 5, 300, 0, 1};
    for (int32_t v = 0; v < 8; v++) {
        if (v == 1) continue;
        EXPECT_EQ(GlobalVars[30 + v], want[v]) << v;
    }
    // The delay reaches the window at the next block.
    PageReadState = 1;
    CALLcmd("{", {kWinCell});
    EXPECT_EQ(win->charDelay, 5);
}

}  // namespace
