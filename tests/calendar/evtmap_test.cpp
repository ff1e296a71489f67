// The EvtCtrl map screen: building the pins from queue slot 2, the phase machine with
// the map's fade, the panels' flights and the pins' animation, hover and click.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "save/stateimage.h"
#include "input/buttons.h"
#include "calendar/event.h"
#include "calendar/evtmap.h"
#include "cmdcall.h"
#include "graphics/extprm.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/surface.h"
#include "save/global.h"
#include "script/vars.h"

namespace {

void evt(std::initializer_list<CmdArg> args) { CALLcmd("EvtCtrl", args); }

constexpr int32_t kState = 50, kMode = 60;

// Place i: pin at (40 i + 20, 100), z 5; the panel flies to (400, 300).
int32_t pinX(int32_t i) { return 40 * i + 20; }

class EvtMap : public ::testing::Test {
protected:
    void SetUp() override {
        VARreset();
        RNDreset();
        EVTreset();
        CELLfreeAll();
        DXGLfreeAll();
        EXTprmReset();
        INPresetState();
        SAVresetStateImage();
        SAVsetGlobalValue(25, 1);  // waits are not cut short unless a button is pressed
        // Pin frames f = 0..15: 8 x 16 at (8 f, 0), origin at the top left.
        ASSERT_EQ(DXGLcreateSurf(500, 128, 16, 0), 1);
        CellFrame frames[17] = {};
        for (int32_t f = 0; f < 16; f++) frames[f] = CellFrame{8 * f, 0, 8, 16, 0, 0};
        ASSERT_EQ(DXGLsetCellTable(500, frames, 1), 1);
        ASSERT_EQ(DXGLcreateSurf(510, 40, 20, 0), 1);
        ASSERT_EQ(DXGLcreateSurf(511, 40, 20, 0), 1);
        evt({1, 100, "first map"});  // pins of the first map get no cell
        evt({1, 1, "pins"});
        evt({2, 1, 0, 3, 4, 4, 4, -2, 0});
        evt({2, 1, 1, 5, 2, -1, 0});
        for (int32_t i = 0; i < 13; i++) evt({3, 10 + i, "place", pinX(i), 100, 5, 400, 300, 0, 1, -1, 1, -1, 1, -1});
    }
    // Queues events at places 10 + place[i] in slot 2, each with its pin limit.
    void queue(const std::vector<int32_t>& places, const std::vector<int32_t>& limits, int32_t category = 1) {
        for (size_t i = 0; i < places.size(); i++) {
            evt({4, "ev", 200 + (int32_t)i, -1, 2, 0, 10 + places[i], category, -1, 0, 0, 0, limits[i], 0, 0, 0});
            evt({0x19, 2, 200 + (int32_t)i});
        }
    }
    static void tick(int32_t phase, int32_t t, int32_t selected = -1) {
        GlobalVars[kState] = phase << 16 | t;
        evt({0xF1, kState, 0, 0, 0, selected});
    }
    static void pointAt(int32_t x, int32_t y) {
        InputState.cursorX = MouseState.x = x;
        InputState.cursorY = MouseState.y = y;
    }
    static void hover(int32_t mode) {
        GlobalVars[kMode] = mode;
        evt({0xF2, kMode, 61, 62, 63, 64, 65});
    }
    static const MapUiEntry& element(int32_t kind) {
        for (int32_t i = 0; i < MapUiList.count; i++)
            if (MapUiList.e[i].kind == kind) return MapUiList.e[i];
        static const MapUiEntry none{};
        return none;
    }
};

TEST_F(EvtMap, PinsComeFromSlotTwoWithinTheBudget) {
    struct Case {
        std::vector<int32_t> places, limits;
        int32_t pins;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, std::vector<int32_t>(12, 10), 10},
        {{0, 0, 1}, {10, 10, 10}, 2},       // two events at one place: the first gets the pin
        {{0, 1, 2}, {INT32_MIN, 10, 10}, 1},  // the lowest limit leaves no more
        {{0, 1, 2, 3, 4, 5}, {3, 10, 10, 10, 10, 10}, 3},  // budget 10 -> 3 - 1 = 2 more
    };
    for (const Case& c : cases) {
        evt({0x10, -1});
        queue(c.places, c.limits);
        evt({0xF0});
        ASSERT_EQ(MapUiList.count, 4 + c.pins);
        for (int32_t k = 0; k < c.pins; k++) {
            const MapUiEntry& e = MapUiList.e[4 + k];
            EXPECT_EQ(e.kind, 0x2100 + k);
            EXPECT_EQ(e.cell, 520 + k);
            EXPECT_EQ(e.map, 1);
            const CellRec* cell = CELLget(520 + k);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->shown, 0);
            EXPECT_EQ(cell->srcSurface, 500);
            EXPECT_EQ(cell->srcX, 24);  // frame 3
            EXPECT_EQ(cell->posY, 100);
            EXPECT_EQ(cell->posZ, 5);
            EXPECT_EQ(cell->extMode, 3);
            EXPECT_EQ(cell->groupMaskA, 0x12u);
            const ExtPrmRec& r = EXTprmRead(cell->extHandle);
            EXPECT_EQ(r.slot[0], 501);
            EXPECT_EQ(r.slot[1], 1);
        }
        EXPECT_EQ(CELLget(520 + c.pins), nullptr);
    }
    EXPECT_EQ(MapUiList.e[5].place, 1);  // the last case: places 0 to 2
    EXPECT_EQ(CELLget(520)->posX, pinX(0));
    EXPECT_EQ(CELLget(522)->posX, pinX(2));
    EXPECT_EQ(element(0x1300).place, -1);
    EXPECT_EQ(CELLget(515)->posZ, 951);
    EXPECT_EQ(CELLget(515)->originX, 20);  // the centre of the 40 x 20 panel picture
    EXPECT_EQ(CELLget(503)->groupMaskA, 0u);

    // A pin of the first defined map: its element, no cell.
    evt({0x10, -1});
    queue({0}, {10}, 100);
    evt({0xF0});
    EXPECT_EQ(MapUiList.count, 5);
    EXPECT_EQ(CELLget(520), nullptr);
}

