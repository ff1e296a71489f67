// The seam's input areas through the headless backend's scripted events.
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/feed.h"
#include "platform/sdl/sdlkeys.h"
#include "base/appstate.h"
#include "app/entry.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

std::vector<PLTmsg> g_seen;
int64_t recordingProc(PLTwindow, uint32_t message, uint64_t wParam, int64_t lParam) {
    g_seen.push_back(PLTmsg{0, message, wParam, lParam});
    return 0;
}

// A started headless platform with one window; pump() delivers what was queued and
// dispatches the messages it caused.
struct Seam : ::testing::Test {
    PLTwindow w = 0;
    void SetUp() override {
        ASSERT_TRUE(PLTinit(HLbackend()));
        w = (PLTwindow)PLTwindowCreate("t", recordingProc);
        g_seen.clear();
    }
    void TearDown() override { PLTshutdown(); }
    void pump() {
        PLTmsg m;
        while (PLTgetMessage(&m)) PLTdispatch(&m);
    }
    std::vector<PLTkeyEvent> keys() {
        PLTkeyEvent ev[kPLTinputBuffer];
        int n = PLTkeyEvents(ev, kPLTinputBuffer);
        return std::vector<PLTkeyEvent>(ev, ev + n);
    }
    std::vector<uint32_t> messages() {
        std::vector<uint32_t> v;
        for (const PLTmsg& m : g_seen) v.push_back(m.message);
        return v;
    }
};

TEST_F(Seam, KeyEventsArriveInOrderAndATapInsideOneTickShowsBoth) {
    HLqueueKey(0x1C, 1);  // Return tapped between two reads
    HLqueueKey(0x1C, 0);
    HLqueueKey(0x39, 1);  // Space pressed and held
    EXPECT_EQ(HLpendingInput(), 3);
    uint8_t state[256];
    PLTkeyState(state);
    EXPECT_EQ(state[0x39], 0);  // nothing arrives before the pump
    pump();
    std::vector<PLTkeyEvent> ev = keys();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_TRUE(ev[0].code == 0x1C && ev[0].down == 1);
    EXPECT_TRUE(ev[1].code == 0x1C && ev[1].down == 0);
    EXPECT_TRUE(ev[2].code == 0x39 && ev[2].down == 1);
    PLTkeyState(state);
    EXPECT_EQ(state[0x1C], 0);
    EXPECT_EQ(state[0x39], 0x80);
    EXPECT_TRUE(keys().empty());  // taken once
    // The window saw Windows' key messages with virtual keys and scan codes.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, PLTM_KEYDOWN);
    EXPECT_EQ(g_seen[0].wParam, 0x0Du);
    EXPECT_EQ((g_seen[0].lParam >> 16) & 0xFF, 0x1C);
    EXPECT_EQ(g_seen[1].message, PLTM_KEYUP);
    EXPECT_NE(g_seen[1].lParam & (int64_t)1 << 31, 0);
}

TEST_F(Seam, SystemKeysReachTheWindowAsTheWindowProcedureExpects) {
    struct Case {
        std::vector<uint8_t> held;  // key codes held first
        uint8_t key;
        uint32_t message;
        uint64_t vk;
    } cases[] = {
        {{0x38}, 0x1C, PLTM_SYSKEYDOWN, 0x0D},  // Alt+Enter
        {{0x38}, 0x3E, PLTM_SYSKEYDOWN, 0x73},  // Alt+F4
        {{0xB8}, 0x3E, PLTM_SYSKEYDOWN, 0x73},  // right Alt+F4
        {{}, 0x38, PLTM_SYSKEYDOWN, 0x12},      // Alt alone
        {{}, 0x44, PLTM_SYSKEYDOWN, 0x79},      // F10
        {{}, 0x3E, PLTM_KEYDOWN, 0x73},         // F4 alone
        {{0x1D, 0x38}, 0x1C, PLTM_KEYDOWN, 0x0D},  // Ctrl+Alt (AltGr) is no system key
    };
    for (const Case& c : cases) {
        for (uint8_t k : c.held) HLqueueKey(k, 1);
        HLqueueKey(c.key, 1);
        pump();
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen.back().message, c.message) << (int)c.key;
        EXPECT_EQ(g_seen.back().wParam, c.vk) << (int)c.key;
        if (!c.held.empty()) {
            EXPECT_NE(g_seen.back().lParam & (int64_t)1 << 29, 0);
        }
        HLqueueKey(c.key, 0);
        for (uint8_t k : c.held) HLqueueKey(k, 0);
        pump();
        keys();
        g_seen.clear();
    }
}

