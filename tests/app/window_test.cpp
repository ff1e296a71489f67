// The window procedure and the windowed/fullscreen switch, through scripted headless
// events and the real message queue.
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/modeswitch.h"
#include "app/window.h"
#include "graphics/device.h"
#include "graphics/surface.h"
#include "platform/headless/headless.h"
#include "save/global.h"
#include "script/expr.h"
#include "script/vars.h"
#include "sound/movie.h"
#include "text/excmd.h"
#include "fixtures.h"
#include "harness.h"
#include "moviefake.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Stored window coordinates carry this offset, so that 0 can mean unset while a window at 0 or
// left of the screen still has a value: x 150 is stored as 65686, x -500 as 65036.
constexpr int32_t kBias = 0x10000;
constexpr uint8_t kAlt = 0x38, kReturn = 0x1C, kF4 = 0x3E;

// Opens a headless display before each test. A test can call open again to replace it, for
// instance with another backend; w then follows the new window.
struct Window : ::testing::Test {
    PLTwindow w = 0;
    void SetUp() override { open(PLTrect{0, 0, 1024, 768}); }
    void open(PLTrect work, const PLTbackend* backend = nullptr) {
        HLsetDesktop(1024, 768, work);
        ASSERT_TRUE(HARNopenDisplay(backend));
        SYSinitEnv();
        w = AppState.mainWindow;
        INPdeviceSwitch[0] = INPdeviceSwitch[1] = INPdeviceSwitch[2] = 1;
        INPinit(w);
        AppState.loopRunning = 1;
        AppState.drawing = 1;
    }
    // Dispatches until the queue is empty, including messages that handlers post meanwhile, such
    // as the completion of a mode switch. A quit message is not dispatched.
    static void pump() {
        PLTmsg m;
        while (PLTpeekMessage(nullptr) && PLTgetMessage(&m))
            if (m.message != PLTM_QUIT) PLTdispatch(&m);
    }
    // Alt stays down around the whole Return press. The pump handles the keys and the posted
    // completion, so a successful switch is finished on return.
    static void altEnter() {
        HLqueueKey(kAlt, 1);
        HLqueueKey(kReturn, 1);
        HLqueueKey(kReturn, 0);
        HLqueueKey(kAlt, 0);
        pump();
    }
    static void setPos(int32_t x, int32_t y) {
        SAVsetGlobalValue(11, x);
        SAVsetGlobalValue(12, y);
    }
    // The pixels of a few surfaces of every kind the switch carries.
    static std::vector<uint32_t> pixels() {
        // Samples on a 5 by 7 grid: the 64x48 surface gives 13 x 7 = 91 values. A missing surface
        // adds nothing, so one lost in a switch makes the list shorter and the comparison fails.
        std::vector<uint32_t> v;
        for (int32_t n : {1, 2, 997}) {
            const DXGLSurface* s = DXGLsurf(n);
            if (!s) continue;
            for (int32_t y = 0; y < s->height; y += 7)
                for (int32_t x = 0; x < s->width; x += 5) v.push_back(*DXGLpixel(s, x, y));
        }
        return v;
    }
};

