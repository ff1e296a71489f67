// The configurable menus: the records MenuCtrl fills, and the tick that hit-tests,
// fires triggers, animates frames, moves the pointer and generates input.
#include "input/buttons.h"
#include "input/devices.h"
#include "cmdcall.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "text/menuctrl.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

class Menus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HARNopenDisplay()); }
    static uint32_t menu(std::initializer_list<CmdArg> args) { return CALLcmd("MenuCtrl", args); }
    static int32_t* item(int32_t m, int32_t i) { return MenuDef[m].items[i].w; }
    // A 40x20 cell at (x, y) showing a surface of solid colour.
    static CellRec* solidCell(int32_t cell, int32_t surface, int32_t x, int32_t y, uint32_t colour = 0xFF102030) {
        EXPECT_TRUE(DXGLcreateSurf((uint32_t)surface, 40, 20, 0));
        DXGLfillRect(surface, nullptr, colour);
        CellRec* c = CELLallocContext(cell);
        c->srcSurface = surface;
        c->srcW = 40;
        c->srcH = 20;
        c->posX = x;
        c->posY = y;
        c->shown = 1;
        return c;
    }
    static void mouseAt(int32_t x, int32_t y) {
        MouseState.x = InputState.cursorX = x;
        MouseState.y = InputState.cursorY = y;
    }
    // Menu m, responsive and displayed, with item i of kind 2 on cell.
    static void button(int32_t m, int32_t i, int32_t cell, uint32_t flags = 2) {
        menu({-1, m, 0x0000, 0, 0x1000003, 0});
        menu({-1, m, 0x1000, i, 2, (int32_t)flags, cell, 0, 0, 0, 0});
    }
    // Items 0..n-1 of menu 0 in a row, 40x20 cells 100 apart from (x0, 50), in group 0
    // and keyed by their first order key a (1, 2, ...).
    static void navRow(int32_t n, int32_t x0) {
        for (int32_t i = 0; i < n; i++) {
            solidCell(10 + i, 100 + i, x0 + 100 * i, 50);
            button(0, i, 10 + i, 0x1000002);
            item(0, i)[MI_NAV + 1] = i + 1;
        }
    }
};

TEST_F(Menus, CommandGuardsMenusItemsAndWordIndexes) {
    GlobalVars[50] = 7;
    EXPECT_EQ(menu({50, 70, 0x0000, 1, 2, 3, 4, 5, 6, 7}), 0u);
    EXPECT_EQ(GlobalVars[50], 0);
    for (const MenuRec& m : MenuDef) EXPECT_EQ(m.h[MH_FLAGS], 0);
    menu({50, 70, 0x4444});  // an unknown op gives the menu number back
    EXPECT_EQ(GlobalVars[50], 70);

    menu({-1, 1, 0x0000, 9, 0x20, 5, 1, 2, 3, 4});
    EXPECT_EQ(MenuDef[1].h[MH_NUMBER], 1);
    EXPECT_EQ(MenuDef[1].h[MH_FREE], 9);
    EXPECT_EQ(MenuDef[1].h[MH_FLAGS], 0x21);
    EXPECT_EQ(MenuDef[1].h[80], 4);
    menu({-1, 1, 0x1000, 3, 2, 0x40, 12, 1, 2, 3, 4});
    EXPECT_EQ(item(1, 3)[MI_FLAGS], 0x41);  // always active
    item(1, 3)[MI_EVENTS] = 0x1234;
    menu({50, 1, 0x1010, 3, 84, 0, 5});  // RegOp 5 only reads
    EXPECT_EQ(GlobalVars[50], 0x1234);
    EXPECT_EQ(item(1, 3)[MI_EVENTS], 0x1234);
    menu({50, 1, 0x1010, 3, 80, 10, 16});  // value 1 += 10
    EXPECT_EQ(GlobalVars[50], 11);

    // Word indexes outside the record, and items outside 0-63, change nothing.
    menu({50, 1, 0x0010, 285, 1, 1});
    EXPECT_EQ(GlobalVars[50], 0);
    menu({50, 1, 0x1010, 64, 80, 1, 1});
    EXPECT_EQ(GlobalVars[50], 0);
    menu({-1, 1, 0x1011, 3, 497, 3, 1, 2, 3});  // would end past word 498
    EXPECT_EQ(item(1, 3)[497], 0);
    menu({-1, 1, 0x1011, 3, 496, 3, 1, 2, 3});
    EXPECT_EQ(item(1, 3)[498], 3);
}