TEST_F(Seam, MouseButtonsAreBufferedAndPositionsArePageCoordinates) {
    HLqueueMouseMove(120, 340);
    HLqueueMouseButton(0, 1);  // a click inside one tick
    HLqueueMouseButton(0, 0);
    HLqueueMouseButton(1, 1);
    HLqueueMouseButton(1, 1);  // a repeated press is one press
    HLqueueMouseButton(7, 1);  // no such button
    pump();
    int x, y;
    PLTmousePos(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 340);
    EXPECT_EQ(PLTmouseButtons(), 2u);
    PLTmouseEvent ev[8];
    ASSERT_EQ(PLTmouseEvents(ev, 8), 3);
    EXPECT_TRUE(ev[0].kind == PLTMOUSE_BUTTON && ev[0].button == 0 && ev[0].down == 1);
    EXPECT_TRUE(ev[1].button == 0 && ev[1].down == 0);
    EXPECT_TRUE(ev[2].button == 1 && ev[2].down == 1);
}

TEST_F(Seam, WheelGivesEventsAndTheWheelMessage) {
    HLqueueMouseMove(10, 20);
    HLqueueWheel(-1);
    HLqueueWheel(2);
    HLqueueWheel(1, 1);
    pump();
    PLTmouseEvent ev[8];
    ASSERT_EQ(PLTmouseEvents(ev, 8), 3);
    EXPECT_TRUE(ev[0].kind == PLTMOUSE_WHEEL && ev[0].delta == -1);
    EXPECT_TRUE(ev[1].kind == PLTMOUSE_WHEEL && ev[1].delta == 2);
    EXPECT_TRUE(ev[2].kind == PLTMOUSE_HWHEEL && ev[2].delta == 1);
    ASSERT_EQ(g_seen.size(), 2u);  // the horizontal wheel sends no message
    EXPECT_EQ(g_seen[0].message, PLTM_MOUSEWHEEL);
    EXPECT_EQ((int16_t)(g_seen[0].wParam >> 16), -120);
    EXPECT_EQ((int16_t)(g_seen[1].wParam >> 16), 240);
    int x, y;
    PLTunpackPoint(g_seen[0].lParam, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST_F(Seam, LosingFocusReleasesWhatIsHeld) {
    HLqueueKey(0x2A, 1);
    HLqueueMouseButton(2, 1);
    pump();
    keys();
    PLTmouseEvent mev[4];
    PLTmouseEvents(mev, 4);
    g_seen.clear();
    HLqueueFocus(0);
    pump();
    std::vector<PLTkeyEvent> ev = keys();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_TRUE(ev[0].code == 0x2A && ev[0].down == 0);
    ASSERT_EQ(PLTmouseEvents(mev, 4), 1);
    EXPECT_EQ(mev[0].down, 0);
    EXPECT_EQ(PLTmouseButtons(), 0u);
    std::vector<uint32_t> m = messages();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2], PLTM_ACTIVATEAPP);
    EXPECT_EQ(m.back(), PLTM_ACTIVATE);
    EXPECT_EQ(g_seen.back().wParam, 0u);
}