TEST_F(Window, AltEnterRoundTripKeepsPositionAndSurfaces) {
    PLTwindowMove(w, 150, 90, 800, 600);
    // Storing the position happens in the window procedure on this message; x becomes 150 + 65536
    // = 65686.
    PLTsendMessage(w, PLTM_MOVE, 0, 0);  // dragged there: remembered
    EXPECT_EQ(SAVgetGlobalValue(11), 150 + kBias);
    ASSERT_TRUE(DXGLcreateSurf(1, 64, 48, 0));
    ASSERT_TRUE(DXGLcreateSurf(2, 40, 30, kSurfHeap));
    ASSERT_TRUE(DXGLcreateSurf(997, 800, 600, 0));
    // Gives the pixels colours that depend on position and surface number, so shifted or swapped
    // contents show up. The largest sum, 799 * 131 + 599 * 7 + 997 = 109859, stays below 2^24 and
    // leaves the alpha byte at 0xFF.
    for (int32_t n : {1, 2, 997}) {
        DXGLSurface* s = DXGLsurf(n);
        for (int32_t y = 0; y < s->height; y++)
            for (int32_t x = 0; x < s->width; x++) *DXGLpixel(s, x, y) = 0xFF000000u | (uint32_t)(x * 131 + y * 7 + n);
    }
    const std::vector<uint32_t> before = pixels();
    // Both start from the opposite value, so the checks below can pass only if the switch itself
    // sets them.
    SAVclearGlobalFlag(21);
    EngineState.quietRequest = 0;

    altEnter();
    EXPECT_EQ(AppState.fullscreen, 1);
    EXPECT_EQ(DXGLdevice.flags & kDevFullscreen, kDevFullscreen);
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);
    EXPECT_EQ(GlobalVars[31], 1);
    EXPECT_EQ(WINswitching, 0);
    EXPECT_EQ(WINswitchingMode, 0);
    EXPECT_EQ(EngineState.quietRequest, 1);  // the switching key reaches no script
    EXPECT_EQ(InputState.cur.held, 0u);
    EXPECT_TRUE(HLwindow().visible);
    EXPECT_EQ(pixels(), before);

    // Reset so that the 1 expected below has to come from the second completion.
    GlobalVars[31] = 0;
    altEnter();
    EXPECT_EQ(AppState.fullscreen, 0);
    EXPECT_EQ(SAVtestGlobalFlag(21), 0);
    EXPECT_EQ(GlobalVars[31], 1);
    EXPECT_EQ(HLwindow().x, 150);
    EXPECT_EQ(HLwindow().y, 90);
    EXPECT_EQ(HLwindow().width, 800);
    EXPECT_EQ(HLwindow().height, 600);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(EngineState.active, 1);  // the hide around each switch gave the focus back
    EXPECT_EQ(InputDevices.focus, 1);
}

// The window system's pointer, which no event reports when the window moves under it.
int g_pointerX, g_pointerY;
// Reports a position the test sets directly, which lets the pointer change place without a mouse
// event in the queue.
int systemPointer(int* x, int* y) {
    *x = g_pointerX;
    *y = g_pointerY;
    return 1;
}

TEST_F(Window, AfterASwitchThePointerReadsWhereItIsWithoutMoving) {
    // A copy of the headless backend with one call replaced. Static storage keeps the table's
    // address valid after the test body ends.
    static PLTbackend fake = *HLbackend();
    fake.pointerPos = systemPointer;
    open(PLTrect{0, 0, 1024, 768}, &fake);
    SAVclearGlobalFlag(21);
    g_pointerX = 598;
    g_pointerY = 460;
    HLqueueMouseMove(598, 460);
    INPtick();
    ASSERT_EQ(InputState.cursorY, 460);

    altEnter();
    ASSERT_EQ(AppState.fullscreen, 1);
    // The page now lies elsewhere under the pointer: under a title bar of 20 pixels it
    // was 20 pixels higher. Nothing moved, so no event says so.
    g_pointerX = 599;
    g_pointerY = 480;
    // A button press is queued, but no move. A cursor fed by move events alone would still read
    // 460, and the click would land 20 pixels off.
    HLqueueMouseButton(0, 1);
    pump();
    INPtick();
    EXPECT_EQ(InputState.cursorX, 599);
    EXPECT_EQ(InputState.cursorY, 480);
    EXPECT_EQ(InputState.mousePressed & 1, 1u);  // the click lands where the pointer is
    EXPECT_EQ(VmInput.mouseY, 480);
}

// A refused switch must leave mode, device, window place, flag 21 and pixels as they were.
// GlobalVars[31] shows whether the completion ran, so it is zeroed first.
TEST_F(Window, FailedSwitchLeavesTheEngineAsItWas) {
    PLTwindowMove(w, 150, 90, 800, 600);
    ASSERT_TRUE(DXGLcreateSurf(1, 64, 48, 0));
    for (int32_t y = 0; y < 48; y++)
        for (int32_t x = 0; x < 64; x++) *DXGLpixel(DXGLsurf(1), x, y) = 0xFF000000u | (uint32_t)(x * 131 + y * 7);
    const std::vector<uint32_t> before = pixels();
    SAVclearGlobalFlag(21);
    GlobalVars[31] = 0;
    HLrefuseFullscreen(1);
    altEnter();  // the display refuses the mode; any posted completion is pumped too
    EXPECT_EQ(AppState.fullscreen, 0);
    EXPECT_EQ(DXGLdevice.flags & kDevFullscreen, 0u);
    EXPECT_EQ(DXGLdevice.open, 1);
    EXPECT_EQ(SAVtestGlobalFlag(21), 0);
    EXPECT_EQ(GlobalVars[31], 0);  // no completion
    EXPECT_EQ(WINswitching, 0);
    EXPECT_EQ(WINswitchingMode, 0);
    EXPECT_TRUE(HLwindow().visible);
    EXPECT_EQ(HLwindow().x, 150);
    EXPECT_EQ(HLwindow().y, 90);
    EXPECT_EQ(AppState.drawing, 1);
    EXPECT_EQ(pixels(), before);
    // Nothing is left half-switched: the next switch goes through.
    HLrefuseFullscreen(0);
    altEnter();
    EXPECT_EQ(AppState.fullscreen, 1);
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);
    EXPECT_EQ(GlobalVars[31], 1);
}

