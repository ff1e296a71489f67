// The page history and the page commands: recording, cutting and overflow, the read
// flag, skip and auto at the page end, and the replay of past pages.
#include "save/history.h"
#include "save/global.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "save/ring.h"
#include "save/skip.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "sndwriter.h"
#include "soundscene.h"
#include "harness.h"
#include "pagescript.h"
#include "scripts.h"
#include "input/buttons.h"
#include "base/appstate.h"
#include "app/entry.h"
#include "app/window.h"
#include "graphics/cell.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/dsl.h"
#include "sound/sndcmd.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/pagewait.h"
#include "text/render.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t kHold = 0x201;

// Pages A = 1, B = 2 (ends a run), C = 3, 4 and 5 continuation pages after 3, all in
// "main.gks" (key 1), each statement [page][attrs][IPageStart] at token 4 * page.
struct HistoryTest : ::testing::Test {
    int32_t slot = 0;
    void SetUp() override {
        APPresetAll();
        slot = SAVTloadPages(8);
        ASSERT_NE(slot, 0);
        PageTable.attributes[2] = PA_ENDSRUN;
        PageTable.attributes[4] = PageTable.attributes[5] = PA_CONTINUATION;
    }
    // Runs IPageStart as the statement of page p would: the next token after it.
    uint32_t start(int32_t p) { return SAVTstartPage(p); }
    std::vector<int32_t> pages() const {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < PageHistory.count; i++) v.push_back((int32_t)(PageHistory.entries[i] & kPageNumberMask));
        return v;
    }
};
}  // namespace

TEST_F(HistoryTest, RevisitCutsTheEarlierVisitAndItsRun) {
    for (int32_t p : {1, 2, 3}) start(p);
    EXPECT_EQ(pages(), (std::vector<int32_t>{1, 2, 3}));
    start(1);
    EXPECT_EQ(pages(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(HistoryCursor, 2);
    EXPECT_EQ(PageHistory.choices[1], 255);
    start(1);  // the newest page again: the count does not grow
    EXPECT_EQ(pages(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(PageStartOffset, 32u);  // the statement's first operand
    // The page kind travels in the top bits; the page number the text layer reads has none.
    PageKind = 3;
    start(6);
    EXPECT_EQ(PageHistory.entries[2], 0x30000006u);
    EXPECT_EQ(CurrentPageId, 0x30000006);
    EXPECT_EQ(CurPageNumber, 6);
}

TEST_F(HistoryTest, TheCaptureHookSeesEveryPageStartButReplays) {
    static std::vector<uint32_t> seen;
    seen.clear();
    PAGEcaptureHook = [](uint32_t attrs) { seen.push_back(attrs); };
    PageModeWord = 0x10000;
    start(4);
    HARNsetReplaying(true);
    start(1);
    HARNsetReplaying(false);
    PAGEcaptureHook = nullptr;
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x10001}));
}

TEST_F(HistoryTest, PagesNotRecorded) {
    PageTable.attributes[6] = PA_NOHISTORY;
    start(6);
    PageModeWord = PA_NOHISTORY;
    start(1);
    PageModeWord = 0;
    PageTable.keys[7] = 0;  // a script without a registry entry
    PAGEresetRegistry();
    start(7);
    EXPECT_EQ(PageHistory.count, 0);
    EXPECT_EQ(CurrentPageId, 7);  // still the page in progress
}

TEST_F(HistoryTest, TheTenThousandAndFirstPageDropsTheOldestRun) {
    // 10,000 entries: 3, 4, 5 (a run of continuation pages), then 6 and 7 alternating.
    PageHistory.entries[0] = 3;
    PageHistory.entries[1] = 4;
    PageHistory.entries[2] = 5;
    for (int32_t i = 3; i < kHistoryMax; i++) PageHistory.entries[i] = 6 + (i % 2);
    PageHistory.count = kHistoryMax;
    start(1);
    EXPECT_EQ(PageHistory.count, kHistoryMax - 3 + 1);
    EXPECT_EQ(PageHistory.entries[0], 7u);
    EXPECT_EQ(PageHistory.entries[PageHistory.count - 1], 1u);
}

TEST_F(HistoryTest, ReadFlagAndSkipStops) {
    // Mode 0: no wait, no wait icon, yet the page is read.
    start(1);
    EXPECT_EQ(PageReadState, 0);
    EXPECT_EQ(CALLcmd("IPageEnd", {0, 0}), 0u);
    EXPECT_EQ(SAVtestReadFlag(1), 1);
    EXPECT_EQ(CurrentPageId, -1);
    EXPECT_EQ(MsgWinTable[0].waitShown, 0);
    start(1);
    EXPECT_EQ(PageReadState, 1);
    // Skip goes on over read pages and stops at an unread one.
    PAGEsetModeFlags(MF_SKIPREQ, 1);
    start(1);
    EXPECT_TRUE(VmModeFlags & MF_SKIP);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), 1u);  // skip mode: the page ends at once
    EXPECT_EQ(SkipPageEndFlag, 1);
    start(2);
    EXPECT_FALSE(VmModeFlags & (MF_SKIP | MF_SKIPREQ));
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);  // waits for the button
    // With option 0x40 only an unread page after a read one stops skip.
    VmModeFlags |= 0x40;
    PAGEsetModeFlags(MF_SKIPREQ, 1);
    start(3);  // unread after unread 2 (2 is read only once its page end finishes)
    EXPECT_TRUE(VmModeFlags & MF_SKIP);
}