TEST_F(Menus, OmittedValuesComeFromTheArgumentArea) {
    menu({-1, 2, 0x1000, 5, 2, 0, 30, 1, 2, 3, 4});
    menu({-1, 2, 0x1000, 6});  // kind, flags, cell and values as the call before left them
    EXPECT_EQ(item(2, 6)[MI_KIND], 2);
    EXPECT_EQ(item(2, 6)[MI_CELL], 30);
    EXPECT_EQ(item(2, 6)[MI_VALUES + 3], 4);
}

TEST_F(Menus, TextsAreCutAtACharacterBoundaryToTheirFields) {
    // 30 bytes, then a double-byte character that would end at byte 32.
    const std::string name = std::string(30, 'a') + SJISfromUtf8("漢字");
    menu({-1, 4, 0x0001, name.c_str()});
    const char* stored = (const char*)&MenuDef[4].h[MH_NAME];
    EXPECT_EQ(std::string(stored, strnlen(stored, 32)), std::string(30, 'a'));
    EXPECT_EQ(MenuDef[4].h[MH_TEXT], 0);  // the next field is untouched
    const std::string label(100, 'L');
    menu({-1, 4, 0x0003, 2, label.c_str()});
    const char* l = (const char*)&MenuDef[4].h[MH_TASKLABEL + 32];
    EXPECT_EQ(strnlen(l, 64), 63u);
    EXPECT_EQ(MenuDef[4].h[MH_TASKLABEL + 48], 0);
    menu({-1, 4, 0x0003, 8, "x"});  // task 8 does not exist: nothing is written past the header
    EXPECT_EQ(item(4, 0)[0], 0);
}

TEST_F(Menus, WaitsRepeatUntilTheirTestHolds) {
    menu({-1, 3, 0x0000, 0, 0, 0});
    MenuDef[3].h[MH_FLAGS] = 0;
    GlobalVars[60] = 9;
    EXPECT_EQ(menu({60, 3, 0x0012, 75, 1, 3, 0xF1}), (uint32_t)(VS_REPEAT | VS_YIELD));
    EXPECT_EQ(GlobalVars[60], 0);
    MenuDef[3].h[MH_FLAGS] = 1;
    EXPECT_EQ(menu({60, 3, 0x0012, 75, 1, 3, 0xF1}), 0u);
    EXPECT_EQ(GlobalVars[60], 1);

    // State test: responsive (a = 1) and active, not held (b = 1).
    EXPECT_NE(menu({60, 3, 0x0013, 1, 1}), 0u);
    MenuDef[3].h[MH_FLAGS] = 3;
    EXPECT_EQ(menu({60, 3, 0x0013, 1, 1}), 0u);
    MenuDef[3].h[MH_STATUS] = 0x400000;
    EXPECT_NE(menu({60, 3, 0x0013, 1, 1}), 0u);
    EXPECT_EQ(menu({60, 3, 0x0013, 1, 0}), 0u);

    // A menu outside 0-63 gives 0 at once rather than waiting for ever.
    EXPECT_EQ(menu({60, 70, 0x0012, 75, 1, 3, 0xF1}), 0u);
    EXPECT_EQ(GlobalVars[60], 0);

    // The release wait ends with the release and gives 1.
    InputState.cur.released = 0;
    EXPECT_NE(menu({60, 0, 0x203F}), 0u);
    InputState.cur.released = 0x10;
    EXPECT_EQ(menu({60, 0, 0x203F}), 0u);
    EXPECT_EQ(GlobalVars[60], 1);
}

