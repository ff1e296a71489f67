// The input devices and the per-tick input state, driven by scripted headless events.
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "app/entry.h"
#include "platform/feed.h"
#include "platform/headless/headless.h"
#include "script/modeflags.h"
#include "script/vars.h"
#include "text/msgcmd.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// These codes are what HLqueueKey takes and also the index into downCodes, curCodes and upCodes.
// Mouse buttons, the wheel and joysticks use indexes above 0x100 in the same arrays.
constexpr uint8_t kReturn = 0x1C, kSpace = 0x39, kEsc = 0x01, kDown = 0xD0, kRight = 0xCD, kE = 0x12, kD = 0x20,
                  kLShift = 0x2A, kLCtrl = 0x1D;
constexpr uint32_t bit(int n) { return 1u << n; }

// A test starts with an open display, all three device switches on and the pointer in the middle
// of the page. Queued events take effect in the next tick(); after it cur() and codes() hold the
// result.
struct Input : ::testing::Test {
    virtual const PLTbackend* backend() { return nullptr; }
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay(backend()));
        SYSinitEnv();
        INPdeviceSwitch[0] = INPdeviceSwitch[1] = INPdeviceSwitch[2] = 1;
        INPinit(AppState.mainWindow);
        // The pointer has to be inside the game area before a test presses anything, as a pointer
        // outside it clears the triggers. The tick uses up this move.
        HLqueueMouseMove(400, 300);
        tick();
    }
    static void pump() {
        PLTmsg m;
        while (PLTpeekMessage(nullptr) && PLTgetMessage(&m)) PLTdispatch(&m);
    }
    // The order matters: messages are delivered, then the clock moves, then INPtick evaluates what
    // arrived. One tick is 15 ms, the unit behind the tick counts below.
    static void tick() {
        pump();
        HLadvanceMs(15);
        INPtick();
    }
    static const InputMasks& cur() { return InputState.cur; }
    static const InputCodeStateRec& codes() { return InputCodeState; }
};

// Both edges must survive although the key is up again when the tick is evaluated; the current
// state alone would show nothing. Button 1 of the mouse has code 0x110 + 1.
TEST_F(Input, PressAndReleaseInsideOneTickGiveDownAndUp) {
    HLqueueKey(kReturn, 1);
    HLqueueKey(kReturn, 0);
    HLqueueMouseButton(1, 1);
    HLqueueMouseButton(1, 0);
    tick();
    EXPECT_TRUE(codes().downCodes[kReturn] && codes().upCodes[kReturn]);
    EXPECT_FALSE(codes().curCodes[kReturn]);
    EXPECT_TRUE(codes().downCodes[0x111] && codes().upCodes[0x111]);
    EXPECT_FALSE(codes().curCodes[0x111]);
    const uint32_t returnRows = bit(4) | bit(8) | bit(27);
    EXPECT_EQ(cur().pressed & returnRows, returnRows);
    EXPECT_EQ(cur().released & returnRows, returnRows);
    EXPECT_EQ(cur().held & returnRows, returnRows);  // held includes what went down
    EXPECT_TRUE(InputState.mousePressed & bit(1));
    EXPECT_TRUE(InputState.mouseReleased & bit(1));
    tick();
    EXPECT_EQ(cur().pressed | cur().released | cur().held, 0u);
}

TEST_F(Input, OneWheelNotchLastsOneTick) {
    for (int notches : {-1, 1}) {
        // A notch of -1 is trigger 31 and code 0x107, a notch of 1 is trigger 30 and code 0x106.
        // Masking with both bits below also catches the wrong direction firing.
        const int button = notches < 0 ? 31 : 30;
        HLqueueWheel(notches);
        tick();
        EXPECT_TRUE(codes().curCodes[notches < 0 ? 0x107 : 0x106]);
        EXPECT_EQ(cur().pressed & (bit(30) | bit(31)), bit(button)) << notches;
        EXPECT_EQ(cur().held & (bit(30) | bit(31)), bit(button));
        EXPECT_EQ(INPwheelAccumulator, 0);  // collected from the window message, cleared by the poll
        tick();
        EXPECT_EQ(cur().held & (bit(30) | bit(31)), 0u) << notches;
    }
}