TEST_F(HistoryTest, ClickWaitNeedsARelease) {
    MsgKeyEnable = 2;
    MsgKeyMasks[1] = 1;
    start(1);
    InputState.cur.slowRepeat = 1;  // held from before the page end
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(MsgWinTable[0].waitLatch, 1);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    InputState.cur.slowRepeat = 0;
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(MsgWinTable[0].waitLatch, 0);
    GlobalVars[94] = 1;
    InputState.cur.slowRepeat = 1 | 0x10;  // a press on a window button does not count
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    InputState.cur.slowRepeat = 1;
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), 1u);
    EXPECT_EQ(CurrentPageId, -1);
}

TEST_F(HistoryTest, AutoEndsThePageAfterItsWait) {
    MsgOptions[0].autoWait = 45;  // three ticks
    PageTable.attributes[1] = 0x300;
    PAGEsetModeFlags(MF_AUTOREQ, 1);
    start(1);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(MsgWinTable[0].waitShown, 1);
    EXPECT_EQ(MsgWinTable[0].waitIconKind, 3);  // from the page's attributes
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), 1u);
    // The auto key during the wait ends auto mode and the page waits for the button.
    start(2);
    MsgKeyEnable = 0x80;
    MsgKeyMasks[5] = 0x100;
    InputState.cur.held = 0x100;
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_FALSE(VmModeFlags & (MF_AUTO | MF_AUTOREQ));
}

// The page end reads the placement word the other way round from \p: x = (bit 0 ? dx :
// 0) + (bit 1 clear ? pen x / s : 0) + (bit 2 clear ? the window cell's x : 0), y the
// same with bits 8-10.
TEST_F(HistoryTest, PageEndPlacesTheWaitIconByItsOwnRule) {
    CellRec* cell = CELLallocContext(40);
    ASSERT_NE(cell, nullptr);
    cell->posX = 100;
    cell->posY = 400;
    cell->extMode = 18;  // drawn halved with smoothing on: s = 2
    SmoothOff = 0;
    MsgWin& w = MsgWinTable[0];
    w.id = 40;
    w.waitIconDx = 7;
    w.waitIconDy = 9;
    struct Case {
        uint32_t flags;
        int32_t x, y;
    } cases[] = {
        {0x000, 130, 440}, {0x001, 137, 440}, {0x002, 100, 440}, {0x004, 30, 440},
        {0x006, 0, 440},   {0x007, 7, 440},   {0x101, 137, 449}, {0x503, 107, 49},
        {0x606, 0, 0},
    };
    for (const Case& c : cases) {
        w.penX = 60;
        w.penY = 80;
        w.waitShown = w.waitLatch = 0;
        w.waitIconFlags = c.flags;
        EXPECT_EQ(CALLcmd("IPageEnd", {40}), kHold);
        EXPECT_EQ(w.waitShown, 1);
        EXPECT_EQ(w.waitIconX, c.x) << std::hex << c.flags;
        EXPECT_EQ(w.waitIconY, c.y) << std::hex << c.flags;
    }
}