TEST_F(Menus, FreezeCountsRiseAndFall) {
    menu({-1, 0, 0x0000, 0, 0, 0});
    menu({-1, 5, 0x0000, 0, 0, 0});
    for (int k = 0; k < 17; k++) menu({-1, 0, 0x0018, 1, 75, 0, 0xF1});
    EXPECT_EQ((MenuDef[0].h[MH_FLAGS] >> 8) & 15, 15);  // at most 15
    EXPECT_EQ(MenuDef[1].h[MH_FLAGS], 0);               // inactive menus keep theirs
    menu({-1, 0, 0x0018, 0, 75, 0x7FFFFFFF, 0});
    EXPECT_EQ((MenuDef[5].h[MH_FLAGS] >> 8) & 15, 14);
    menu({-1, 0, 0x0018, -1, 75, 0x7FFFFFFF, 0});
    EXPECT_EQ(MenuDef[5].h[MH_FLAGS], 1);
}

TEST_F(Menus, GeneratedButtonSequence) {
    // g = -1, value 0x10, 2 steps, d0 = 5, d1 = 3: pressed in tick 5, held 5-7, released 8.
    menu({-1, 0, 0x2000, 0, 1});
    menu({-1, 0, 0x2020, 0x1F, -1, 0x10, 2, 5, 3, 0, 0, 0, 0});
    std::string pressed, held, released;
    for (int tick = 1; tick <= 10; tick++) {
        MENUtick();
        pressed += (MenuSnapshot.masks[MV_PRESSED] & 0x10) ? '1' : '.';
        held += (MenuSnapshot.masks[MV_HELD] & 0x10) ? '1' : '.';
        released += (MenuSnapshot.masks[MV_RELEASED] & 0x10) ? '1' : '.';
    }
    EXPECT_EQ(pressed, "....1.....");
    EXPECT_EQ(held, "....111...");
    EXPECT_EQ(released, ".......1..");
    EXPECT_NE(menu({60, 0, 0x2022}), (uint32_t)(VS_REPEAT | VS_YIELD));  // idle again
    EXPECT_EQ(GlobalVars[60], 1);
}

TEST_F(Menus, GeneratorsWithNoStepsFinishAtOnce) {
    menu({-1, 0, 0x2000, 0, 1});
    menu({-1, 0, 0x2020, 0x1, 0, 0x4, 0, 0, 0, 0, 0, 0, 0});
    MENUtick();
    EXPECT_EQ(MenuGenEnable, 0x10001u);
    EXPECT_EQ(MenuSnapshot.masks[MV_PRESSED], 0u);
}

TEST_F(Menus, PointerAnimationsMoveTheBlockedPointer) {
    struct Case {
        int32_t mode, duration;
        int32_t x1, y1;  // after the first tick
        int32_t ticksToEnd;
        int32_t endX, endY;
    } cases[] = {
        {1, 10, 10, 5, 11, 100, 50},  // at the target after the tenth, finished at the start of the next
        {16, 0, 100, 50, 1, 100, 50},   // speed 0 finishes at once
        {16, 50, 45, 22, 3, 100, 50},   // 50 pixels a tick along a distance of 111
        {3, 10, 0, 0, 1, 0, 0},         // an unknown mode leaves the pointer where it is, and ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MENUctrlReset();
        mouseAt(0, 0);
        menu({-1, 0, 0x2000, 1, 0});
        menu({-1, 0, 0x2010, c.mode, 100, 50, c.duration});
        MENUtick();
        EXPECT_EQ(InputState.cursorX, c.x1);
        EXPECT_EQ(InputState.cursorY, c.y1);
        EXPECT_NE(InputState.keyMouseMode & (int32_t)0x80000000u, 0);
        int ticks = 1;
        while (!MENUpointerIdle() && ticks < 100) {
            MENUtick();
            ticks++;
        }
        EXPECT_EQ(ticks, c.ticksToEnd);
        EXPECT_EQ(InputState.cursorX, c.endX);
        EXPECT_EQ(InputState.cursorY, c.endY);
        EXPECT_EQ(MenuPointerAnim.mode >> 16, MenuPointerAnim.mode & 0xFFFF);
    }
}

TEST_F(Menus, TriggerFiresOnPressAndOnReleaseOverTheHoveredItem) {
    solidCell(10, 100, 50, 50);
    button(0, 0, 10);
    item(0, 0)[MI_TRIGGERS + 4 * 4] = 0x11010001;  // pressed or released, hovered, OK
    mouseAt(60, 60);
    InputState.cur.pressed = 0x10;
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_PIXEL], 0x102030);
    EXPECT_EQ(item(0, 0)[MI_EVENTS] & 0x10000001, 0x10000001);
    InputState.cur.pressed = 0;
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_EVENTS] & 1, 0);  // cleared every tick
    InputState.cur.released = 0x10;
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_EVENTS] & 1, 1);
    // Off the item: not hovered, so nothing fires.
    mouseAt(5, 5);
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_EVENTS] & 0x10000001, 0);
}