TEST_F(EvtMap, TheMapFadesInThenRests) {
    queue({0, 1}, {10, 10});
    evt({0xF0});
    const CellRec* map = CELLget(502);
    struct Case {
        int32_t tick, opacity, blend, z;
    } cases[] = {{20, 0, 1, 999999}, {30, 0, 1, 999999}, {52, 60, 1, 999999}, {74, 243, 1, 999999}, {75, 255, 0, 999999}};
    for (const Case& c : cases) {
        tick(0x100, c.tick);
        EXPECT_EQ(map->opacity, c.opacity) << c.tick;
        EXPECT_EQ(map->blendMode, c.blend) << c.tick;
        EXPECT_EQ(map->posZ, c.z);
        EXPECT_EQ(map->shown, 1);
        EXPECT_EQ(GlobalVars[kState], 0x100 << 16 | (c.tick + 1));
    }
    EXPECT_EQ(map->posX, 400);
    tick(0x100, 89);  // the 90th tick ends the wait
    EXPECT_EQ(GlobalVars[kState], 0x101 << 16);
    tick(0x101, 7);  // resting: nothing moves on
    EXPECT_EQ(GlobalVars[kState], 0x101 << 16 | 7);
    EXPECT_EQ(map->posZ, 0);
    InputState.cur.pressed = 0x40;  // a button cuts the wait short
    tick(0x200, 3);
    EXPECT_EQ(GlobalVars[kState], 0x201 << 16);
    InputState.cur.pressed = 0;
    struct Step {
        int32_t from, to;
    } steps[] = {{0, 1}, {2, 3}, {4, 3}, {0x102, 0x103}, {0x204, 0x203}, {0x300, 0x301}, {0x404, 0x403}, {0x777, 0x777}};
    for (const Step& s : steps) {
        tick(s.from, 0);
        EXPECT_EQ(GlobalVars[kState], s.to << 16) << std::hex << s.from;
    }
    tick(0x103, 0);
    EXPECT_EQ(map->shown, 0);
}

