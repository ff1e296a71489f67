// Message blocks and the typewriter: characters per tick at each delay, the read-page
// delay, the completion press, the preamble's ends of skip and auto mode, texts from
// registers and locals, and the replay's window.
#include "textfix.h"

#include "script/modeflags.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "text/msgblock.h"
#include "cmdcall.h"
#include <cstring>
#include <vector>

namespace {

const char* kTenChars =
    ":Start\n"
    "Wait 1\n"
    "{5\n"
    "abcdefghij}\n"
    "@100 = 1\n"
    ":Idle\n"
    "Wait 1\n"
    "Jump \"Idle\"\n";

class Typewriter : public TextWindow {};

TEST_F(Typewriter, CharactersPerTickFollowTheDelay) {
    // 15 time units a tick: d = 5 three characters a tick, 15 one, 30 one every second
    // tick; the first character waits until the timer reaches d. Tick 1 is the Wait.
    struct Case {
        int32_t delay;
        std::vector<size_t> perTick;
    } cases[] = {
        {0, {0, 10}},
        {5, {0, 0, 3, 3, 3, 1}},
        {15, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {30, {0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    };
    // A window without a cell keeps its timer all the same: the same characters each
    // tick (counted by the pen, 6 pixels a character), and the text ends.
    for (const Case& c : cases)
        for (const bool withCell : {true, false}) {
            SCOPED_TRACE(withCell ? "with its cell" : "without a cell");
            start(kTenChars);
            if (!withCell) CELLfreeContext(kWinCell);
            MsgOptions[0].delay = c.delay;
            for (size_t i = 0; i < c.perTick.size(); i++) {
                const int32_t pen = win->penX;
                const size_t glyphs = tick();
                EXPECT_EQ((size_t)(win->penX - pen) / 6, c.perTick[i]) << "delay " << c.delay << " tick " << i;
                if (withCell) {
                    EXPECT_EQ(glyphs, c.perTick[i]);
                }
            }
            EXPECT_EQ(win->penX, 60);
            if (withCell) {
                EXPECT_EQ(drawn(), "abcdefghij");
            }
            EXPECT_EQ(GlobalVars[100], 1) << "the statement after the text runs in the tick of its last character";
            if (withCell && c.delay == 0) {
                EXPECT_EQ(cell->waitTimer, 0);
            }
        }
}

TEST_F(Typewriter, ReadPagesUseTheReadPageDelayAndLeftoverTimeCarries) {
    start(kTenChars);
    MsgOptions[0].delay = 30;
    MsgOptions[1].delay = 5;
    PageReadState = 1;
    EXPECT_EQ(tick(), 0u);
    EXPECT_EQ(tick(), 0u);
    EXPECT_EQ(tick(), 3u);
    EXPECT_EQ(win->charDelay, 5);
}

TEST_F(Typewriter, ACompletionPressFinishesTheTextInItsTick) {
    start(kTenChars);
    MsgOptions[0].delay = 30;
    tick();
    tick();
    EXPECT_EQ(tick(), 0u);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(tick(0x10), 9u);  // button 4 in the slow-repeat mask: the rest at once
    EXPECT_EQ(GlobalVars[100], 1);
    // With the enable bit clear the same press changes nothing.
    start(kTenChars);
    MsgOptions[0].delay = 30;
    MsgKeyEnable &= ~1u;
    tick();
    EXPECT_EQ(tick(0x10), 0u);
}

TEST_F(Typewriter, SkipModeNoWaitAndTheModeWordTypeWhole) {
    for (int which = 0; which < 2; which++) {
        start(kTenChars);
        MsgOptions[0].delay = 30;
        if (which == 0) VmModeFlags |= MF_SKIP | MF_SKIPREQ;
        else MsgModeWord = 1;
        tick();
        EXPECT_EQ(tick(), 10u) << which;
    }
}

TEST_F(Typewriter, UnitsOfTheText) {
    // "#" and the byte after it are one full-width unit; a backslash draws the byte
    // after it (the compiler keeps "\\z" as backslash and z).
    start(":Start\nWait 1\n{5\nx#y\\\\z}\n:I\nWait 1\nJump \"I\"\n");
    MsgOptions[0].delay = 15;
    tick();
    tick();
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(win->penX, 12 / 2 + 12);  // x half-width, #y full-width
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(drawn(), "xyz");
}

TEST_F(Typewriter, PreambleEndsPendingStopsAutoFirst) {
    start(":Start\nWait 1\n{5\na}\n:I\nWait 1\nJump \"I\"\n");
    VmModeFlags |= MF_SKIP | MF_SKIPREQ | MF_AUTO | MF_AUTOREQ | MF_RUNNING | MF_SKIPSTOP | MF_AUTOSTOP;
    ReplayOffsetA[0] = 3;
    ReplayOffsetB[1] = 4;
    tick();
    InputState.cur = InputMasks{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    runTicks(1);
    EXPECT_EQ(VmModeFlags & (MF_SKIP | MF_SKIPREQ | MF_AUTO | MF_AUTOREQ | MF_RUNNING | MF_SKIPSTOP | MF_AUTOSTOP), 0u);
    EXPECT_EQ(InputState.cur.held, ~0xA03Fu);  // both key groups removed from the tick's masks
    EXPECT_EQ(InputState.cur.slowRepeat, ~0xA03Fu);
    EXPECT_EQ(ReplayOffsetA[0] + ReplayOffsetB[1], 0);
}

// Runs MsgOut with one argument until the text is out; the runs it took.
int32_t typeAll(const CmdArg& text) {
    int32_t runs = 0;
    while (runs < 100 && (CALLcmd("MsgOut", {text}) & VS_REPEAT)) runs++;
    return runs + 1;
}

TEST_F(Typewriter, TextsFromRegistersAndLocals) {
    start(":Start\nWait 1\n{5\n}\n:I\nWait 1\nJump \"I\"\n");
    tick();
    tick();
    VmRunningContext = kMainContext;
    CALLsetRegister(300, "RG");
    GlobalVars[7] = 300;
    EXPECT_EQ(typeAll(300), 2);  // an integer names the register
    VmStack[0] = VmToken{0, 0, OK_VAR, 7};  // a variable holds the register's number
    VmStackDepth = 1;
    VmToken cmd{0, 1, 0, 0};
    VMdispatch(cmd);
    for (int i = 0; i < 4 && CELLget(kMainContext)->pendingText; i++) {
        VmStackDepth = 1;
        VMdispatch(cmd);
    }
    std::memcpy(&LocalVars[kMainContext][2], "LC", 3);
    VmStack[0] = VmToken{0, 0, OK_LOCALTEXT, 2};
    for (int i = 0; i < 4 && (i == 0 || CELLget(kMainContext)->pendingText); i++) {
        VmStackDepth = 1;
        VMdispatch(cmd);
    }
    // A register text without its NUL before the variables end stops at their end.
    std::memset(&GlobalVars[kGlobalVarCount - 1], 'Q', 4);
    EXPECT_EQ(typeAll(kGlobalVarCount - 1), 4);
    EXPECT_EQ(drawn(), "RGRGLCQQQQ");
    // Other operand kinds type nothing.
    VmStack[0] = VmToken{0, 0, 0x8123, 0};
    VmStackDepth = 1;
    VMdispatch(cmd);
    EXPECT_EQ(CELLget(kMainContext)->pendingText, 0u);
}

TEST_F(Typewriter, BlocksSelectTheirWindowAndTheReplaysWindow) {
    start(":Start\nWait 1\n{9\na}\n{77\nb}\n:I\nWait 1\nJump \"I\"\n");
    MsgWinTable[3].id = 9;
    tick();
    tick();
    EXPECT_EQ(CELLget(kMainContext)->msgWindow, 0);  // 77 names no window: index 0
    EXPECT_EQ(CurMsgWin, nullptr);                   // } clears the current window
    start(":Start\nWait 1\n{0\n}\n:I\nWait 1\nJump \"I\"\n");
    MsgWinTable[3].id = 9;
    ReplayWindowId = 9;
    ReplayContext = kMainContext;
    VmModeFlags |= MF_REPLAY;
    tick();
    tick();
    EXPECT_EQ(CELLget(kMainContext)->msgWindow, 3);
    // } in a replay clears the current window and runs no preamble.
    VmRunningContext = kMainContext;
    ReplayOffsetA[0] = 6;
    CALLcmd("}", {});
    EXPECT_EQ(ReplayOffsetA[0], 6);
    EXPECT_EQ(CurMsgWin, nullptr);
    VmModeFlags &= ~MF_REPLAY;
    CALLcmd("}", {});
    EXPECT_EQ(ReplayOffsetA[0], 0);
}

}  // namespace