TEST_F(Input, RepeatTimings) {
    HLqueueKey(kReturn, 1);
    std::vector<int> fast, slow;
    // The key is not released, so 200 ticks, 3000 ms, are one long hold. That is room for four
    // slow beats even at the latest: ticks 0, 87, 109 and 131.
    for (int t = 0; t < 200; t++) {
        tick();
        if (cur().fastRepeat & bit(4)) fast.push_back(t);
        if (cur().slowRepeat & bit(4)) slow.push_back(t);
        if (t == 0) {
            const uint32_t rows = bit(4) | bit(8);
            EXPECT_EQ(cur().pressed & rows, rows);
            EXPECT_EQ(cur().held & rows, rows);
            EXPECT_EQ(cur().fastRepeat & rows, rows);
            EXPECT_EQ(cur().slowRepeat & rows, rows);
        }
    }
    ASSERT_GE(fast.size(), 4u);
    EXPECT_EQ(fast[0], 0);
    // The first repeat falls on the first interval beat after the delay. The phase of that beat is
    // left open, so 44 to 49 is six ticks wide, one fast interval. At 15 ms a tick this is 660 to
    // 735 ms, then 90 ms between repeats. The slow range of 66 to 87 is likewise one interval of
    // 22 ticks.
    EXPECT_GE(fast[1], 44);
    EXPECT_LE(fast[1], 49);
    for (size_t i = 2; i < fast.size(); i++) EXPECT_EQ(fast[i] - fast[i - 1], 6);
    ASSERT_GE(slow.size(), 4u);
    EXPECT_EQ(slow[0], 0);
    EXPECT_GE(slow[1], 66);
    EXPECT_LE(slow[1], 87);
    for (size_t i = 2; i < slow.size(); i++) EXPECT_EQ(slow[i] - slow[i - 1], 22);
    // A change restarts the delay but not the interval phase.
    HLqueueKey(kRight, 1);
    tick();
    EXPECT_EQ(cur().fastRepeat & (bit(1) | bit(4)), bit(1) | bit(4));
    int next = -1;
    // The tick of the change counts as 0, so t starts at 1 and next is comparable with fast[1]
    // above.
    for (int t = 1; t < 60 && next < 0; t++) {
        tick();
        if (cur().fastRepeat) next = t;
    }
    EXPECT_GE(next, 44);
    EXPECT_LE(next, 49);
}

TEST_F(Input, ConflictFiltersRunInOrder) {
    struct Case {
        const char* what;
        std::vector<uint8_t> keys;
        uint8_t mouseButton;  // 0xFF none
        uint32_t gone, kept;  // in the current set; all stay in the unfiltered set
    } cases[] = {
        {"middle button and Down: 14 and 15 go", {kDown}, 2, bit(15), bit(3)},
        {"Space and Escape: 5 goes", {kSpace, kEsc}, 0xFF, bit(5), bit(4)},
        // Escape (5) removes 15 first, so the second filter no longer sees 15 and 5 stays.
        {"middle button and Escape: 15 goes, 5 stays", {kEsc}, 2, bit(15), bit(5)},
    };
    // The keys of a case go down in a single tick so that the filters see them together. Finding
    // the lost trigger in the unfiltered set shows that filtering removed it and that the key was
    // not simply missed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint8_t k : c.keys) HLqueueKey(k, 1);
        if (c.mouseButton != 0xFF) HLqueueMouseButton(c.mouseButton, 1);
        tick();
        EXPECT_EQ(cur().held & c.gone, 0u);
        EXPECT_EQ(cur().pressed & c.gone, 0u);
        EXPECT_EQ(cur().held & c.kept, c.kept);
        EXPECT_EQ(InputState.unfiltered.held & c.gone, c.gone);
        for (uint8_t k : c.keys) HLqueueKey(k, 0);
        if (c.mouseButton != 0xFF) HLqueueMouseButton(c.mouseButton, 0);
        tick();
    }
}

TEST_F(Input, PointerOutsideTheGameAreaClearsEveryTrigger) {
    HLqueueKey(kReturn, 1);
    tick();
    // Stops the test if Return did not register, since the zeros expected below would then prove
    // nothing.
    ASSERT_NE(cur().held, 0u);
    PLTfeedMouseMove(900, 50);  // as a backend would report it
    HLqueueKey(kSpace, 1);
    tick();
    EXPECT_EQ(InputState.cursorX, 900);
    EXPECT_EQ(cur().held | cur().pressed | cur().fastRepeat | cur().slowRepeat, 0u);
    // Unlike the conflict filters, a pointer outside the area empties the unfiltered set as well.
    EXPECT_EQ(InputState.unfiltered.held | InputState.unfiltered.pressed, 0u);
    EXPECT_EQ(InputState.prev.held & bit(4), bit(4));  // the previous set is kept
    PLTfeedMouseMove(10, 10);
    tick();
    // Return was held throughout, so its trigger comes back without a new key event.
    EXPECT_EQ(cur().held & bit(4), bit(4));
}