TEST_F(HistoryTest, KeyLatchesAreUndoneAtThePageStart) {
    MsgKeyMasks[3] = 0x4;
    MsgKeyMasks[5] = 0x8;
    InputState.cur.held = InputState.cur.slowRepeat = 0xC | 1;
    VmModeFlags = MF_SKIPSTOP | MF_SKIP | MF_SKIPREQ | MF_RUNNING | MF_AUTOSTOP | MF_AUTO | MF_AUTOREQ;
    start(1);
    EXPECT_EQ(VmModeFlags, 0u);
    EXPECT_EQ(InputState.cur.held, 1u);
    EXPECT_EQ(InputState.cur.slowRepeat, 1u);
}

TEST_F(HistoryTest, HistoryCommands) {
    for (int32_t p : {1, 2, 3}) start(p);
    PageKind = 2;
    start(6);
    CALLcmd("IHistCntGet", {10});
    EXPECT_EQ(GlobalVars[10], 4);
    PageTable.attributes[6] = 0x20100;
    CALLcmd("IHistGet", {3, 11, 12});
    EXPECT_EQ(GlobalVars[11], 6);
    EXPECT_EQ(GlobalVars[12], 0x22100);  // the page's attributes with its kind in bits 12-15
    EXPECT_EQ(HistoryCursor, 3);
    VmNextToken = VMposOfOffset(100);
    CALLcmd("IHistRewind", {2});
    EXPECT_EQ(PageHistory.count, 1);
    EXPECT_EQ(CurrentPageId, 2);
    CALLcmd("IHistChk", {13});
    EXPECT_EQ(GlobalVars[13], 0);
    CALLcmd("IHistReset", {});
    EXPECT_EQ(PageHistory.count, 0);
}