TEST_F(EvtMap, PinsShowWithTheMapAndShapeByPhase) {
    queue({0, 1, 2}, {10, 10, 10});
    evt({0xF0});
    tick(0x201, 0);
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(CELLget(520 + k)->shown, 1);
    EXPECT_EQ(CELLget(520)->srcH, 16);
    tick(0x103, 0);
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(CELLget(520 + k)->shown, 0);

    // Retracting: the selected pin stays whole, the others shrink to their bottom edge.
    tick(0x202, 4, 5);
    EXPECT_EQ(CELLget(521)->srcH, 16);
    EXPECT_EQ(CELLget(521)->posY, 100);
    EXPECT_EQ(CELLget(520)->srcH, 8);  // cut 4 * 16 / 8
    EXPECT_EQ(CELLget(520)->posY, 108);
    tick(0x203, 0, 5);
    EXPECT_EQ(CELLget(520)->srcH, 0);
    EXPECT_EQ(CELLget(520)->posY, 116);
    EXPECT_EQ(CELLget(521)->srcH, 16);
    tick(0x203, 0, 999);  // a selection outside the list: every pin collapsed
    EXPECT_EQ(CELLget(521)->srcH, 0);

    // Popping up: each pin waits its delay (0 to 25 in fives), then rises for 15 ticks.
    tick(0x200, 0);
    for (int32_t t = 1; t <= 40; t++) tick(0x200, t);
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(CELLget(520 + k)->srcH, 16);
}

TEST_F(EvtMap, PanelsFlyOutAndBack) {
    queue({0, 1, 2}, {10, 10, 10});
    evt({0xF0});
    tick(0x201, 0);
    pointAt(pinX(2) + 2, 104);
    hover(0);
    const MapUiEntry& a = element(0x1300);
    const MapUiEntry& b = element(0x1400);
    EXPECT_EQ(MapUiList.e[6].row, 1);
    EXPECT_EQ(MapUiList.e[4].row, 0);
    EXPECT_EQ(a.subState, 0x100);
    EXPECT_EQ(a.place, 2);
    const CellRec* pa = CELLget(515);
    for (int32_t s = 1; s <= 7; s++) {
        tick(0x201, 0);
        EXPECT_FLOAT_EQ(pa->scaleX, s * 0.125f) << s;
        EXPECT_EQ(pa->posX, (pinX(2) * (8 - s) + 400 * s) / 8);
        EXPECT_EQ(pa->posY, (100 * (8 - s) + 300 * s) / 8);
        EXPECT_EQ(pa->shown, 1);
        EXPECT_EQ(a.subState, 0x100);
    }
    tick(0x201, 0);
    EXPECT_EQ(a.subState, 0x200);
    EXPECT_EQ(pa->posX, 400);
    EXPECT_FLOAT_EQ(pa->scaleX, 1.0f);

    // The cursor leaves: panel B closes from the open place in 4 ticks.
    pointAt(799, 599);
    hover(0);
    EXPECT_EQ(MapUiList.e[6].row, 0);
    EXPECT_EQ(a.place, -1);
    EXPECT_EQ(b.subState, 0x300);
    EXPECT_EQ(b.place, 2);
    const CellRec* pb = CELLget(516);
    for (float scale : {0.75f, 0.5f, 0.25f}) {
        tick(0x201, 0);
        EXPECT_FLOAT_EQ(pb->scaleY, scale);
        EXPECT_EQ(pb->shown, 1);
    }
    tick(0x201, 0);
    EXPECT_EQ(pb->shown, 0);
    EXPECT_EQ(b.subState, 0);
}