TEST_F(Menus, HitValuesAndStepActions) {
    solidCell(10, 100, 50, 50);
    button(0, 0, 10, 2 | 0x100 | 0x400);  // store blue and red
    menu({-1, 0, 0x1000, 0, 2, 2 | 0x100 | 0x400, 10, 5, 0, 0, 0});
    item(0, 0)[MI_TRIGGERS + 4 * 0] = 0x01000013;  // left pressed: value 1 - 1 down to the limit
    item(0, 0)[MI_TRIGGERS + 4 * 0 + 1] = 4;
    item(0, 0)[MI_TRIGGERS + 4 * 1] = 0x0100F3F1;  // right: variable 70 - 1 above 0, then := 9
    item(0, 0)[MI_TRIGGERS + 4 * 1 + 1] = 70;
    item(0, 0)[MI_TRIGGERS + 4 * 1 + 2] = 0;
    item(0, 0)[MI_TRIGGERS + 4 * 1 + 3] = 71;  // the second action's words follow the first's two
    item(0, 0)[MI_TRIGGERS + 4 * 2] = 9;       // trigger 2's word: it has no input mask
    GlobalVars[70] = 3;
    mouseAt(55, 55);
    InputState.cur.pressed = 0x3;
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_HIT], 0x30);
    EXPECT_EQ(item(0, 0)[MI_HIT + 1], -1);
    EXPECT_EQ(item(0, 0)[MI_HIT + 2], 0x10);
    EXPECT_EQ(item(0, 0)[MI_VALUES], 4);
    EXPECT_NE(item(0, 0)[MI_EVENTS] & 8, 0);
    EXPECT_EQ(GlobalVars[70], 2);
    EXPECT_EQ(GlobalVars[71], 9);
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_VALUES], 4);  // at the limit
    EXPECT_EQ(item(0, 0)[MI_EVENTS] & 8, 0);
    // A variable outside the table is not written.
    const int32_t outside[2] = {5000, 1};
    EXPECT_EQ(MENUrunAction(0, 0, 0xF3, outside, 2, nullptr), 1);
}

