#include "app/appstate.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/frameclock.h"
#include "app/standins.h"
#include "app/window.h"
#include "base/trace.h"
#include "graphics/standins.h"
#include "platform/headless/headless.h"
#include "save/standins.h"
#include "script/interp.h"
#include "script/vars.h"
#include "sound/standins.h"
#include "text/standins.h"
#include "harness.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

namespace {

// The engine between start-up and shut-down, without the main loop.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        APPresetAll();
        ASSERT_TRUE(PLTinit(HLbackend()));
        WINcreate(1, 0);
        AppState.drawing = 1;
        EngineState.quietRequest = 0;
    }
    void TearDown() override { trace.stop(); }
    // The main context runs this source as its start script.
    void startScript(const char* source) {
        VMstartup();
        ASSERT_NE(loadSource("_system", source), 0);
        ASSERT_EQ(VMstartScript("_system.gks"), 1);
    }
    int count(const char* name) const { return (int)std::count(trace.names.begin(), trace.names.end(), name); }
    HarnessTrace trace;
};

TEST_F(Engine, FrameCallOrder) {
    // Each tick's script run records the count of input ticks before it.
    startScript(":L\n@50 = @50 + 1\nWait 1\nJump \"L\"\n");
    GFXstandin.base = 1;
    trace.start();
    EXPECT_EQ(ENGframe(2), 0);
    EXPECT_EQ(GlobalVars[50], 2);
    const char* tick = "INPtick EXCprocess MENUtick CHIPupdateAll";
    std::string expect = std::string("IMEsync ") + tick + " " + tick +
                         " FRMbuildDrawList FRMsortDrawList MOVpollEvents FRMdrawBase FRMdrawOverlayCells"
                         " FRMdrawCursors FRMclearDirty DXGLpresent";
    EXPECT_EQ(trace.joined(), expect);
    EXPECT_EQ(FrameClock.lastTicks, 2);
    EXPECT_EQ(EngineState.frameDrawn, 1);
}

TEST_F(Engine, ZeroTicksOnlyDraws) {
    trace.start();
    EXPECT_EQ(ENGframe(0), 0);
    EXPECT_EQ(count("INPtick"), 0);
    EXPECT_EQ(count("FRMdrawBase"), 1);
    EXPECT_EQ(FrameClock.lastTicks, 0);
}

TEST_F(Engine, ModalPopupMenuHoldsScriptsButNotInput) {
    startScript(":L\n@50 = @50 + 1\nWait 1\nJump \"L\"\n");
    TXTstandinExcResult = 1;
    trace.start();
    ENGframe(3);
    EXPECT_EQ(count("INPtick"), 3);
    EXPECT_EQ(GlobalVars[50], 0);
    EXPECT_EQ(count("MENUtick"), 0);
    EXPECT_EQ(count("CHIPupdateAll"), 0);
}

TEST_F(Engine, ImeEventClearsTriggersAtFrameStart) {
    TextEntryImeEvent = 1;
    ENGframe(0);
    EXPECT_EQ(INPstandinClears, 1);
    EXPECT_EQ(TextEntryImeEvent, 1);  // the text-entry fields clear it
}

TEST_F(Engine, QuitRequestDestroysTheWindowAtTheNextTick) {
    startScript("@10 = 1\n");
    EXPECT_EQ(ENGframe(3), 1);
    EXPECT_EQ(AppState.quitting, 1);
    EXPECT_FALSE(PLTwindowAlive(AppState.mainWindow));
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_EQ(FrameClock.lastTicks, 1);
    PLTmsg m;
    ASSERT_TRUE(PLTgetMessage(&m));
    EXPECT_EQ(m.message, (uint32_t)PLTM_QUIT);
}

TEST_F(Engine, QuitRequestOtherThanOneDoesNothing) {
    GlobalVars[10] = 2;
    EXPECT_EQ(ENGframe(3), 0);
    EXPECT_EQ(FrameClock.lastTicks, 3);
    EXPECT_TRUE(PLTwindowAlive(AppState.mainWindow));
}

TEST_F(Engine, FatalScriptStatusDestroysTheWindow) {
    startScript("@20 = 1\nReturn\n@21 = 1\n");
    EXPECT_EQ(ENGframe(2), 1);
    EXPECT_EQ(GlobalVars[20], 1);
    EXPECT_EQ(GlobalVars[21], 0);
    ASSERT_EQ(HLmessageBoxes().size(), 1u);
    EXPECT_EQ(HLmessageBoxes()[0].text, "Call stack under");
    EXPECT_EQ(FrameClock.lastTicks, 0);
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_FALSE(PLTwindowAlive(AppState.mainWindow));
}

TEST_F(Engine, DrawingSwitchOffStopsTheFrame) {
    AppState.drawing = 0;
    trace.start();
    EXPECT_EQ(ENGframe(2), 1);
    EXPECT_EQ(count("INPtick"), 0);
    EXPECT_EQ(count("FRMdrawBase"), 0);
}