TEST_F(EvtMap, RestoredPanelStepsStayInsideTheFlight) {
    evt({0xF0});
    MapUiEntry& a = MapUiList.e[2];
    MapUiEntry& b = MapUiList.e[3];
    ASSERT_EQ(a.kind, 0x1300);
    ASSERT_EQ(b.kind, 0x1400);
    // What a bad save could hold: steps at the ends of their range.
    a.subState = 0x100;
    a.step = INT32_MAX;
    a.place = 0;
    b.subState = 0x300;
    b.step = INT32_MIN;
    b.place = 0;
    tick(0x201, 0);
    EXPECT_EQ(a.subState, 0x200);  // past the last step: open
    EXPECT_EQ(CELLget(515)->posX, 400);
    EXPECT_EQ(b.subState, 0);  // before the first: closed
}

TEST_F(EvtMap, PinAnimationCyclesAndBadRowsNeverSpin) {
    // Map 2: sixteen steps of 0 ticks (mended: one tick each) with frames 0..15 but a
    // jump far before the row's start at step 9.
    evt({1, 2, "odd"});
    evt({2, 2, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, -20, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0});
    evt({4, "ev", 300, -1, 2, 0, 11, 2, -1, 0, 0, 0, 10, 0, 0, 0});
    queue({0}, {10});
    evt({0x19, 2, 300});
    evt({0xF0});
    std::vector<int32_t> frames, odd;
    for (int32_t i = 0; i < 12; i++) {
        tick(0x201, 0);
        frames.push_back(CELLget(520)->srcX / 8);
        odd.push_back(MapUiList.e[5].column);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{3, 3, 3, 4, 4, 4, 4, 3, 3, 3, 3, 4}));
    EXPECT_EQ(odd, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3}));

    // Hover switches to row 1, starting at its first step.
    pointAt(pinX(0) + 1, 101);
    hover(0);
    tick(0x201, 0);
    EXPECT_EQ(CELLget(520)->srcX / 8, 5);

    // A list as a bad save could leave it: nothing outside the tables is read.
    MapUiEntry& e = MapUiList.e[4];
    e.map = 99;
    e.place = -7;
    e.column = 77;
    e.row = 5;
    e.ticks = 0x7FFFFFFF;
    MapUiList.e[5].cell = kMainContext;
    ASSERT_NE(CELLallocContext(kMainContext), nullptr);
    MapUiList.count = 1000;
    tick(0x201, 0);
    hover(0x100);
    evt({0xF0});
    EXPECT_NE(CellTable[kMainContext], nullptr);
}

TEST_F(EvtMap, HoverAndClick) {
    // Place 12 (pin 2) is hit by green 0x20-0x2F on the hit layer; place 11 (pin 1) has
    // a red divisor of 0, which (mended) never matches.
    evt({3, 12, "g", pinX(2), 100, 5, 400, 300, 0, 1, -1, 16, 2, 1, -1});
    evt({3, 11, "r", pinX(1), 100, 5, 400, 300, 0, 0, 0, 1, -1, 1, -1});
    queue({0, 1, 2}, {10, 10, 10});
    evt({0xF0});
    ASSERT_EQ(DXGLcreateSurf(503, 800, 600, 0), 1);
    DXGLfillRect(503, nullptr, 0xFF002500);
    pointAt(700, 500);
    hover(0);
    EXPECT_EQ(MapUiList.e[6].row, 1);
    EXPECT_EQ(MapUiList.e[5].row, 0);
    EXPECT_EQ(element(0x1300).place, 2);
    EXPECT_EQ(GlobalVars[61], -1);  // no click without the release

    // The pin's own rectangle scores above the hit layer.
    pointAt(pinX(0), 115);
    InputState.cur.released = 0x10;
    hover(0x100);
    EXPECT_EQ(MapUiList.e[4].row, 1);
    EXPECT_EQ(MapUiList.e[6].row, 0);
    EXPECT_EQ(GlobalVars[kMode], 0x100);
    EXPECT_EQ(GlobalVars[61], 0x2100);
    EXPECT_EQ(GlobalVars[62], MapUiList.e[4].event);
    EXPECT_EQ(GlobalVars[63], 4);
    EXPECT_EQ(GlobalVars[64], pinX(0));
    EXPECT_EQ(GlobalVars[65], 100);
    EXPECT_EQ(element(0x1400).place, 2);  // panel B closes the previous place

    // A mode with its top byte set: no hover test, every row 0, no click.
    hover(0x01000100);
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(MapUiList.e[4 + k].row, 0);
    EXPECT_EQ(GlobalVars[61], -1);
    EXPECT_EQ(GlobalVars[63], -1);
    EXPECT_EQ(element(0x1300).place, -1);
}