TEST_F(Menus, HitMapSurfaceStandsInForTheTestOnly) {
    CellRec* c = solidCell(10, 100, 50, 50);
    ASSERT_TRUE(DXGLcreateSurf(101, 40, 20, 0));
    const Rectangle left{0, 0, 20, 20};
    DXGLfillRect(101, &left, 0xFF0000AA);  // the right half stays 0: nothing there
    CellFrame table[3] = {{0, 0, 20, 20, 0, 0}, {20, 0, 20, 20, 0, 0}, {}};
    ASSERT_TRUE(DXGLsetCellTable(101, table, 1));
    struct Case {
        int32_t kind, value1, pixel;
    } cases[] = {{2, 0, 0xAA}, {501, 0, 0}, {502, 0, 0xAA}, {502, 1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        menu({-1, 0, 0x0000, 0, 0x1000003, 0});
        menu({-1, 0, 0x1000, 0, k.kind, 2, 10, k.value1, 0, 0, 0});
        item(0, 0)[MI_HITMAP] = 101;
        item(0, 0)[MI_HITFRAME] = 0;
        mouseAt(55, 55);
        MENUtick();
        EXPECT_EQ(item(0, 0)[MI_PIXEL], k.pixel);
        EXPECT_EQ(c->srcSurface, 100);  // the cell record is restored
        EXPECT_EQ(c->srcW, 40);
    }
}

TEST_F(Menus, LinkedHoverAndTheItemThatCopiesTheHoveredOne) {
    solidCell(10, 100, 50, 50);
    solidCell(11, 101, 300, 300);
    menu({-1, 0, 0x0000, 0, 0x1000003, 0});
    menu({-1, 0, 0x1000, 0, 2, 2 | 0x40000000, 10, 0, 0, 0, 0});  // hover also on item 1
    item(0, 0)[MI_LINK] = 1;
    item(0, 0)[MI_NAV] = 5;
    menu({-1, 0, 0x1000, 1, 2, 0, 11, 0, 0, 0, 0});  // not responsive: never hit itself
    item(0, 1)[MI_NAV] = 7;
    menu({-1, 0, 0x1000, 2, 99, 2 | 0x1000, 11, 0, 0, 0, 0});  // catches the pointer anywhere
    mouseAt(60, 60);
    MENUtick();
    EXPECT_NE(item(0, 0)[MI_EVENTS] & 0x10000000, 0);
    EXPECT_NE(item(0, 1)[MI_EVENTS] & 0x10000000, 0);
    EXPECT_NE(item(0, 2)[MI_EVENTS] & 0x10000000, 0);
    // Its own miss still hit (0x7F000000); then the hovered items' words were copied
    // over its own, the last in order winning.
    EXPECT_EQ(item(0, 2)[MI_NAV], 7);
    EXPECT_EQ(item(0, 2)[MI_PIXEL], item(0, 1)[MI_PIXEL]);
    mouseAt(5, 5);
    MENUtick();
    EXPECT_EQ(item(0, 1)[MI_EVENTS] & 0x10000000, 0);
}

TEST_F(Menus, ItemThatEndsTheTestsHidesThePointerFromLaterItems) {
    solidCell(10, 100, 50, 50);
    solidCell(11, 101, 50, 50);
    solidCell(12, 102, 50, 50);
    button(0, 0, 10, 2 | 0x2000);
    menu({-1, 0, 0x1000, 1, 2, 2, 11, 0, 0, 0, 0});
    button(1, 0, 12);
    mouseAt(60, 60);
    MENUtick();
    EXPECT_NE(item(0, 0)[MI_PIXEL], 0);
    EXPECT_EQ(item(0, 1)[MI_PIXEL], 0);
    EXPECT_NE(item(1, 0)[MI_PIXEL], 0);  // other menus still test
}

TEST_F(Menus, FrozenMenuOnlyClearsItsEvents) {
    solidCell(10, 100, 50, 50);
    button(0, 0, 10);
    item(0, 0)[MI_TRIGGERS + 4 * 4] = 0x01000001;
    menu({-1, 0, 0x0018, 1, 75, 0, 0xF1});
    item(0, 0)[MI_EVENTS] = 0x10000003;
    mouseAt(60, 60);
    InputState.cur.pressed = 0x10;
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_EVENTS], 0);
    EXPECT_EQ(item(0, 0)[MI_PIXEL], 0);
}

TEST_F(Menus, FramesAdvanceByDurationAndSkip) {
    CellRec* c = solidCell(10, 100, 50, 50);
    CellFrame table[5] = {};
    for (int k = 0; k < 4; k++) table[k] = CellFrame{k * 10, 0, 10, 20, 0, 0};
    ASSERT_TRUE(DXGLsetCellTable(100, table, 1));
    button(0, 0, 10);
    int32_t* it = item(0, 0);
    it[MI_SURFACE] = 100;
    // State 0: frame 0 for 2 ticks, then frame 1 skipping one entry, frame 3 for 1 tick.
    const int32_t entries[4][4] = {{0, 0, 2, 0}, {1, 0, 1, 1}, {2, 0, 5, 0}, {3, 0, 1, 0}};
    std::memcpy(&it[MI_FRAMES], entries, sizeof entries);
    mouseAt(0, 0);
    std::string shown;
    for (int t = 0; t < 6; t++) {
        MENUtick();
        shown += (char)('0' + c->srcX / 10);
    }
    // Tick 1 frame 0, tick 2 -> 1, tick 3 -> 3, tick 4: entry 4 has duration 0 -> frame 0 ...
    EXPECT_EQ(shown, "013001");
    EXPECT_EQ(c->shown, 1);

    // Display off hides; an index beyond the record counts as duration 0.
    MenuDef[0].h[MH_FLAGS] |= 0x10000000;
    MENUtick();
    EXPECT_EQ(c->shown, 0);
    MenuDef[0].h[MH_FLAGS] &= ~0x10000000;
    it[MI_FRAME] = 1000000;
    MENUtick();
    EXPECT_EQ(it[MI_FRAME], 0);
}