// WINtoFullscreen is called without pumping, so its completion still waits in the queue. Until
// that is handled, WINswitching stays 1 and a request for the other mode is dropped, not deferred:
// after the pump a second WINtoWindowed call is needed.
TEST_F(Window, SwitchWhileTheCompletionIsPendingDoesNothing) {
    WINtoFullscreen();
    EXPECT_EQ(WINswitching, 1);
    EXPECT_EQ(WINswitchingMode, 1);  // surfaces keep their histories meanwhile
    WINtoWindowed();
    EXPECT_EQ(AppState.fullscreen, 1);
    pump();
    EXPECT_EQ(WINswitching, 0);
    WINtoWindowed();
    EXPECT_EQ(AppState.fullscreen, 0);
}

TEST_F(Window, CompletionPostedBeforeDestructionFindsTheWindowGone) {
    AppState.fullscreen = 1;
    GlobalVars[31] = 0;
    SAVclearGlobalFlag(21);
    PLTwindowDestroy(w);  // shut-down in fullscreen switches back and posts the completion
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_EQ(AppState.fullscreen, 0);
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);  // the next start is fullscreen
    // A copy taken before the pump, to show that the late completion does not move the window.
    const HLwindowState shown = HLwindow();
    pump();
    EXPECT_EQ(GlobalVars[31], 0);
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);
    EXPECT_FALSE(HLwindow().visible);
    EXPECT_EQ(HLwindow().x, shown.x);
    EXPECT_EQ(WINswitching, 1);  // nobody completes it: the window is gone
}

// Two closes, a destroy and a destroy message given straight to the procedure must count as one
// shut-down between them.
TEST_F(Window, ShutDownRunsExactlyOnce) {
    PLTsendMessage(w, PLTM_CLOSE, 0, 0);  // a close from outside shuts down at once
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_EQ(AppState.loopRunning, 0);
    PLTsendMessage(w, PLTM_CLOSE, 0, 0);  // swallowed
    PLTwindowDestroy(w);
    WINwndProc(w, PLTM_DESTROY, 0, 0);
    EXPECT_EQ(WINshutdowns, 1);
}