TEST_F(HistoryTest, ReplayOfARunOfContinuationPagesReturns) {
    for (int32_t p : {1, 3, 4, 5, 2}) start(p);
    PAGEsetCurrent(-1);
    CALLcmd("IHistGet", {1, 20, 21});  // page 3, the start of a run of continuation pages
    ASSERT_EQ(GlobalVars[20], 3);
    VmNextToken = VMposOfOffset(8 * 30);  // where the backlog's IMsgDisp stands
    const int32_t depth = CallDepths[kMainCallStack];
    EXPECT_EQ(CALLcmd("IMsgDisp", {3, 0, 1, GlobalVars[21] | 0x5000}), (uint32_t)VS_JUMP);
    EXPECT_EQ(VmJumpTarget, VMposOfOffset(96));  // page 3's IPageStart statement
    EXPECT_EQ(CallDepths[kMainCallStack], depth + 1);
    EXPECT_EQ(ReplayPageKind, 5);
    EXPECT_EQ(ReplayContext, kMainContext);
    EXPECT_EQ(TextPaletteActive, TextPalette[3]);  // not the target page yet
    // The page's commands: the page start records nothing, guarded commands change nothing.
    start(3);
    EXPECT_EQ(PageHistory.count, 5);
    CALLcmd("IGblFlgSet", {9});
    CALLcmd("IHistReset", {});
    CALLcmd("IHistChk", {22});
    EXPECT_EQ(SAVtestGlobalFlag(9), 0);
    EXPECT_EQ(PageHistory.count, 5);
    EXPECT_EQ(GlobalVars[22], 1);
    // Each page end stores the page's box B and voice; 4 and 5 follow as continuation pages.
    TextExtentBoxes[2] = Rectangle{10, 20, 30, 40};
    PageVoice = PageVoiceRec{1, 2, 3, 4};
    PageVoiceSet = 1;
    EXPECT_EQ(CALLcmd("IPageEnd", {7}), 0u);
    EXPECT_EQ(ReplayPageCounter, 1);
    EXPECT_EQ(ReplayPageRects[0][0].right, 30);
    EXPECT_EQ(ReplayPageVoices[0][2], 3);
    EXPECT_EQ(TextPaletteActive, TextPalette[5]);  // page counter 1 is the target
    start(4);
    PageVoiceSet = 0;
    CALLcmd("IPageEnd", {7});
    EXPECT_EQ(ReplayPageVoices[1][0], -1);  // no voice on that page
    EXPECT_EQ(ReplayPageCounter, 2);
    // After page 5 comes page 2, no continuation: back to the command after IMsgDisp.
    start(5);
    EXPECT_EQ(CALLcmd("IPageEnd", {7}), (uint32_t)VS_JUMP);
    EXPECT_EQ(VmJumpTarget, VMposOfOffset(8 * 30));
    EXPECT_EQ(CallDepths[kMainCallStack], depth);
    EXPECT_FALSE(VmModeFlags & MF_REPLAY);
    EXPECT_EQ(ReplayContext, -1);
    EXPECT_EQ(TextPaletteActive, TextPalette[0]);
    EXPECT_EQ(MsgKeyEnable & 0xCCu, 0xCCu);
}

TEST_F(HistoryTest, ReplayRefusesPagesWithoutAScriptOrAStatement) {
    const int32_t depth = CallDepths[kMainCallStack];
    EXPECT_EQ(CALLcmd("IMsgDisp", {20000, 0}), 0u);
    EXPECT_EQ(CALLcmd("IMsgDisp", {9, 0}), 0u);  // no script holds page 9
    PageTable.offsets[1] = 12;                     // not a token boundary
    EXPECT_EQ(CALLcmd("IMsgDisp", {1, 0}), 0u);
    EXPECT_FALSE(VmModeFlags & MF_REPLAY);
    EXPECT_LE(CallDepths[kMainCallStack], depth + 1);
    CallDepths[kMainCallStack] = kCallDepth;
    EXPECT_EQ(CALLcmd("IMsgDisp", {1, 0}) & VS_FATAL, (uint32_t)VS_FATAL);
}

TEST_F(HistoryTest, PageResetAndSkipCommands) {
    PageReadState = 1;
    PrevReadState = 0;
    PlateState = 0x40;
    VmModeFlags = 0x30300 | 0x40;
    CALLcmd("IPageReset", {});
    EXPECT_EQ(PageReadState, 0);
    EXPECT_EQ(PrevReadState, 1);
    EXPECT_EQ(PlateState, 1u);
    EXPECT_EQ(VmModeFlags, 0x40u);
    CALLcmd("ISkipSet", {0x10000, 1});
    CALLcmd("ISkipGet", {30});
    EXPECT_EQ(GlobalVars[30], 0x10150);
    CALLcmd("ISkipSet", {0x10000, 2});
    EXPECT_EQ(VmModeFlags, 0x50u);
    CALLcmd("IGblPageMode", {0x20000});
    EXPECT_EQ(PageModeWord, 0x20000u);
}

namespace {
struct VoiceHistoryTest : HistoryTest {
    std::string dir;
    void SetUp() override {
        HistoryTest::SetUp();
        ASSERT_TRUE(PLTinit(HLbackend()));
        WINcreate(1, 0);
        dir = FIXgameFolder();
        ASSERT_EQ(DSLcreate(AppState.mainWindow, 0x800), 1);
    }
    void TearDown() override { DSLrelease(); }
};
}  // namespace

