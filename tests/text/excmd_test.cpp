// The popup command menus: the request queue with its fallbacks, opening and closing
// with what they save and restore, the per-tick run, the close box, and a masked popup
// drawn through its mask.
#include "text/excmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/appstate.h"
#include "input/buttons.h"
#include "app/entry.h"
#include "input/cursor.h"
#include "cmdcall.h"
#include "graphics/extprm.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "text/menu.h"
#include "text/msgcmd.h"

namespace {

int32_t req(int32_t code, int32_t menu) { return code | menu << 8; }
std::vector<uint32_t> queue() { return std::vector<uint32_t>(ExCmdQueue, ExCmdQueue + ExCmdQueueCount); }
void setQueue(std::initializer_list<int32_t> r) {
    ExCmdQueueCount = 0;
    for (int32_t v : r) ExCmdQueue[ExCmdQueueCount++] = (uint32_t)v;
}
int32_t op(int32_t o, int32_t menu, int32_t n, int32_t d = 0) { return EXCqueue(o, menu, n, &d); }

class Popup : public ::testing::Test {
protected:
    void SetUp() override {
        APPresetAll();
        ASSERT_TRUE(HARNopenDisplay());
        SYSinitEnv();
        CursorModel.cursorForced = 0;
    }
    void TearDown() override { APPresetAll(); }
    // Menu m: base cell 100 + 10 m (200 x 100 at (x, y)), buttons k at (20, 20 + 30 k) of
    // it, 100 x 20, cells 101 + 10 m + k; hovered looks take source row 100.
    static void define(int32_t m, uint32_t flags, int32_t buttons, int32_t x = 300, int32_t y = 200,
                       int32_t mask = -1) {
        int32_t h[32] = {(int32_t)flags, buttons, 0, 0, req(0, m)};
        for (int32_t k = 0; k < buttons; k++) h[6 + 2 * k] = req(200 + k, m);
        EXCqueue(1, m, 0, h);
        const int32_t base[32] = {1, mask, 100 + 10 * m, 0, 0, 200, 100, 0, 0, x, y, 5, 9};
        EXCqueue(1, m, 1, base);
        for (int32_t k = 0; k < buttons; k++) {
            const int32_t normal[32] = {1, mask, 101 + 10 * m + k, 0, 0, 100, 20, -20, -20 - 30 * k, 0, 0, 6, 10};
            const int32_t hover[32] = {1, mask, 0, 0, 100, 100, 20, -20, -20 - 30 * k};
            EXCqueue(1, m, 2 + 2 * k, normal);
            EXCqueue(1, m, 3 + 2 * k, hover);
        }
    }
    static bool isOpen(int32_t m) { return (ExCmdDefs[m][0][0] & (int32_t)kExcOpenBit) != 0; }
    static int32_t tick(int32_t x, int32_t y, uint32_t pressed = 0, uint32_t released = 0, uint32_t fast = 0) {
        InputState.cursorX = x;
        InputState.cursorY = y;
        InputState.cur = InputMasks{pressed, pressed, released, fast, 0};
        return EXCprocess();
    }
};

TEST_F(Popup, QueueOperationsAndFallbacks) {
    // Op 21 (and the request loop) on [open 1, open 2, close 1] by menu 1.
    setQueue({req(1, 1), req(1, 2), req(0, 1)});
    EXPECT_EQ(op(17, 1, 0), 2);
    EXPECT_EQ(op(17, -1, 0), 3);
    EXPECT_EQ(op(18, 1, 1), req(0, 1));
    EXPECT_EQ(op(18, 1, -1), req(1, 1));
    EXPECT_EQ(op(18, 1, 5), req(0, 1));  // n past the queue: the last of the menu
    EXPECT_EQ(op(18, 1, 2), 2);          // fewer, n within the queue: the count
    EXPECT_EQ(op(18, 7, 9), 0);
    op(16, 1, 0);
    EXPECT_EQ(queue(), (std::vector<uint32_t>{(uint32_t)req(1, 2)}));
    // Insertion: before the n-th, after the menu's last, else at the end.
    setQueue({req(1, 1), req(1, 2), req(0, 1)});
    EXPECT_EQ(op(19, 1, 1, req(5, 1)), 1);
    EXPECT_EQ(queue(), (std::vector<uint32_t>{0x101, 0x201, 0x105, 0x100}));
    EXPECT_EQ(op(19, 2, 10, req(6, 2)), 1);  // past the queue: after menu 2's last
    EXPECT_EQ(queue(), (std::vector<uint32_t>{0x101, 0x201, 0x206, 0x105, 0x100}));
    EXPECT_EQ(op(19, 3, 1, req(7, 3)), 0);  // menu 3 has none: at the end
    EXPECT_EQ(queue().back(), 0x307u);
    EXPECT_EQ(op(19, -1, -1, req(8, 4)), 0);  // at the head
    EXPECT_EQ(queue().front(), 0x408u);
    // Replace and remove with their fallbacks.
    setQueue({req(1, 1), req(1, 2), req(0, 1)});
    EXPECT_EQ(op(20, 1, 9, req(9, 1)), 1);  // the last of menu 1
    EXPECT_EQ(queue(), (std::vector<uint32_t>{0x101, 0x201, 0x109}));
    EXPECT_EQ(op(20, 1, 2, req(3, 1)), 2);  // fewer, within the queue: nothing
    EXPECT_EQ(op(21, 2, -1), 0);
    EXPECT_EQ(queue(), (std::vector<uint32_t>{0x101, 0x109}));
    // A full queue drops its last request, also for an insertion at its end.
    ExCmdQueueCount = 0;
    for (int32_t i = 0; i < 16; i++) ExCmdQueue[ExCmdQueueCount++] = (uint32_t)req(i, 9);
    op(19, 5, 0, req(1, 5));
    EXPECT_EQ(ExCmdQueueCount, 16);
    EXPECT_EQ(queue().back(), 0x501u);
    EXPECT_EQ(queue()[14], 0x90Eu);
    op(19, -1, 0, req(2, 5));
    EXPECT_EQ(ExCmdQueueCount, 16);
    EXPECT_EQ(queue().front(), 0x502u);
    EXPECT_EQ(queue().back(), 0x90Eu);
    // Bad menu, item and word numbers read and write nothing.
    const int32_t words[32] = {42};
    EXPECT_EQ(EXCqueue(1, 16, 0, words), 0);
    EXPECT_EQ(EXCqueue(1, 0, -1, words), 0);
    EXPECT_EQ(op(2, 0, 0, 32), 0);
    EXPECT_EQ(op(2, 300, 0, 0), 0);
}

TEST_F(Popup, OpenSavesAndCloseRestores) {
    define(2, kExcRuns | kExcCentreHome, 2, 0, 0);
    CursorHide = 0x3;
    OverlaysOff = 0;
    InputState.cursorX = 790;
    InputState.cursorY = 5;
    setQueue({req(1, 2)});
    EXCprocess();
    ASSERT_TRUE(isOpen(2));
    const CellRec* base = CELLget(120);
    ASSERT_NE(base, nullptr);
    // Centred on the home button, then kept on the screen: right edge at 800 - 200.
    EXPECT_EQ(base->posX, 600);
    EXPECT_EQ(base->posY, 0);
    EXPECT_EQ(base->colourKey, 0xFF00FF00u);
    EXPECT_EQ(base->drawFlags, 0x7030301u);
    EXPECT_EQ(CELLget(122)->posX, 600);
    EXPECT_EQ(CELLget(122)->posZ, 6);
    EXPECT_EQ(CursorHide, 0x808003u);
    EXPECT_EQ(CursorModel.cursorForced, 1);
    EXPECT_EQ(OverlaysOff, 1);
    // Opening again does nothing; closing restores and frees the cells.
    setQueue({req(1, 2), req(0, 2)});
    EXCprocess();
    EXPECT_FALSE(isOpen(2));
    EXPECT_EQ(CELLget(120), nullptr);
    EXPECT_EQ(CELLget(121), nullptr);
    EXPECT_EQ(CursorHide, 0x3u);
    EXPECT_EQ(CursorModel.cursorForced, 0);
    EXPECT_EQ(OverlaysOff, 0);
}

TEST_F(Popup, ButtonsFollowThePointerAndQueueTheirRequests) {
    define(1, kExcRuns | kExcModal, 3);
    setQueue({req(1, 1)});
    EXPECT_EQ(EXCprocess(), 1);
    // Button 1 lies at (320, 250)-(420, 270).
    tick(330, 255);
    EXPECT_EQ(ExCmdDefs[1][0][0] & 0xFF, 2);
    EXPECT_EQ(CELLget(112)->srcY, 100);  // the hovered look
    EXPECT_EQ(CELLget(111)->srcY, 0);
    // Released elsewhere after a press over it: nothing chosen (bit 16 clear).
    tick(330, 255, kDecideButton);
    EXPECT_EQ(ExCmdQueueCount, 0);
    tick(10, 10, 0, kDecideButton);
    EXPECT_EQ(ExCmdQueueCount, 0);
    // Released over it: its request is queued and served in the next tick.
    tick(330, 255, 0, kDecideButton);
    EXPECT_EQ(queue(), (std::vector<uint32_t>{(uint32_t)req(201, 1)}));
    EXPECT_EQ(ExCmdDefs[1][0][31], req(201, 1));
    // Cancel queues header word 4 (close menu 1).
    ExCmdQueueCount = 0;
    tick(10, 10, 0, kCancelButton);
    EXPECT_EQ(queue(), (std::vector<uint32_t>{(uint32_t)req(0, 1)}));
    EXPECT_EQ(tick(10, 10), 0);
    EXPECT_FALSE(isOpen(1));
    // A menu without bit 31 shows no hover.
    define(3, kExcModal, 2);
    setQueue({req(1, 3)});
    EXPECT_EQ(tick(330, 225), 0);
    EXPECT_EQ(ExCmdDefs[3][0][0] & 0xFF, 0);
}

TEST_F(Popup, CloseRequestsFromAMenuUp) {
    define(2, kExcRuns, 0);
    define(5, kExcRuns, 0);
    setQueue({req(1, 2), req(1, 5)});
    EXCprocess();
    ASSERT_TRUE(isOpen(2) && isOpen(5));
    setQueue({req(kExcQuitWithVoice, 3)});
    ExCmdDefs[15][15][0] = 4;
    EXCprocess();
    EXPECT_TRUE(isOpen(2));
    EXPECT_FALSE(isOpen(5));
    EXPECT_EQ(GlobalVars[10], 1);
    EXPECT_EQ(ExitVoiceCharacter, 4);
    // Code 242 takes the page's thumbnail for the memory save and fires forced-jump
    // trigger bit 25; 240 from menu 0 closes the rest.
    GlobalVars[10] = 0;
    VmRequests = 0;
    setQueue({req(kExcThumbnailJump, 9)});
    HarnessTrace trace;
    trace.start();
    EXCprocess();
    trace.stop();
    EXPECT_EQ(std::count(trace.names.begin(), trace.names.end(), "SAVcaptureThumbnail"), 1);
    EXPECT_EQ(VmRequests, 1u << 25);
    setQueue({req(kExcCloseFrom, 0)});
    EXCprocess();
    EXPECT_FALSE(isOpen(2));
    EXPECT_EQ(GlobalVars[10], 0);
    // Bit 24 ends the tick's requests after the menu's own.
    define(4, kExcStopAfter, 0);
    setQueue({req(1, 4), req(1, 2)});
    EXCprocess();
    EXPECT_TRUE(isOpen(4));
    EXPECT_FALSE(isOpen(2));
    EXPECT_EQ(queue(), (std::vector<uint32_t>{(uint32_t)req(1, 2)}));
}

TEST_F(Popup, LowerMenusHideAndBlockTheHigherOnes) {
    define(2, kExcRuns | kExcBlockPointer | kExcHideAbove, 1);
    define(3, kExcRuns, 1);
    setQueue({req(1, 2), req(1, 3)});
    tick(330, 225);  // over button 0 of both
    EXPECT_EQ(ExCmdDefs[2][0][0] & 0xFF, 1);
    EXPECT_EQ(ExCmdDefs[3][0][0] & 0xFF, 0);
    EXPECT_EQ(CELLget(131)->shown, 0);
    EXPECT_EQ(CELLget(130)->shown, 0);
    EXPECT_EQ(CELLget(121)->shown, 1);
    // Without the carried bits the higher menu shows and answers again.
    ExCmdDefs[2][0][0] &= ~(int32_t)(kExcBlockPointer | kExcHideAbove);
    tick(330, 225);
    EXPECT_EQ(ExCmdDefs[3][0][0] & 0xFF, 1);
    EXPECT_EQ(CELLget(131)->shown, 1);
}

TEST_F(Popup, CloseBoxOpensMenuOneThenQuits) {
    define(1, kExcRuns, 2);
    ExCmdDefs[1][0][4] = req(kExcQuitWithVoice, 1);
    AppState.loopRunning = 1;
    auto closeBox = [] {
        HLqueueCloseBox();
        PLTmsg m;
        while (PLTpeekMessage(nullptr) && PLTgetMessage(&m))
            if (m.message != PLTM_QUIT) PLTdispatch(&m);
    };
    closeBox();
    EXCprocess();
    EXPECT_TRUE(isOpen(1));
    EXPECT_EQ(GlobalVars[10], 0);
    closeBox();
    EXCprocess();
    EXPECT_EQ(GlobalVars[10], 1);
    EXPECT_FALSE(isOpen(1));
    EXPECT_EQ(ExCmdQueueCount, 0);
}

TEST_F(Popup, MaskedPopupDrawnThroughItsMask) {
    ASSERT_EQ(DXGLcreateSurf(1, 200, 200, kSurfHeap), 1);
    DXGLfillRect(1, nullptr, 0xFFC8C8C8u);
    ASSERT_EQ(DXGLcreateSurf(7, 200, 200, kSurfHeap), 1);  // the mask: blue 129 left, 0 right
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) *DXGLpixel(DXGLsurf(7), x, y) = x < 100 ? 0x81u : 0u;
    ASSERT_EQ(DXGLcreateSurf(2, 800, 600, kSurfHeap), 1);
    DXGLfillRect(2, nullptr, 0xFF646464u);
    define(1, kExcRuns, 0, 300, 200, 7);
    setQueue({req(1, 1)});
    EXCprocess();
    CellRec* base = CELLget(110);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->extMode, 3);
    EXPECT_EQ(EXTprmRead(base->extHandle).slot[0], 7);
    EXPECT_EQ(EXTprmRead(base->extHandle).slot[1], 1);
    base->dstSurface = 2;
    FRMdrawCell(2, 110, nullptr);
    // Mask value 129 at full opacity: k = 128, 200 and 100 mixed half and half; the alpha
    // bytes 255 over 255 give 254. Mask 0 leaves the page.
    EXPECT_EQ(*DXGLpixel(DXGLsurf(2), 310, 210), 0xFE969696u);
    EXPECT_EQ(*DXGLpixel(DXGLsurf(2), 450, 210), 0xFF646464u);
    EXPECT_EQ(*DXGLpixel(DXGLsurf(2), 299, 210), 0xFF646464u);
}

TEST_F(Popup, ExCmdCtrlCommand) {
    CALLcmd("ExCmdCtrl", {300, 1, 3, 0, 11, 2});
    EXPECT_EQ(ExCmdDefs[3][0][0], 11);
    EXPECT_EQ(ExCmdDefs[3][0][1], 2);
    EXPECT_EQ(ExCmdDefs[3][0][2], 0);
    CALLcmd("ExCmdCtrl", {300, 2, 3, 0, 1});
    EXPECT_EQ(GlobalVars[300], 2);
    CALLcmd("ExCmdCtrl", {300, 19, 3, 0, req(1, 3)});
    CALLcmd("ExCmdCtrl", {301, 17, 3});
    EXPECT_EQ(GlobalVars[301], 1);
    CALLcmd("ExCmdCtrl", {301, 99, 3});
    EXPECT_EQ(GlobalVars[301], 0);
    CALLcmd("ExCmdCtrl", {301, 0});
    EXPECT_EQ(ExCmdQueueCount, 0);
    EXPECT_EQ(ExCmdDefs[3][0][0], 0);
}

}  // namespace
