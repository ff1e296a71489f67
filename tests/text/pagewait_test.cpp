// The page wait, the clears and the timed waits: the key held when the wait begins,
// skip mode, the hide requests, the clear's bands around the name-plate rectangle and
// the tick counts of \t and \tk.
#include "textfix.h"

#include "script/modeflags.h"
#include "vm/interp.h"
#include "text/pagewait.h"
#include "cmdcall.h"
#include "sound/voice.h"
#include <cstring>

namespace {

const char* kPage =
    ":Start\n"
    "Wait 1\n"
    "{5\n"
    "ab\\p}\n"
    "@100 = 1\n"
    ":Idle\n"
    "Wait 1\n"
    "Jump \"Idle\"\n";

class PageWait : public TextWindow {};

TEST_F(PageWait, AKeyHeldAtTheStartMustBeLetGoThenPressed) {
    start(kPage);
    win->waitIconDx = 7;
    win->waitIconDy = 9;
    CurPageNumber = 3;
    CurPageAttr = 0x0200;
    tick();
    tick(0x10);  // the press that completed the text also reaches the wait
    EXPECT_EQ(drawn(), "ab");
    EXPECT_EQ(win->waitShown, 1);
    EXPECT_EQ(win->waitLatch, 1);
    EXPECT_EQ(win->waitIconX, 7);
    EXPECT_EQ(win->waitIconY, 9);
    EXPECT_EQ(win->waitIconKind, 2);  // bits 8-11 of the page's attributes
    tick(0x10);                       // still firing: held
    EXPECT_EQ(win->waitLatch, 1);
    tick();  // let go
    EXPECT_EQ(win->waitLatch, 0);
    tick();
    tick();
    EXPECT_EQ(GlobalVars[100], 0);
    tick(0x8000);  // another page-advance button: the wait ends, the script goes on next tick
    EXPECT_EQ(win->waitShown, 0);
    EXPECT_EQ(GlobalVars[100], 0);
    tick();
    EXPECT_EQ(GlobalVars[100], 1);
}

TEST_F(PageWait, WaitIconPlacementWord) {
    // x: dx unless bit 0, + pen x / s with bit 1, + the window cell's x with bit 2; y
    // likewise with bits 8, 9 and 10.
    start(kPage);
    cell->posX = 100;
    cell->posY = 400;
    cell->extMode = 18;  // drawn halved: s = 2
    SmoothOff = 0;
    win->penX = 60;
    win->penY = 80;
    win->waitIconDx = 7;
    win->waitIconDy = 9;
    struct Case {
        uint32_t flags;
        int32_t x, y;
    } cases[] = {
        {0x000, 7, 9},         {0x001, 0, 9},           {0x002, 37, 9},          {0x006, 137, 9},
        {0x007, 130, 9},       {0x100, 7, 0},           {0x200, 7, 49},          {0x700, 7, 440},
        {0x707, 130, 440},     {0x604, 107, 449},
    };
    for (const Case& c : cases) {
        win->waitIconFlags = c.flags;
        MSWplaceWaitIcon(win, 2);
        EXPECT_EQ(win->waitIconX, c.x) << std::hex << c.flags;
        EXPECT_EQ(win->waitIconY, c.y) << std::hex << c.flags;
    }
    EXPECT_EQ(win->waitIconKind, 0);  // no current page
}

TEST_F(PageWait, SkipModeHoldsWithoutIconUntilItEnds) {
    start(kPage);
    VmModeFlags |= MF_SKIP | MF_SKIPREQ | MF_RUNNING;
    for (int i = 0; i < 10; i++) tick(0x10);
    EXPECT_EQ(GlobalVars[100], 0);
    EXPECT_EQ(win->waitShown, 0);
    VmModeFlags |= MF_SKIPSTOP;  // the player stops skip mode: the next run's preamble ends it
    tick();
    EXPECT_EQ(VmModeFlags & MF_SKIP, 0u);
    EXPECT_EQ(win->waitShown, 1);
    tick(0x10);
    tick();
    EXPECT_EQ(GlobalVars[100], 1);
}

TEST_F(PageWait, ReplaysPassAndDisabledKeysNeverEnd) {
    start(kPage);
    ReplayContext = kMainContext;
    VmModeFlags |= MF_REPLAY;
    tick();
    tick();
    EXPECT_EQ(GlobalVars[100], 1);  // passes at once in the same tick
    start(kPage);
    CALLcmd("MsgKeySts", {2, 2});
    for (int i = 0; i < 5; i++) tick(0xFFFFFFFF);
    EXPECT_EQ(GlobalVars[100], 0);
    EXPECT_EQ(win->waitShown, 1);
}

TEST_F(PageWait, HideAndShowRequestsAreCarriedOutByTheWait) {
    start(kPage);
    CellRec* a = CELLallocContext(20);
    CellRec* b = CELLallocContext(21);
    a->shown = 1;
    b->shown = 1;
    CALLcmd("MsgCSet", {20, 2});  // restores its visibility
    CALLcmd("MsgCSet", {21, 0});  // hidden when shown again
    CALLcmd("MsgCSet", {1400});   // does not exist: passed over
    CALLcmd("MsgHideSet", {5});
    tick();
    tick();
    EXPECT_EQ(HiddenState, 1u);
    EXPECT_EQ(a->shown + b->shown, 0);
    EXPECT_EQ(a->showDepth, 1);
    EXPECT_EQ(win->waitShown, 0);
    for (int i = 0; i < 3; i++) tick(0x10);  // hidden: the page does not advance
    EXPECT_EQ(GlobalVars[100], 0);
    CALLcmd("MsgHideSet", {0});
    tick();
    EXPECT_EQ(HiddenState, 0u);
    EXPECT_EQ(a->shown, 1);
    EXPECT_EQ(b->shown, 0);
    tick();  // the latch the hide left clears, then the wait arms
    tick();
    EXPECT_EQ(win->waitShown, 1);
    // A window with flags bit 31 ignores the hidden state.
    win->flags |= 0x80000000u;
    HiddenState = 1;
    tick(0x10);
    tick();
    EXPECT_EQ(GlobalVars[100], 1);
}

TEST_F(PageWait, TimedWaitsCountTicks) {
    struct Case {
        const char* tag;
        uint32_t held;
        int32_t ticks;  // ticks after the one that reached the tag until the script goes on
    } cases[] = {{"\\t 3;", 0, 3}, {"\\t 0;", 0, 0}, {"\\t 0 - 2147483647;", 0, 0}, {"\\tk 3;", 0x20, 0}, {"\\tk 8;", 0x10, 2}};
    for (const Case& c : cases) {
        start(std::string(":Start\nWait 1\n{5\n") + c.tag + "}\n@100 = 1\n:I\nWait 1\nJump \"I\"\n");
        tick();
        int32_t n = 0;
        tick(0, c.held);
        while (GlobalVars[100] == 0 && n < 20) {
            tick(0, c.held);
            n++;
        }
        EXPECT_EQ(n, c.ticks) << c.tag;
    }
}

uint32_t px(int x, int y) { return ((uint32_t*)DXGLsurf(kWinSurf)->pixels)[y * (DXGLsurf(kWinSurf)->pitch / 4) + x]; }

TEST_F(PageWait, ClearsBandsAroundThePlateRectangle) {
    // Area: half the cell's source size at s = 1 (200 x 100); the plate rectangle of
    // face set 0 is spared; what lies outside the area stays.
    struct Case {
        int32_t x, y, w, h;
    } cases[] = {{50, 20, 60, 30}, {180, 90, 100, 100}, {0, 0, 0, 0}, {-20, -20, 40, 40}};
    for (const Case& c : cases) {
        start(":Start\nWait 1\n{5\n\\e}\n:I\nWait 1\nJump \"I\"\n");
        DXGLfillRect(kWinSurf, nullptr, 0xFF123456u);
        MSWface(win, kFaceClearX, 0) = c.x;
        MSWface(win, kFaceClearY, 0) = c.y;
        MSWface(win, kFaceClearW, 0) = c.w;
        MSWface(win, kFaceClearH, 0) = c.h;
        tick();
        tick();
        int wrong = 0;
        for (int y = 0; y < 200; y += 3)
            for (int x = 0; x < 400; x += 3) {
                const bool inArea = x < 200 && y < 100;
                const bool inPlate = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const uint32_t want = inArea && !inPlate ? kTextKeyColour : 0xFF123456u;
                if (px(x, y) != want) wrong++;
            }
        EXPECT_EQ(wrong, 0) << c.x << "," << c.y;
    }
    // \ea clears the whole surface.
    start(":Start\nWait 1\n{5\n\\ea}\n:I\nWait 1\nJump \"I\"\n");
    DXGLfillRect(kWinSurf, nullptr, 0xFF123456u);
    tick();
    tick();
    EXPECT_EQ(px(399, 199), kTextKeyColour);
}

TEST_F(PageWait, ClearResetsThePenStylesAndTextSize) {
    start(":Start\nWait 1\n{5\n\\xp 10, 20;\\e}\n:I\nWait 1\nJump \"I\"\n");
    win->penX = 300;
    win->colour = 3;
    win->advance = 40;
    TextSizeSetting = 2;
    win->defFont = -1;  // counts from the text size
    tick();
    tick();
    EXPECT_EQ(win->penX, 10);
    EXPECT_EQ(win->penY, 20);
    EXPECT_EQ(win->lineStartX, 10);
    EXPECT_EQ(win->colour, 15);
    EXPECT_EQ(TextSize, 2);  // a text-size change takes effect at the clear
    EXPECT_EQ(win->font, MSWresolveFont(-1));
    EXPECT_EQ(TextExtentBoxes[0].left, 10);
    EXPECT_EQ(TextExtentBoxes[3].bottom, 20);
}

TEST_F(PageWait, NamePlateAtTheClearIndentsThePage) {
    start(":Start\nWait 1\n{5\n\\e}\n:I\nWait 1\nJump \"I\"\n");
    PlateState = 0x23;
    FaceChar = 0;
    FaceNum = 2;
    PageKindFlags[0] = 0x10000;
    std::strcpy(NameTable[2 * 8], "Aya");
    tick();
    tick();
    EXPECT_EQ(PlateState & 0x40u, 0x40u);
    EXPECT_EQ(win->penX, 28);  // the indents of entry 1 (28, 40)
    EXPECT_EQ(win->penY, 40);
    EXPECT_NE(drawn().find("Aya"), std::string::npos);
}

TEST_F(PageWait, WhenThePlateIsDue) {
    // Outside a replay: the clear wants bit 16, the new line bit 17, and bit 23 forbids
    // both. In a replay (the replayed page's kind): the clear when bit 24 without 31 or
    // when bit 15 is missing; the new line when bit 25 without 31, or bit 9 without 15.
    struct Case {
        uint32_t flags;
        bool replay, newLine, due;
    } cases[] = {
        {0x10000, false, false, true},    {0x20000, false, false, false}, {0x20000, false, true, true},
        {0x810000, false, false, false},  {0x8000, true, false, false},   {0x0, true, false, true},
        {0x1008000, true, false, true},   {0x81008000, true, false, false}, {0x2008000, true, true, true},
        {0x200, true, true, true},        {0x8200, true, true, false},    {0x82000000, true, true, false},
    };
    start(":Start\nWait 1\n:I\nWait 1\nJump \"I\"\n");
    std::strcpy(NameTable[3 * 8], "Mio");
    VmRunningContext = kMainContext;
    CurMsgWin = win;
    CurMsgWinId = kWinCell;
    for (const Case& c : cases) {
        PlateState = 0x20;
        FaceChar = 0;
        FaceNum = 3;
        PageKind = 2;
        ReplayPageKind = 4;
        PageKindFlags[c.replay ? 4 : 2] = c.flags;
        PageKindFlags[c.replay ? 2 : 4] = 0;
        ReplayContext = c.replay ? kMainContext : -1;
        VmModeFlags = c.replay ? (uint32_t)MF_REPLAY : 0u;
        win->textOriginX = 10;
        win->penX = 200;
        win->penY = 50;
        MSWplateStep(c.newLine, 1);
        EXPECT_EQ((PlateState & 0x40u) != 0, c.due) << std::hex << c.flags << " " << c.replay << c.newLine;
        if (c.due && c.newLine) {
            const int32_t indentY = c.replay ? PlateParams[0].indentY : PlateParams[1].indentY;
            EXPECT_EQ(win->penY, 50 + indentY);
            EXPECT_EQ(win->penX, 10 + 28);
        }
    }
    // A plate already drawn on the page is not drawn again.
    PlateState = 0x60;
    ReplayContext = -1;
    VmModeFlags = 0;
    PageKindFlags[2] = 0x10000;
    win->penX = 200;
    MSWplateStep(false, 1);
    EXPECT_EQ(win->penX, 200);
}

}  // namespace