TEST_F(VoiceHistoryTest, AutoWaitsWhileAVoicePlays) {
    FIXwrite(dir, "Sound/01_00002.WAV", WAVfile(1, 22050, 16, SNDSCENEsine(22050, 1, 441, 22050, 8000)));
    ASSERT_EQ(SNDplayChannel("01_00002", 9, -1, -1, 100, 100), SNDFormat(3));
    CALLcmd("SEKWaitSet", {0, 1, -1, 9});  // unread pages wait for the voice on channel 9
    MsgOptions[0].autoWait = 15;
    PAGEsetModeFlags(MF_AUTOREQ, 1);
    start(1);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);  // the wait is over, the voice is not
    SNDstopChannel(9);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), 1u);
}

TEST_F(HistoryTest, HideAndShowRequestsHoldThePageEnd) {
    MsgHide.count = 1;
    MsgHide.list[0] = HideEntry{5, 1};
    MsgHide.hideRequest = 1;
    MsgKeyEnable = 2;
    MsgKeyMasks[1] = 1;
    InputState.cur.slowRepeat = 1;
    start(1);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(HiddenState, 1u);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);  // hidden: the button does not end the page
    MsgHide.showRequest = 1;
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    EXPECT_EQ(HiddenState, 0u);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);  // still down from before: its release first
    InputState.cur.slowRepeat = 0;
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);
    InputState.cur.slowRepeat = 1;
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), 1u);
    // A window exempt from the hide logic is not held.
    MsgHide.hideRequest = 1;
    MsgWinTable[0].flags |= 0x80000000u;
    start(2);
    EXPECT_EQ(CALLcmd("IPageEnd", {0}), kHold);  // the button was down at the start: wait for its release
    EXPECT_EQ(HiddenState, 0u);
}

// A compiled game: the registry, the page table rebuilt from its script, and two pages
// run by the interpreter.
TEST(HistoryGame, PagesOfARunningScript) {
    std::string dir = writeGame({{"_system", ":Start\nIFileSet 0, \"_system.gks\"\nIPageInit\n"
                                             "IPageStart 3\n@100 = 1\nIPageEnd 0, 0\n"
                                             "IPageStart 4, 0\n@101 = 1\nIPageEnd 0, 0\n:Idle\nWait 1\nJump \"Idle\"\n"}});
    ASSERT_FALSE(dir.empty());
    FIXwrite(dir, "Script/_system.gks", FIXbytes("source"));
    ASSERT_TRUE(startGame(dir));
    runTicks(3);
    EXPECT_EQ(GlobalVars[101], 1);
    EXPECT_EQ(PageTable.keys[3], 1u);
    EXPECT_EQ(PageTable.keys[4], 1u);
    ASSERT_EQ(PageHistory.count, 2);
    EXPECT_EQ(PageHistory.entries[1], 4u);
    EXPECT_EQ(PageStartOffset, PageTable.offsets[4]);  // the page start and the table agree
    EXPECT_EQ(SAVtestReadFlag(3) + SAVtestReadFlag(4), 2);
    EXPECT_EQ(CurrentPageId, -1);
}

TEST(HistoryGame, BacklogReplaysAPageAndReturns) {
    std::string dir = writeGame({{"_system", ":Start\nIFileSet 0, \"_system.gks\"\nIPageInit\nJump \"Go\"\n"
                                             ":Page\nIPageStart 3\n@105 = @105 + 1\nIGblFlgSet 9\nIPageEnd 0, 0\n"
                                             "IHistGet 0, 200, 201\nIMsgDisp @200, 0, 0, @201\n@102 = 7\n"
                                             ":Idle\nWait 1\nJump \"Idle\"\n:Go\nJump \"Page\"\n"}});
    ASSERT_FALSE(dir.empty());
    FIXwrite(dir, "Script/_system.gks", FIXbytes("source"));
    ASSERT_TRUE(startGame(dir));
    runTicks(4);
    EXPECT_EQ(GlobalVars[105], 2);  // the page ran, then again as a replay
    EXPECT_EQ(GlobalVars[102], 7);  // and the replay returned after IMsgDisp
    EXPECT_EQ(PageHistory.count, 1);
    EXPECT_FALSE(VmModeFlags & MF_REPLAY);
    EXPECT_EQ(CallDepths[kMainCallStack], 0);
    EXPECT_EQ(SAVtestGlobalFlag(9), 1);
}

