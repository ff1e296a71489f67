#include "text/font.h"
#include "base/appstate.h"
#include "app/engine.h"
#include "app/entry.h"
#include "base/frameclock.h"
#include "input/buttons.h"
#include "app/inputcmd.h"
#include "input/ime.h"
#include "app/window.h"
#include "base/trace.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "graphics/device.h"
#include "graphics/surface.h"
#include "platform/headless/headless.h"
#include "save/global.h"
#include "save/history.h"
#include "save/ring.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "sound/dsl.h"
#include "sound/sndcmd.h"
#include "sound/movie.h"
#include "sound/voice.h"
#include "files/path.h"
#include "fixtures.h"
#include "sndwriter.h"
#include "text/excmd.h"
#include "text/menuctrl.h"
#include "text/msgcmd.h"
#include "harness.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// The engine between start-up and shut-down, without the main loop.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        AppState.drawing = 1;
        EngineState.quietRequest = 0;
    }
    void TearDown() override { trace.stop(); }
    // The main context runs this source as its start script.
    void startScript(const char* source) {
        VMstartup();
        FNTsetup();
        ASSERT_NE(loadSource("_system", source), 0);
        ASSERT_EQ(VMstartScript("_system.gks"), 1);
    }
    int count(const char* name) const { return (int)std::count(trace.names.begin(), trace.names.end(), name); }
    HarnessTrace trace;
};

// An ordinary cell that changed: the compositor redraws it and presents the whole page.
CellRec* dirtyCell(int32_t n) {
    CellRec* c = CELLallocContext(n);
    c->shown = 1;
    c->dirty = 1;
    return c;
}

TEST_F(Engine, FrameCallOrder) {
    // Each tick's script run records the count of input ticks before it.
    startScript(":L\n@50 = @50 + 1\nWait 1\nJump \"L\"\n");
    dirtyCell(0);
    const size_t presents = HLpresents().size();
    trace.start();
    EXPECT_EQ(ENGframe(2), 0);
    EXPECT_EQ(GlobalVars[50], 2);
    const char* tick = "INPtick EXCprocess MENUtick CHIPupdateAll";
    std::string expect = std::string("IMEsync ") + tick + " " + tick + " MOVpollEvents";
    EXPECT_EQ(trace.joined(), expect);
    EXPECT_EQ(FrameClock.lastTicks, 2);
    EXPECT_EQ(EngineState.frameDrawn, 1);
    ASSERT_EQ(HLpresents().size(), presents + 1);
    EXPECT_EQ(HLpresents().back().rects.size(), 1u);
    EXPECT_EQ(HLpresents().back().rects[0].right, 800);
    EXPECT_EQ(HLpresents().back().rects[0].bottom, 600);
    EXPECT_EQ(CELLget(0)->dirty, 0);  // the dirty flags were cleared
}

TEST_F(Engine, ZeroTicksOnlyDraws) {
    trace.start();
    EXPECT_EQ(ENGframe(0), 0);
    EXPECT_EQ(count("INPtick"), 0);
    EXPECT_EQ(count("MOVpollEvents"), 1);
    EXPECT_EQ(FrameClock.lastTicks, 0);
}

TEST_F(Engine, ModalPopupMenuHoldsScriptsButNotInput) {
    startScript(":L\n@50 = @50 + 1\nWait 1\nJump \"L\"\n");
    // Menu 1 open, running and modal.
    ExCmdDefs[1][0][0] = (int32_t)(kExcRuns | kExcModal);
    const int32_t open = kExcOpen | 1 << 8;
    EXCqueue(19, 1, 0, &open);
    trace.start();
    ENGframe(3);
    EXPECT_EQ(count("INPtick"), 3);
    EXPECT_EQ(GlobalVars[50], 0);
    EXPECT_EQ(count("MENUtick"), 0);
    EXPECT_EQ(count("CHIPupdateAll"), 0);
}

TEST_F(Engine, ImeEventClearsTheTriggersOfTheNextTicksOnce) {
    TextEntryImeEvent = 1;
    ENGframe(0);  // no input tick ran: the event waits
    EXPECT_EQ(INPcurrentClears, 0);
    EXPECT_EQ(TextEntryImeEvent, 1);
    ENGframe(2);
    EXPECT_EQ(INPcurrentClears, 2);  // after each input tick of the frame
    EXPECT_EQ(TextEntryImeEvent, 0);
    ENGframe(1);
    EXPECT_EQ(INPcurrentClears, 2);
}