// A pin under the pointer scores its z word + 100, also at or below 0: -150 gives -50,
// which wins when nothing scores higher.
TEST_F(EvtMap, APinDeepBelowStillHoversAndClicks) {
    evt({3, 10, "deep", pinX(0), 100, -150, 400, 300, 0, 1, -1, 1, -1, 1, -1});
    queue({0}, {10});
    evt({0xF0});
    pointAt(pinX(0) + 2, 110);
    InputState.cur.released = 0x10;
    hover(0x100);
    EXPECT_EQ(MapUiList.e[4].row, 1);
    EXPECT_EQ(element(0x1300).place, 0);
    EXPECT_EQ(GlobalVars[61], 0x2100);
    EXPECT_EQ(GlobalVars[62], MapUiList.e[4].event);
    EXPECT_EQ(GlobalVars[63], 4);
    EXPECT_EQ(GlobalVars[64], pinX(0));
    EXPECT_EQ(GlobalVars[65], 100);

    // Two pins under the pointer, both below 0: -20 beats -50. A hit-layer match (1)
    // beats both.
    evt({3, 11, "less deep", pinX(0), 100, -120, 400, 300, 0, 1, -1, 1, -1, 1, -1});
    evt({3, 12, "blue", pinX(5), 100, 5, 400, 300, 0, 1, -1, 1, -1, 16, 2});
    evt({0x10, 2});
    queue({0, 1, 2}, {10, 10, 10});
    evt({0xF0});
    ASSERT_EQ(MapUiList.e[5].place, 1);
    InputState.cur.released = 0;
    hover(0);
    EXPECT_EQ(MapUiList.e[4].row, 0);
    EXPECT_EQ(MapUiList.e[5].row, 1);
    EXPECT_EQ(MapUiList.e[6].row, 0);
    ASSERT_EQ(DXGLcreateSurf(503, 800, 600, 0), 1);
    DXGLfillRect(503, nullptr, 0xFF000025);
    hover(0);
    EXPECT_EQ(MapUiList.e[5].row, 0);
    EXPECT_EQ(MapUiList.e[6].row, 1);
}

TEST_F(EvtMap, PinsDrawThroughTheirMask) {
    queue({0}, {10});
    evt({0xF0});
    tick(0x201, 0);
    // Opaque red pins; the mask's blue byte lets the left half of frame 3 through.
    DXGLfillRect(500, nullptr, 0xFFFF0000);
    ASSERT_EQ(DXGLcreateSurf(501, 128, 16, 0), 1);
    const Rectangle left{24, 0, 28, 16};
    DXGLfillRect(501, &left, 0xFF0000FF);
    ASSERT_EQ(DXGLcreateSurf(1001, 800, 600, 0), 1);
    DXGLfillRect(1001, nullptr, 0xFF000000);
    FRMdrawCell(1001, 520, nullptr);
    const DXGLSurface* page = SurfaceTable[1001];
    // Inside the mask nearly all red (the kernel's own weighting), outside untouched.
    for (int32_t x = 18; x < 30; x++) {
        const uint32_t px = *DXGLpixel(page, x, 108) & 0xFFFFFFu;
        if (x >= pinX(0) && x < pinX(0) + 4) EXPECT_GE(px, 0xF00000u) << x;
        else EXPECT_EQ(px, 0u) << x;
        EXPECT_EQ(px & 0xFFFF, 0u);
    }
}

}  // namespace