TEST_F(HistoryTest, APageHookCallsItsLabelWhenThePageAttributesAskForIt) {
    TokenAsm h;
    h.cmd(kEnd, 0).label("Hook").cmd(kEnd, 0);
    const int32_t hook = loadImage("hook.gks", h.bytes());
    ASSERT_NE(hook, 0);
    CALLcmd("IQSaveCtrl", {128, "hook", "Hook"});
    EXPECT_STREQ(PageHook.script, "hook.gks");
    EXPECT_STREQ(PageHook.label, "Hook");
    PageTable.attributes[6] = 0x02000000;
    struct Case {
        int32_t v23, v24;
        bool called;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {3, 1, true}, {2, 2, false}, {6, 4, true}, {6, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v23 << " " << c.v24);
        GlobalVars[23] = c.v23;
        GlobalVars[24] = c.v24;
        CallDepths[kMainCallStack] = 0;
        VmRunningSlot = slot;
        const uint32_t status = start(6);
        EXPECT_EQ((status & VS_JUMP) != 0, c.called);
        EXPECT_EQ(CallDepths[kMainCallStack], c.called ? 1 : 0);
        if (!c.called) continue;
        // The frame returns after the page start, in the page's script.
        EXPECT_STREQ(CallStacks[kMainCallStack][0].name, "main.gks");
        EXPECT_EQ(CallStacks[kMainCallStack][0].offset, 32 * 6 + 24);
        EXPECT_EQ(VmRunningSlot, hook);
        EXPECT_EQ(VMoffsetOfPos(VmJumpTarget), 8u);
        EXPECT_EQ(PageHistory.entries[PageHistory.count - 1], 6u);  // the page was recorded first
    }
    // A missing label: the frame stays pushed and the page goes on.
    CALLcmd("IQSaveCtrl", {128, "hook", "Gone"});
    GlobalVars[23] = 2;
    GlobalVars[24] = 0;
    CallDepths[kMainCallStack] = 0;
    VmRunningSlot = slot;
    EXPECT_EQ(start(6) & VS_JUMP, 0u);
    EXPECT_EQ(CallDepths[kMainCallStack], 1);
    EXPECT_EQ(VmRunningSlot, slot);
    // A full stack is fatal.
    CallDepths[kMainCallStack] = kCallDepth;
    EXPECT_EQ(start(6) & VS_FATAL, VS_FATAL);
    EXPECT_EQ(CallDepths[kMainCallStack], kCallDepth);
    // The extension rule of the hook's name.
    for (auto [given, stored] : {std::pair{"a.dat", "a.dat"}, {"a.", "a."}, {"dir\\b", "dir\\b.gks"}}) {
        CALLcmd("IQSaveCtrl", {128, given, "L"});
        EXPECT_STREQ(PageHook.script, stored);
    }
}

TEST_F(HistoryTest, ThePageStartReArmsTheMemorySaveByThePageTableOnly) {
    // -1 (just loaded) becomes 1; else a page that does not continue the one before frees it.
    struct Case {
        int32_t before;
        int32_t page;
        uint32_t modeWord;
        int32_t after;
    } cases[] = {{-1, 1, 0, 1}, {1, 1, 0, 0}, {1, 4, 0, 1}, {1, 1, PA_CONTINUATION, 0}, {-1, 4, 0, 1}};
    for (const Case& c : cases) {
        RingSavedFlag = c.before;
        PageModeWord = c.modeWord;
        start(c.page);
        EXPECT_EQ(RingSavedFlag, c.after) << c.before << " " << c.page << " " << c.modeWord;
    }
}