TEST_F(Engine, QuitRequestDestroysTheWindowAtTheNextTick) {
    startScript("@10 = 1\n");
    EXPECT_EQ(ENGframe(3), 1);
    EXPECT_EQ(AppState.quitting, 1);
    EXPECT_FALSE(PLTwindowAlive(AppState.mainWindow));
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_EQ(FrameClock.lastTicks, 1);
    PLTmsg m{};
    while (PLTgetMessage(&m) && m.message != PLTM_QUIT) {
    }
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
    dirtyCell(0);
    const size_t presents = HLpresents().size();
    trace.start();
    EXPECT_EQ(ENGframe(2), 1);
    EXPECT_EQ(count("INPtick"), 0);
    EXPECT_EQ(count("MOVpollEvents"), 0);
    EXPECT_EQ(HLpresents().size(), presents);
}

// One second of quiet ticks (1000 / 15 = 66), one a frame: game time goes on at one
// tick a frame, even when the clock asks a frame for catch-up ticks.
TEST_F(Engine, QuietCountdownRunsOneClearedTickAFrameForOneSecond) {
    EngineState.quietRequest = 1;
    trace.start();
    for (int frame = 1; frame <= 66; frame++) {
        ENGframe(3);
        ASSERT_EQ(count("INPtick"), frame);
        ASSERT_EQ(FrameClock.lastTicks, 1);
        ASSERT_EQ(INPcurrentClears, frame);
    }
    EXPECT_EQ(EngineState.quietCountdown, 0);
    ENGframe(3);
    EXPECT_EQ(count("INPtick"), 66 + 3);
    EXPECT_EQ(INPcurrentClears, 66);
}