// As on Windows, hiding the focused window deactivates it before the call returns and
// showing it again gives the focus back; the window system's own late report of the
// same change adds nothing. A focus the user took away is not taken back by a show.
TEST_F(Seam, HidingAndShowingTheFocusedWindowMovesTheFocusAtOnce) {
    PLTwindowShow(w, 0);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{PLTM_ACTIVATEAPP, PLTM_ACTIVATE}));
    EXPECT_EQ(g_seen[0].wParam, 0u);
    g_seen.clear();
    PLTfeedFocus(w, 0);
    pump();
    EXPECT_TRUE(g_seen.empty());
    PLTwindowShow(w, 1);
    ASSERT_EQ(messages(), (std::vector<uint32_t>{PLTM_ACTIVATEAPP, PLTM_ACTIVATE}));
    EXPECT_EQ(g_seen[0].wParam, 1u);
    g_seen.clear();
    HLqueueFocus(0);  // the user goes elsewhere
    pump();
    g_seen.clear();
    PLTwindowShow(w, 0);
    PLTwindowShow(w, 1);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Seam, EventBufferKeepsTheNewestWhenFull) {
    for (int i = 0; i < 150; i++) {
        HLqueueKey(0x10, 1);
        HLqueueKey(0x10, 0);
    }
    pump();
    std::vector<PLTkeyEvent> ev = keys();
    ASSERT_EQ(ev.size(), (size_t)kPLTinputBuffer);
    EXPECT_EQ(ev.back().down, 0);
}

TEST_F(Seam, JoysticksComeAndGo) {
    uint32_t gen = PLTjoyGeneration();
    PLTjoyState st;
    EXPECT_EQ(PLTjoyGet(1, &st), 0);
    HLqueueJoyAxis(1, 0, 0);  // not attached yet: ignored
    HLqueueJoyAttach(1, 1);
    HLqueueJoyAxis(1, 0, 0x1000);
    HLqueueJoyAxis(1, 5, 0x20000);  // clamped to the range
    HLqueueJoyButton(1, 31, 1);
    HLqueueJoyButton(1, 32, 1);     // no such button
    HLqueueJoyAxis(1, 6, 0);        // no such axis
    HLqueueJoyPov(1, 9000);
    HLqueueJoyAttach(7, 1);         // no such joystick
    pump();
    EXPECT_NE(PLTjoyGeneration(), gen);
    ASSERT_EQ(PLTjoyGet(1, &st), 1);
    EXPECT_EQ(st.axes[0], 0x1000);
    EXPECT_EQ(st.axes[1], 0x8000);
    EXPECT_EQ(st.axes[5], 0xFFFF);
    EXPECT_EQ(st.buttons, 0x80000000u);
    EXPECT_EQ(st.pov, 9000u);
    PLTjoyEvent ev[16];
    ASSERT_EQ(PLTjoyEvents(ev, 16), 4);
    EXPECT_TRUE(ev[0].joy == 1 && ev[0].kind == PLTJOY_AXIS && ev[0].index == 0 && ev[0].value == 0x1000);
    EXPECT_TRUE(ev[2].kind == PLTJOY_BUTTON && ev[2].index == 31 && ev[2].value == 0x80);
    EXPECT_TRUE(ev[3].kind == PLTJOY_POV && ev[3].value == 9000);
    EXPECT_EQ(PLTjoyGet(0, &st), 0);
    EXPECT_EQ(PLTjoyGet(-1, &st), 0);

    gen = PLTjoyGeneration();
    HLqueueJoyAttach(1, 0);
    pump();
    EXPECT_NE(PLTjoyGeneration(), gen);
    EXPECT_EQ(PLTjoyGet(1, &st), 0);
    EXPECT_EQ(st.buttons, 0u);
}