TEST_F(Engine, QuietCountdownClearsTriggersForExactlyOneSecondOfTicks) {
    EngineState.quietRequest = 1;
    trace.start();
    ENGframe(1);
    // The countdown keeps the frame running: 66 quiet ticks, then one more.
    EXPECT_EQ(count("INPtick"), 1000 / 15 + 1);
    EXPECT_EQ(INPstandinClears, 1000 / 15);
    EXPECT_EQ(EngineState.quietCountdown, 0);
    ENGframe(3);
    EXPECT_EQ(INPstandinClears, 1000 / 15);
}

TEST_F(Engine, ReactivationStartsTheQuietCountdown) {
    EngineState.active = 0;
    ENGframe(1);
    EXPECT_EQ(INPstandinClears, 0);
    EngineState.active = 1;
    ENGframe(1);
    EXPECT_EQ(INPstandinClears, 1000 / 15);
}

TEST_F(Engine, PageEndedInSkipModeEndsTheTickLoop) {
    TRACEhook = [](const char* name) {
        if (!std::strcmp(name, "MENUtick")) SkipPageEndFlag = 1;
    };
    ENGframe(5);
    TRACEhook = nullptr;
    EXPECT_EQ(FrameClock.lastTicks, 1);
    EXPECT_EQ(SkipPageEndFlag, 0);
}

TEST_F(Engine, PresentDecision) {
    struct Case {
        const char* what;
        int32_t base, overlay, cursor, dirty;
        int presents;
        int32_t count;  // -1 whole page
    } cases[] = {
        {"ordinary cells drawn: whole page", 1, 1, 1, 3, 1, -1},
        {"overlay with dirty rectangles", 0, 1, 0, 3, 1, 3},
        {"cursor with dirty rectangles", 0, 0, 1, 2, 1, 2},
        {"overlay without rectangles: whole page", 0, 1, 0, 0, 1, -1},
        {"nothing drawn: nothing presented", 0, 0, 0, 5, 0, 0},
        {"more rectangles than the table: capped", 0, 1, 0, 20, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GFXstandin = GFXstandinControl{c.base, c.overlay, c.cursor, c.dirty, 1};
        GFXpresentCalls = 0;
        GFXlastPresent = GFXpresentCall{-9, -9};
        ENGframe(0);
        EXPECT_EQ(GFXpresentCalls, c.presents);
        if (c.presents) {
            EXPECT_EQ(GFXlastPresent.page, 0);
            EXPECT_EQ(GFXlastPresent.count, c.count);
        }
    }
}

TEST_F(Engine, ShutdownOrderWithExitVoiceAndMemorySave) {
    GlobalVars[23] = 0x10000;
    SAVstandinThumbResult = 1;
    ExitVoiceCharacter = 3;
    SNDstandinVoiceBusyPolls = 2;
    trace.start();
    ENGterm();
    EXPECT_EQ(trace.joined(),
              "SAVcaptureThumbnail SAVpushMemorySave SNDplaySysVoice FONTrelease IMEdetach MOVreset DXGLrelease "
              "SNDisSysVoiceBusy SNDisSysVoiceBusy SNDisSysVoiceBusy OGGshutdown DSLrelease INPreleaseAll");
    EXPECT_FALSE(HLwindow().visible);
}

TEST_F(Engine, ExitVoiceWaitIsBounded) {
    ExitVoiceCharacter = 1;
    SNDstandinVoiceBusyPolls = -1;  // never ends
    uint32_t start = PLTnowMs();
    ENGterm();
    uint32_t waited = PLTnowMs() - start;
    EXPECT_GE(waited, kExitVoiceWaitMs);
    EXPECT_LT(waited, kExitVoiceWaitMs + 16);
}

TEST_F(Engine, ExitVoiceSelection) {
    struct Case {
        int32_t character, value27;
        int32_t expectCharacter, expectSelector;
    } cases[] = {
        {4, 1, 4, -1},   // random: a weighted pick
        {-4, 1, 4, -3},  // random with a negative character: the last index of any character
        {4, 0, 4, 0},
        {4, 7, 4, 7},    // that voice entry
        {-4, 7, -4, 7},
    };
    for (const Case& c : cases) {
        ExitVoiceCharacter = c.character;
        SAVsetGlobalValue(27, c.value27);
        ENGterm();
        EXPECT_EQ(SNDstandinLastSysVoice[0], 7);
        EXPECT_EQ(SNDstandinLastSysVoice[1], c.expectCharacter);
        EXPECT_EQ(SNDstandinLastSysVoice[2], c.expectSelector);
    }
}

TEST_F(Engine, NoThumbnailWithoutOptionBit) {
    SAVstandinThumbResult = 1;
    trace.start();
    ENGterm();
    EXPECT_EQ(count("SAVcaptureThumbnail"), 0);
    EXPECT_EQ(count("SNDplaySysVoice"), 0);
    EXPECT_EQ(count("SNDisSysVoiceBusy"), 0);
}

}  // namespace