// A backend that reads the window system's pointer, which the last motion event does
// not always show: a pointer that left the window sends none with its new place.
struct SystemPointer : Input {
    // Static because pointerPos is a plain function pointer that gets no object, so read has no
    // fixture to take the values from.
    static inline int x, y;
    static int read(int* px, int* py) {
        *px = x;
        *py = y;
        return 1;
    }
    PLTbackend fake{};
    const PLTbackend* backend() override {
        // Copies the headless backend and replaces one entry. The copy is a member, so the pointer
        // handed to HARNopenDisplay stays valid as long as the fixture.
        fake = *HLbackend();
        fake.pointerPos = read;
        x = 400;
        y = 300;
        return &fake;
    }
};

TEST_F(SystemPointer, OutsideTheWindowOrInABarThePointerIsOutsideTheGameArea) {
    struct Case {
        int32_t fullscreen;
        int x, y;
        bool inside;
    } cases[] = {
        {0, 900, 300, false},  // right of the window
        {0, -1, 10, false},
        {0, 799, 599, true},
        {1, 400, -14, false},  // in the bar above the scaled page
        {1, 400, 611, false},  // in the bar below
        {1, 500, 300, true},
    };
    for (const Case& c : cases) {
        AppState.fullscreen = c.fullscreen;
        x = c.x;
        y = c.y;
        // The last event left the pointer on the page's edge.
        HLqueueMouseMove(799, 300);
        HLqueueKey(kReturn, 1);
        HLqueueMouseButton(0, 1);
        tick();
        EXPECT_EQ(InputState.cursorX, c.x) << c.x << "," << c.y;
        EXPECT_EQ(InputState.cursorY, c.y) << c.x << "," << c.y;
        EXPECT_EQ((cur().pressed & bit(4)) != 0, c.inside) << c.x << "," << c.y;
        EXPECT_EQ((InputState.mousePressed & 1) != 0, c.inside) << c.x << "," << c.y;
        HLqueueKey(kReturn, 0);
        HLqueueMouseButton(0, 0);
        tick();
    }
}

TEST_F(Input, KeyboardPointerStepsAndStaysInTheGameArea) {
    InputState.keyMouseMode = 1;
    struct Case {
        uint8_t modifier;  // 0 none
        int step;
    } cases[] = {{0, 12}, {kLShift, 4}, {kLCtrl, 36}};
    for (const Case& c : cases) {
        // Each case steps from 400 again: Right gives 412, then 404 with the shift key and 436
        // with the control key.
        HLqueueMouseMove(400, 300);
        tick();
        if (c.modifier) HLqueueKey(c.modifier, 1);
        HLqueueKey(kRight, 1);
        tick();
        EXPECT_EQ(InputState.cursorX, 400 + c.step) << c.step;
        EXPECT_EQ(HLpointer().warpX, 400 + c.step);
        HLqueueKey(kRight, 0);
        if (c.modifier) HLqueueKey(c.modifier, 0);
        tick();
    }
    // Held at the right edge it stops at 799: the pointer never leaves the area, so the
    // triggers of the key are kept.
    HLqueueMouseMove(795, 300);
    tick();
    HLqueueKey(kRight, 1);
    for (int t = 0; t < 60; t++) {
        tick();
        EXPECT_LE(InputState.cursorX, 799);
        EXPECT_EQ(cur().held & bit(1), bit(1));
    }
    EXPECT_EQ(InputState.cursorX, 799);
}