TEST_F(Engine, ReactivationStartsTheQuietCountdown) {
    EngineState.active = 0;
    ENGframe(1);
    EXPECT_EQ(INPcurrentClears, 0);
    EngineState.active = 1;
    for (int frame = 1; frame <= 70; frame++) ENGframe(1);
    EXPECT_EQ(INPcurrentClears, 66);
    EXPECT_EQ(EngineState.quietCountdown, 0);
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

// The present decision, through small scenes: which passes drew and the rectangles
// they collected decide between the whole page, the dirty rectangles and nothing.
TEST_F(Engine, PresentDecision) {
    ASSERT_TRUE(DXGLcreateSurf(10, 20, 10, kSurfHeap));
    ASSERT_TRUE(DXGLcreateSurf(998, 256, 256, kSurfHeap));
    ASSERT_TRUE(DXGLcreateSurf(999, 256, 256, kSurfHeap));
    auto sprite = [](int32_t n, int32_t x, int32_t y, int32_t shown) {
        CellRec* c = CELLallocContext(n);
        c->overlayMode = 2;
        c->srcSurface = 10;
        c->srcW = 20;
        c->srcH = 10;
        c->posX = x;
        c->posY = y;
        c->shown = shown;
        c->dirty = 1;
    };
    struct Case {
        const char* what;
        std::function<void()> scene;
        int presents;
        Rectangle shown;  // the one rectangle presented
    } cases[] = {
        {"ordinary cell drawn: whole page", [&] { dirtyCell(3); sprite(4, 30, 40, 1); }, 1, {0, 0, 800, 600}},
        {"overlay sprite: its rectangle", [&] { sprite(4, 30, 40, 1); }, 1, {30, 40, 50, 50}},
        {"cursor: its rectangle",
         [] {
             CursorModel.mouseShown = 1;
             MouseState.x = 100;
             MouseState.y = 120;
         },
         1, {100, 120, 132, 152}},
        {"forced overlay pass without rectangles: whole page",
         [&] {
             sprite(4, 30, 40, 0);
             ForceRedraw = 1;
         },
         1, {0, 0, 800, 600}},
        {"nothing drawn: nothing presented", [] { CELLallocContext(3); }, 0, {}},
        {"more rectangles than the table: the union of the first 16",
         [&] {
             for (int32_t i = 0; i < 20; i++) sprite(i, i * 30, 0, 1);
         },
         1, {0, 0, 470, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CELLfreeAll();
        FRMresetState();
        CursorModel = CursorModelRec{};
        c.scene();
        const size_t before = HLpresents().size();
        ENGframe(0);
        ASSERT_EQ(HLpresents().size(), before + c.presents);
        if (c.presents) {
            const HLpresentRecord& p = HLpresents().back();
            ASSERT_EQ(p.rects.size(), 1u);
            EXPECT_EQ(p.rects[0].left, c.shown.left);
            EXPECT_EQ(p.rects[0].top, c.shown.top);
            EXPECT_EQ(p.rects[0].right, c.shown.right);
            EXPECT_EQ(p.rects[0].bottom, c.shown.bottom);
            EXPECT_EQ(p.dx, 0);
            EXPECT_EQ(p.dy, 0);
        }
    }
}

TEST_F(Engine, ShutdownOrderWithExitVoiceAndMemorySave) {
    GlobalVars[23] = 0x10000;
    SAVrearmRing(0);  // a page has started: a thumbnail can be taken
    ExitVoiceCharacter = 3;  // no voice defined: nothing plays, one poll finds channel 7 quiet
    trace.start();
    ENGterm();
    EXPECT_EQ(trace.joined(),
              "SAVcaptureThumbnail SAVpushMemorySave SNDplaySysVoice FNTrelease IMEdetach MOVreset "
              "hideMainWindow SNDisSysVoiceBusy OGGshutdown DSLrelease INPreleaseAll");
    EXPECT_FALSE(HLwindow().visible);
    EXPECT_FALSE(DXGLisSurf(1001));  // the display went with the device
}

TEST_F(Engine, ExitVoiceWaitIsBounded) {
    // A looping sound on channel 7 never ends by itself.
    const std::string dir = HARNtempDir();
    FIXwrite(dir, "Sound/SEloop.WAV", WAVfile(1, 22050, 16, std::vector<int16_t>(2205, 1000)));
    PLTsetGameFolder(dir.c_str());
    ASSERT_EQ(DSLcreate(AppState.mainWindow, 0x800), 1);
    ASSERT_EQ(SNDplayChannel("SEloop", 7, 0, -1, 100, 100), 3);
    ExitVoiceCharacter = 1;
    uint32_t start = PLTnowMs();
    ENGterm();
    uint32_t waited = PLTnowMs() - start;
    EXPECT_GE(waited, kExitVoiceWaitMs);
    EXPECT_LT(waited, kExitVoiceWaitMs + 16);
}

TEST_F(Engine, ExitVoiceSelection) {
    // The entry played shows in the name the search leaves on channel 7.
    const std::string dir = HARNtempDir();
    for (const char* f : {"Sound/SV4_1.WAV", "Sound/SV4_7.WAV"})
        FIXwrite(dir, f, WAVfile(1, 22050, 16, std::vector<int16_t>(64, 0)));
    PLTsetGameFolder(dir.c_str());
    struct Case {
        int32_t character, value27;
        const char* played;  // the file name's stem, "" none
    } cases[] = {
        {4, 1, "SV4_1"},   // random: the weighted pick among the enabled entries
        {-4, 1, "SV4_7"},  // random with a negative character: the last index of any character
        {4, 0, ""},
        {4, 7, "SV4_7"},   // that voice entry, enabled for the pick or not
        {-4, 7, ""},       // no such character
    };
    for (const Case& c : cases) {
        SNDclearSysVoices();
        SNDdefSysVoice(4, 1, 5, 1, "SV4_1");
        SNDdefSysVoice(4, 7, 5, 0, "SV4_7");
        SysVoices[0][0].lastPlayed = 7;
        SNDstopChannel(7);
        ExitVoiceCharacter = c.character;
        SAVsetGlobalValue(27, c.value27);
        ENGterm();
        const std::string name = FILEname(SNDChannelName[7]);
        EXPECT_EQ(name.substr(0, name.find('.')), c.played) << c.character << " " << c.value27;
    }
}

TEST_F(Engine, NoThumbnailWithoutOptionBit) {
    SAVrearmRing(0);  // a page has started: a thumbnail can be taken
    trace.start();
    ENGterm();
    EXPECT_EQ(count("SAVcaptureThumbnail"), 0);
    EXPECT_EQ(count("SNDplaySysVoice"), 0);
    EXPECT_EQ(count("SNDisSysVoiceBusy"), 0);
}

}  // namespace