TEST_F(Seam, CompositionAndResultInCodePage932) {
    HLqueueComposition("かな", 1);
    pump();
    char buf[64];
    EXPECT_EQ(PLTtextComposition(buf, sizeof buf, nullptr, nullptr), 0);  // closed: nothing arrives
    EXPECT_TRUE(g_seen.empty());

    PLTtextInputOpen(1);
    EXPECT_TRUE(HLpointer().textInputOpen);
    HLqueueComposition("漢字かな", 3, 0, 2);  // caret after the third character, the first two converted
    pump();
    uint8_t attrs[64];
    int caret = -1;
    ASSERT_EQ(PLTtextComposition(buf, sizeof buf, attrs, &caret), 8);
    EXPECT_STREQ(buf, "\x8A\xBF\x8E\x9A\x82\xA9\x82\xC8");
    EXPECT_EQ(caret, 6);
    const uint8_t expect[8] = {1, 1, 1, 1, 2, 2, 2, 2};  // the text after the clause is converted
    EXPECT_EQ(std::memcmp(attrs, expect, 8), 0);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{PLTM_IME_STARTCOMPOSITION, PLTM_IME_COMPOSITION}));
    // A buffer too small for the whole string is cut between characters.
    EXPECT_EQ(PLTtextComposition(buf, 4, nullptr, &caret), 2);
    EXPECT_EQ(caret, 2);

    g_seen.clear();
    HLqueueResult("漢字かな");
    pump();
    EXPECT_EQ(PLTtextComposition(buf, sizeof buf, nullptr, nullptr), 0);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{PLTM_IME_COMPOSITION, PLTM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(g_seen[0].lParam, PLTGCS_RESULTSTR);
    EXPECT_EQ(PLTtextResult(buf, 5), 4);  // taken whole characters at a time
    EXPECT_STREQ(buf, "\x8A\xBF\x8E\x9A");
    EXPECT_EQ(PLTtextResult(buf, sizeof buf), 4);
    EXPECT_EQ(PLTtextResult(buf, sizeof buf), 0);

    PLTtextInputOpen(0);
    EXPECT_FALSE(HLpointer().textInputOpen);
}

TEST_F(Seam, AnimatedCursorStepsWithItsDelays) {
    std::vector<uint8_t> px(4 * 4 * 4, 0xFF);
    PLTcursorFrame frames[2] = {{px.data(), 4, 4, 1, 1}, {px.data(), 4, 4, 9, -3}};
    PLTcursorStep steps[3] = {{0, 100}, {1, 50}, {0, 0}};
    int c = PLTcursorCreate(frames, 2, steps, 3);
    ASSERT_GT(c, 0);
    HLsetTimeMs(1000);
    PLTcursorSet(c);
    EXPECT_EQ(PLTcursorCurrent(), c);
    EXPECT_EQ(HLpointer().cursor, c);
    EXPECT_EQ(HLpointer().frame, 0);
    struct Tick {
        uint32_t at;
        int frame;
    } ticks[] = {{1099, 0}, {1100, 1}, {1149, 1}, {1150, 0}, {1151, 0} /* the 0 delay lasts 1 ms */, {1251, 1},
                 {1000 + 151 * 1000 + 100, 1} /* a long pause does not spin */};
    for (const Tick& t : ticks) {
        PLTcursorAnimate(t.at);
        EXPECT_EQ(HLpointer().frame, t.frame) << t.at;
    }
    PLTcursorSet(PLTCURSOR_NONE);
    EXPECT_EQ(HLpointer().cursor, PLTCURSOR_NONE);
    PLTcursorSet(c + 5);  // no such cursor: nothing shown
    EXPECT_EQ(PLTcursorCurrent(), PLTCURSOR_NONE);
    PLTcursorSet(c);
    PLTcursorFree(c);
    EXPECT_EQ(PLTcursorCurrent(), PLTCURSOR_NONE);

    PLTcursorStep bad = {2, 10};
    EXPECT_EQ(PLTcursorCreate(frames, 2, &bad, 1), 0);
    PLTcursorFrame huge = {px.data(), 300, 4, 0, 0};
    EXPECT_EQ(PLTcursorCreate(&huge, 1, nullptr, 0), 0);
}