TEST_F(Input, JoystickAxesButtonsAndHotPlug) {
    HLqueueJoyAttach(0, 1);
    // Noticed within a second of ticks.
    int ticks = 0;
    // The limit of 100 ticks, 1500 ms, ends the loop if the joystick is not noticed, so the test
    // fails instead of hanging.
    while (!InputDevices.joystick[0] && ticks < 100) {
        tick();
        ticks++;
    }
    EXPECT_TRUE(InputDevices.joystick[0]);
    EXPECT_LE(ticks * 15, 1000 + 15);
    // Thresholds at the quarter points of 0..0xFFFF.
    struct Case {
        int axis;
        int32_t value;
        uint32_t held;
    } cases[] = {
        {0, 0x3FFF, 0}, {0, 0x3FFE, bit(0)}, {0, 0xBFFD, 0}, {0, 0xBFFE, bit(1)},
        {1, 0, bit(2)}, {1, 0xFFFF, bit(3)}, {2, 0, bit(30)}, {5, 0xFFFF, bit(31)},
    };
    for (const Case& c : cases) {
        HLqueueJoyAxis(0, c.axis, c.value);
        tick();
        // The mask keeps triggers 0 to 3, 30 and 31, the ones the axes drive here. Exact equality
        // fixes the thresholds: 0x3FFF is still centred and 0x3FFE gives bit 0, while 0xBFFD is
        // centred and 0xBFFE gives bit 1.
        EXPECT_EQ(cur().held & 0xC000000Fu, c.held) << c.axis << " " << c.value;
        EXPECT_EQ(cur().pressed & 0xC000000Fu, c.held);
        // 0x8000 lies between the thresholds, so the axis comes to rest and the next case starts
        // with a fresh press.
        HLqueueJoyAxis(0, c.axis, 0x8000);
        tick();
        EXPECT_EQ(cur().released & 0xC000000Fu, c.held);
    }
    HLqueueJoyButton(0, 0, 1);
    HLqueueJoyButton(0, 0, 0);  // a tap
    tick();
    EXPECT_TRUE(codes().downCodes[0x130] && codes().upCodes[0x130]);
    EXPECT_EQ(cur().pressed & bit(4), bit(4));
    // The second joystick's block.
    HLqueueJoyAttach(1, 1);
    HLadvanceMs(1000);
    tick();
    HLqueueJoyButton(1, 3, 1);
    tick();
    // The codes of the two sticks lie 0x20 apart: button 0 is 0x130 on the first and 0x150 on the
    // second, so button 3 of the second is 0x153.
    EXPECT_TRUE(codes().curCodes[0x140 + 0x13]);
    // Unplugged: its codes go within a second.
    HLqueueJoyAttach(0, 0);
    HLadvanceMs(1000);
    tick();
    EXPECT_FALSE(InputDevices.joystick[0]);
}

TEST_F(Input, FullscreenClipRectangleHoldsThePointer) {
    AppState.fullscreen = 1;
    // The rectangle is x, y, width and height with the far edges excluded: (50, 500) goes to x =
    // 100 and to y = 100 + 100 - 1 = 199.
    const int32_t clip[4] = {100, 100, 200, 100};
    INPsetClipRect(clip, 1);
    HLqueueMouseMove(50, 500);
    tick();
    EXPECT_EQ(InputState.cursorX, 100);
    EXPECT_EQ(InputState.cursorY, 199);
    AppState.fullscreen = 0;  // windowed: no clip
    // No move is queued here. The clip changed the reported position and not the pointer's own, so
    // 50 shows again once the clip is off.
    tick();
    EXPECT_EQ(InputState.cursorX, 50);
    EXPECT_EQ(MouseState.screenX, 50 + HLwindow().x);
}

TEST_F(Input, ClipRectangleAtTheIntegerLimitsStaysDefined) {
    AppState.fullscreen = 1;
    // Position plus size exceeds INT32_MAX, so a far edge added up in 32 bits would overflow. The
    // test asks just for a place outside the page.
    const int32_t clip[4] = {0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0};
    INPsetClipRect(clip, 1);
    HLqueueMouseMove(50, 50);
    tick();
    EXPECT_TRUE(InputState.cursorX < 0 || InputState.cursorX >= 800);
    EXPECT_TRUE(InputState.cursorY < 0 || InputState.cursorY >= 600);
    // The keyboard pointer steps from the lowest position into the page.
    const int32_t low[4] = {INT32_MIN, 0, 10, 600};
    INPsetClipRect(low, 1);
    InputState.keyMouseMode = 1;
    constexpr uint8_t kLeft = 0xCB;
    HLqueueKey(kLeft, 1);
    tick();
    EXPECT_EQ(InputState.cursorX, 0);
}