TEST_F(Menus, FirstFrameOfDurationZeroStays) {
    CellRec* c = solidCell(10, 100, 50, 50);
    button(0, 0, 10);
    int32_t* it = item(0, 0);
    it[MI_FRAMES] = -103;
    for (int t = 0; t < 5; t++) MENUtick();
    EXPECT_EQ(it[MI_FRAME], 0);
    EXPECT_EQ(c->shown, 1);
}

TEST_F(Menus, HoldAndReleaseTheMenuCells) {
    CellRec* c = solidCell(10, 100, 50, 50);
    button(0, 0, 10);
    MenuDef[0].h[MH_FLAGS] |= 0x400000;
    MENUtick();
    EXPECT_EQ(c->shown, 0);  // the frame pass hides a held item
    EXPECT_NE(item(0, 0)[MI_EVENTS] & 0x400000, 0);
    EXPECT_NE(MenuDef[0].h[MH_FLAGS] & 0x400000, 0x400000);
    MenuDef[0].h[MH_FLAGS] |= 0x200000;
    item(0, 0)[MI_FRAMES] = -101;
    MENUtick();
    EXPECT_EQ(item(0, 0)[MI_EVENTS] & 0x400000, 0);
    EXPECT_EQ(c->shown, 1);
}

TEST_F(Menus, NavigationMovesThePointerToTheNextItemAndWraps) {
    navRow(3, 100);
    // The system pointer moves; the position the tick latched stays.
    mouseAt(0, 0);
    const int32_t right[1] = {0x21};  // key 1 (a), wrap
    EXPECT_EQ(MENUrunAction(0, 0, 0xFF, right, 1, nullptr), 1);
    EXPECT_EQ(HLpointer().warpX, 220);  // the centre of item 1's cell
    EXPECT_EQ(HLpointer().warpY, 60);
    EXPECT_EQ(InputState.cursorX, 0);
    EXPECT_EQ(MENUrunAction(0, 2, 0xFF, right, 1, nullptr), 1);
    EXPECT_EQ(HLpointer().warpX, 120);  // wrapped to item 0
    const int32_t left[1] = {0x31};  // negated: the one before
    MENUrunAction(0, 1, 0xFF, left, 1, nullptr);
    EXPECT_EQ(HLpointer().warpX, 120);
    const int32_t noWrap[1] = {0x01};
    const int warps = HLpointer().warps;
    MENUrunAction(0, 2, 0xFF, noWrap, 1, nullptr);
    EXPECT_EQ(HLpointer().warps, warps);  // nothing after the last
}

TEST_F(Menus, NavigationCountsFromTheNextTick) {
    // Two items; Right (fast repeat of button 1) over the hovered item moves to the
    // next one, wrapping.
    navRow(2, 50);
    for (int i = 0; i < 2; i++) {
        item(0, i)[MI_TRIGGERS + 4 * 1] = 0x040100FF;
        item(0, i)[MI_TRIGGERS + 4 * 1 + 1] = 0x21;
    }
    constexpr int32_t kHovered = 0x10000000;
    PLTwarpPointer(60, 60);
    mouseAt(60, 60);
    InputState.cur.fastRepeat = 2;
    const int warps = HLpointer().warps;
    MENUtick();
    // Item 1's test in the same tick still saw the pointer on item 0.
    EXPECT_NE(item(0, 0)[MI_EVENTS] & kHovered, 0);
    EXPECT_EQ(item(0, 1)[MI_EVENTS] & kHovered, 0);
    EXPECT_EQ(HLpointer().warps, warps + 1);
    EXPECT_EQ(HLpointer().warpX, 170);
    EXPECT_EQ(HLpointer().warpY, 60);
    EXPECT_EQ(InputState.cursorX, 60);
    // The next tick reads the moved pointer: item 1 is lit and stays so.
    for (int t = 0; t < 2; t++) {
        INPtick();
        MENUtick();
        EXPECT_EQ(InputState.cursorX, 170);
        EXPECT_EQ(item(0, 0)[MI_EVENTS] & kHovered, 0);
        EXPECT_NE(item(0, 1)[MI_EVENTS] & kHovered, 0);
    }
}

}  // namespace