TEST_F(Seam, WarpMovesThePointerInPageCoordinates) {
    PLTwarpPointer(400, 300);
    int x, y;
    PLTmousePos(&x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(HLpointer().warps, 1);
}

TEST(SeamStart, DesktopSizeComesFromTheBackend) {
    HLsetDesktop(1280, 720, PLTrect{0, 0, 1280, 690});
    HarnessRun run;
    run.gameDir = KESTREL_BINARY_DIR "/games/idle";
    run.frames = 1;
    HARNrun(run);
    EXPECT_EQ(AppState.screenWidth, 1280);
    EXPECT_EQ(AppState.screenHeight, 720);
    ASSERT_TRUE(PLTinit(HLbackend()));
    PLTrect work = PLTworkArea();
    EXPECT_EQ(work.bottom, 690);
    PLTshutdown();
}

TEST(ScanCodes, MainKeysMapToDirectInputCodes) {
    // SDL scan codes are USB usage numbers.
    struct Case {
        int sdl;
        uint8_t key;
    } cases[] = {
        {4, 0x1E},   {29, 0x2C},  {30, 0x02},  {39, 0x0B},  {40, 0x1C},  {41, 0x01},  {42, 0x0E},  {43, 0x0F},
        {44, 0x39},  {58, 0x3B},  {61, 0x3E},  {67, 0x44},  {75, 0xC9},  {78, 0xD1},  {79, 0xCD},  {80, 0xCB},
        {81, 0xD0},  {82, 0xC8},  {88, 0x9C},  {89, 0x4F},  {98, 0x52},  {224, 0x1D}, {225, 0x2A}, {226, 0x38},
        {228, 0x9D}, {229, 0x36}, {230, 0xB8}, {135, 0x73}, {136, 0x70}, {137, 0x7D}, {138, 0x79}, {139, 0x7B},
        {0, 0},      {-1, 0},     {100000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SDLKtoKey(c.sdl), c.key) << c.sdl;
}

TEST(ScanCodes, VirtualKeysBothWays) {
    struct Case {
        uint8_t key, vk;
    } cases[] = {{0x1C, 0x0D}, {0x01, 0x1B}, {0x39, 0x20}, {0x1E, 'A'}, {0x0B, '0'}, {0x02, '1'},
                 {0xCB, 0x25}, {0xC8, 0x26}, {0xCD, 0x27}, {0xD0, 0x28}, {0x3E, 0x73}, {0x44, 0x79}};
    for (const Case& c : cases) {
        EXPECT_EQ(PLTkeyToVirtual(c.key), c.vk) << (int)c.key;
        EXPECT_EQ(PLTvirtualToKey(c.vk), c.key) << (int)c.vk;
    }
    const uint8_t sides[6] = {0x2A, 0x36, 0x1D, 0x9D, 0x38, 0xB8};
    for (int i = 0; i < 6; i++) EXPECT_EQ(PLTvirtualToKey((uint8_t)(0xA0 + i)), sides[i]);
    EXPECT_EQ(PLTvirtualToKey(0x10), 0x2A);  // Shift, Ctrl and Alt: the left key
    EXPECT_EQ(PLTvirtualToKey(0x11), 0x1D);
    EXPECT_EQ(PLTvirtualToKey(0x12), 0x38);
    EXPECT_EQ(PLTkeyToVirtual(0x9C), 0x0D);  // numpad Enter is Return
}

}  // namespace

namespace {

// The close box asks the popup command menus; it does not close the window itself.
TEST(SeamStart, CloseBoxDoesNotEndTheRun) {
    HarnessRun run;
    run.gameDir = KESTREL_BINARY_DIR "/games/idle";  // a start script that just waits
    run.frames = 8;
    run.afterFrame = [](uint32_t frame) {
        if (frame == 3) HLqueueCloseBox();
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(APPframesRun, 8u);
}

}  // namespace