TEST_F(Input, WithoutTheDeviceLayerKeysAndWheelStillCount) {
    // SetUp has already initialised the devices, so they are released before INPinit runs again
    // with the switches off. Keys and wheel then have to come from the window messages.
    INPreleaseAll();
    INPdeviceSwitch[0] = INPdeviceSwitch[1] = INPdeviceSwitch[2] = 0;
    INPinit(AppState.mainWindow);
    EXPECT_FALSE(InputDevices.keyboard);
    HLqueueKey(kReturn, 1);
    HLqueueWheel(-1);
    tick();
    EXPECT_TRUE(codes().downCodes[kReturn] && codes().curCodes[kReturn]);
    EXPECT_EQ(cur().pressed & (bit(4) | bit(31)), bit(4) | bit(31));
    HLqueueKey(kReturn, 0);
    tick();
    EXPECT_TRUE(codes().upCodes[kReturn]);
    EXPECT_FALSE(codes().curCodes[0x107]);
}

TEST_F(Input, InactiveWindowReadsNothingUntilActivatedAgain) {
    HLqueueFocus(0);
    tick();
    EXPECT_EQ(InputDevices.keyboardAcquired, 0);
    PLTfeedKey(0, kReturn, 1, 0);  // reaches the input area while away
    tick();
    EXPECT_EQ(cur().held, 0u);
    HLqueueFocus(1);
    tick();
    // The key went down while the window was inactive and sends no second event, so its held state
    // has to be picked up on activation.
    EXPECT_EQ(cur().held & bit(4), bit(4));
}

// The skip and auto keys: the skip key is button 15 (E), the auto key button 13 (D);
// each starts its mode on release. Press in one tick, release in the next.
TEST_F(Input, SkipAndAutoKeys) {
    struct Case {
        const char* what;
        // The refused cases each change one thing against the first: 0x02000000 lacks bit
        // 0x01000000, 0x13000000 adds bit 0x10000000, and the last keeps the flags but hides the
        // windows.
        uint32_t before;
        uint8_t key;
        uint32_t hidden;
        uint32_t expectSet, expectClear;
    } cases[] = {
        {"skip key starts skip", 0x03000000, kE, 0, MF_SKIPREQ | MF_SKIP, MF_AUTOREQ},
        {"skip key during auto: from auto to skip", 0x03020210, kE, 0, MF_SKIPREQ | MF_SKIP, MF_AUTOREQ | MF_AUTO},
        {"auto key starts auto", 0x03000000, kD, 0, MF_AUTOREQ | MF_AUTO, MF_SKIPREQ},
        {"auto key during skip only ends skip", 0x03010100, kD, 0, 0, MF_SKIPREQ | MF_SKIP | MF_AUTOREQ},
        {"skip key not allowed", 0x02000000, kE, 0, 0, MF_SKIPREQ},
        {"skip key blocked", 0x13000000, kE, 0, 0, MF_SKIPREQ},
        {"keys unusable while the windows are hidden", 0x03000000, kE, 1, 0, MF_SKIPREQ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VmModeFlags = c.before;
        HiddenState = c.hidden;
        HLqueueKey(c.key, 1);
        tick();
        HLqueueKey(c.key, 0);
        tick();
        EXPECT_EQ(VmModeFlags & c.expectSet, c.expectSet) << std::hex << VmModeFlags;
        EXPECT_EQ(VmModeFlags & c.expectClear, 0u) << std::hex << VmModeFlags;
        // Nothing held any more: the key latch has let go.
        EXPECT_EQ(VmModeFlags & MF_RUNNING, 0u);
        HiddenState = 0;
    }
}

TEST_F(Input, StopGroupsRequestAStopOnlyWithTheLatchClear) {
    struct Case {
        const char* what;
        uint32_t before;
        // The latched case differs from the first in bit 0x10 alone and the last one in var150
        // alone, so each shows one condition that holds back the stop.
        int32_t var150;
        uint32_t expectStop;
    } cases[] = {
        {"skip running, Return held: stop requested", 0x03010100, 0, MF_SKIPSTOP},
        {"auto running, Return held: stop requested", 0x03020200, 0, MF_AUTOSTOP},
        {"latched: no stop", 0x03010110, 0, 0},
        {"variable 150 set: no stop", 0x03010100, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VmModeFlags = c.before;
        GlobalVars[150] = c.var150;
        HLqueueKey(kReturn, 1);
        tick();
        EXPECT_EQ(VmModeFlags & (MF_SKIPSTOP | MF_AUTOSTOP), c.expectStop) << std::hex << VmModeFlags;
        HLqueueKey(kReturn, 0);
        tick();
    }
}

}  // namespace