TEST_F(Window, CloseBoxQueuesThePopupMenuRequests) {
    struct Case {
        const char* what;
        uint32_t menuFlags;
        int32_t quit;
        std::vector<int32_t> queue;
    } cases[] = {
        {"menu 1 closed: open it", 0, 0, {0x101}},
        {"menu 1 open: open, then quit through it", 1u << 30, 0, {0x101, 0x1F1}},
        {"quit already requested: nothing", 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the count to 0 is enough to empty the queue, since just the first
        // ExCmdQueueCount entries are compared.
        ExCmdQueueCount = 0;
        ExCmdDefs[1][0][0] = (int32_t)c.menuFlags;
        GlobalVars[10] = c.quit;
        HLqueueCloseBox();
        pump();
        EXPECT_EQ(std::vector<int32_t>(ExCmdQueue, ExCmdQueue + ExCmdQueueCount), c.queue);
        EXPECT_TRUE(PLTwindowAlive(w));
        EXPECT_EQ(WINshutdowns, 0);
    }
    // A playing movie is closed first.
    GlobalVars[10] = 0;
    MVFuse();
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Movie/op.mpg", FIXbytes("movie"));
    MOVinit();
    MOVload(2, "op", -1, 0, 0, -1, -1, 1, 0, 0, -1, -1);
    ASSERT_EQ(MOVisPlaying(), 1);
    HLqueueCloseBox();
    pump();
    EXPECT_EQ(MOVisPlaying(), 0);
    EXPECT_EQ(MVFopenCount(), 0);
}

// Alt+F4 ends as a request in GlobalVars[10], not as a shut-down; the window is still alive
// afterwards.
TEST_F(Window, AltF4AsksTheScriptsToQuit) {
    HLqueueKey(kAlt, 1);
    HLqueueKey(kF4, 1);
    pump();
    EXPECT_EQ(GlobalVars[10], 1);
    EXPECT_TRUE(PLTwindowAlive(w));
    EXPECT_EQ(WINshutdowns, 0);
}

TEST_F(Window, DeactivationInFullscreenReturnsToTheWindow) {
    WINtoFullscreen();
    // The switch must be completed before the focus goes, because a switch back during a pending
    // one does nothing.
    pump();
    ASSERT_EQ(SAVtestGlobalFlag(21), 1);
    HLqueueFocus(0);
    pump();
    EXPECT_EQ(AppState.fullscreen, 0);
    EXPECT_EQ(SAVtestGlobalFlag(21), 0);
    EXPECT_EQ(EngineState.active, 0);
    EXPECT_EQ(InputDevices.keyboardAcquired, 0);
}

TEST_F(Window, WheelMessagesFeedTheAccumulator) {
    // The wheel arrives in two forms: this message carries the signed delta as the whole wParam,
    // PLTM_MOUSEWHEEL in bits 16 to 31. Both add to one sum, -240 + 120 = -120.
    AppState.wheelMessage = PLTM_USER + 0x3F00;
    PLTsendMessage(w, AppState.wheelMessage, (uint64_t)-240, 0);
    PLTsendMessage(w, PLTM_MOUSEWHEEL, (uint64_t)(uint16_t)(int16_t)120 << 16, 0);
    EXPECT_EQ(INPwheelAccumulator, -120);
}

TEST_F(Window, MovesAreRememberedOnlyForTheWholeGameArea) {
    struct Case {
        const char* what;
        int32_t fullscreen, drawing, width, height;
        bool stored;
    } cases[] = {
        {"dragged", 0, 1, 800, 600, true},
        {"minimised", 0, 1, 160, 24, false},
        {"fullscreen", 1, 1, 800, 600, false},
        {"not drawing", 0, 0, 800, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 5 is no value this move could store, so finding it again proves nothing was written; a
        // stored move gives 321 + 65536 = 65857.
        setPos(5, 5);
        AppState.fullscreen = c.fullscreen;
        AppState.drawing = c.drawing;
        PLTwindowMove(w, 321, 123, c.width, c.height);
        PLTsendMessage(w, PLTM_MOVE, 0, 0);
        EXPECT_EQ(SAVgetGlobalValue(11), c.stored ? 321 + kBias : 5);
        EXPECT_EQ(SAVgetGlobalValue(12), c.stored ? 123 + kBias : 5);
    }
}

// The work area runs from y 40 to 728 and the window is 800x600, so it fits at x 0 to 224 and y 40
// to 128. Centring gives (1024 - 800) / 2 = 112 and 40 + (688 - 600) / 2 = 84; a place outside
// moves to the nearest edge.
TEST(WindowPlace, RememberedPositionIsKeptOnTheWorkArea) {
    struct Case {
        const char* what;
        int32_t x, y;  // stored (0 = unset)
        int32_t ex, ey;
    } cases[] = {
        {"unset: centred", 0, 0, 112, 84},
        {"left of the work area", -500 + kBias, 50 + kBias, 0, 50},
        {"right of it", 1000 + kBias, 50 + kBias, 224, 50},
        {"above it", 100 + kBias, -20 + kBias, 100, 40},
        {"below it", 100 + kBias, 750 + kBias, 100, 128},
        {"inside", 30 + kBias, 60 + kBias, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HLsetDesktop(1024, 768, PLTrect{0, 40, 1024, 728});
        ASSERT_TRUE(HARNopenDisplay());
        SYSinitEnv();
        SAVsetGlobalValue(11, c.x);
        SAVsetGlobalValue(12, c.y);
        WINplace(0);
        EXPECT_EQ(HLwindow().x, c.ex);
        EXPECT_EQ(HLwindow().y, c.ey);
        EXPECT_EQ(SAVgetGlobalValue(11), c.ex + kBias);  // stored when moved
        EXPECT_EQ(SAVgetGlobalValue(12), c.ey + kBias);
    }
}

}  // namespace
