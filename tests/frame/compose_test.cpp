#include <gtest/gtest.h>
#include <vector>
#include "base/appstate.h"
#include "app/engine.h"
#include "app/entry.h"
#include "input/buttons.h"
#include "input/cursor.h"
#include "platform/feed.h"
#include "app/window.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "graphics/device.h"
#include "graphics/surface.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "text/msgwin.h"
#include "text/msgcmd.h"

namespace {

// A window whose page wait is armed, with the icon kind and place given.
MsgWin waitIcon(int32_t kind, int32_t x, int32_t y) {
    MsgWin w{};
    w.waitShown = 1;
    w.waitIconKind = kind;
    w.waitIconX = x;
    w.waitIconY = y;
    return w;
}

constexpr int W = 800, H = 600;

// Small scenes built through the cell API, composed by whole frames of the frame
// driver, and compared pixel by pixel with a page painted by hand.
class Compose : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        BLTselectKernels();
        AppState.drawing = 1;
        EngineState.quietRequest = 0;
        expect.assign((size_t)W * H, 0);
    }
    void TearDown() override {
        CursorModel = CursorModelRec{};
        for (MsgWin& w : MsgWinTable) w = MsgWin{};
        CursorHide = HiddenState = 0;
    }
    static void solid(int32_t n, int w, int h, uint32_t colour) {
        ASSERT_TRUE(DXGLcreateSurf((uint32_t)n, w, h, kSurfHeap));
        DXGLfillRect(n, nullptr, colour);
    }
    static uint32_t patternAt(int x, int y) { return 0xFF000000u | (uint32_t)((x * 3) & 0xFF) << 8 | (uint32_t)(y & 0xFF); }
    // A full-page background cell drawing surface 20 (a pattern).
    static void background(int32_t cell) {
        ASSERT_TRUE(DXGLcreateSurf(20, W, H, kSurfHeap));
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) *DXGLpixel(SurfaceTable[20], x, y) = patternAt(x, y);
        CellRec* c = place(cell, 20, 0, 0, W, H);
        c->priority = -100;
    }
    static CellRec* place(int32_t cell, int32_t src, int32_t x, int32_t y, int32_t w, int32_t h) {
        CellRec* c = CELLallocContext(cell);
        c->srcSurface = src;
        c->srcW = w;
        c->srcH = h;
        c->posX = x;
        c->posY = y;
        c->shown = 1;
        c->dirty = 1;
        return c;
    }
    void paint(int x0, int y0, int x1, int y1, uint32_t colour) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (x >= 0 && y >= 0 && x < W && y < H) expect[(size_t)y * W + x] = colour;
    }
    void paintBackground() {
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) expect[(size_t)y * W + x] = patternAt(x, y);
    }
    // The first pixel where the page differs from the expected picture.
    std::string pageDiff() const {
        const DXGLSurface* p = SurfaceTable[1001];
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (*DXGLpixel(p, x, y) != expect[(size_t)y * W + x])
                    return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(*DXGLpixel(p, x, y)) +
                           " != " + std::to_string(expect[(size_t)y * W + x]);
        return "";
    }
    // The rectangle of the last present, when the frame presented.
    static std::vector<int32_t> frame(int32_t ticks = 0) {
        const size_t before = HLpresents().size();
        ENGframe(ticks);
        if (HLpresents().size() == before) return {};
        const PLTrect r = HLpresents().back().rects.at(0);
        return {r.left, r.top, r.right, r.bottom};
    }
    std::vector<uint32_t> expect;
};

TEST_F(Compose, PriorityOrderWithTiesByCellNumber) {
    solid(10, 20, 20, 0xFFFF0000);
    solid(11, 20, 20, 0xFF00FF00);
    solid(12, 20, 20, 0xFF0000FF);
    place(3, 10, 10, 0, 20, 20)->priority = 5;  // red, drawn last of the ties
    place(1, 11, 5, 0, 20, 20)->priority = 5;   // green
    place(2, 12, 0, 0, 20, 20)->priority = 1;   // blue, first
    EXPECT_EQ(frame(), std::vector<int32_t>({0, 0, 800, 600}));
    EXPECT_EQ(DrawList.count, 3);
    paint(0, 0, 20, 20, 0xFF0000FF);
    paint(5, 0, 25, 20, 0xFF00FF00);
    paint(10, 0, 30, 20, 0xFFFF0000);
    EXPECT_EQ(pageDiff(), "");
    EXPECT_EQ(frame(), std::vector<int32_t>{});  // nothing changed: nothing drawn or shown
    // Red below green now; every cell is redrawn (the default masks meet).
    CELLget(3)->priority = 4;
    CELLget(3)->dirty = 1;
    DXGLfillRect(1001, nullptr, 0);
    EXPECT_EQ(frame(), std::vector<int32_t>({0, 0, 800, 600}));
    paint(5, 0, 25, 20, 0xFF00FF00);
    paint(25, 0, 30, 20, 0xFFFF0000);
    EXPECT_EQ(pageDiff(), "");
}

TEST_F(Compose, GroupMasksChooseWhatIsRedrawn) {
    solid(10, 4, 4, 0xFFFF0000);
    place(1, 10, 0, 0, 4, 4)->groupMaskA = 1;
    CellRec* b = place(2, 10, 10, 0, 4, 4);
    b->groupMaskB = 2;
    b->dirty = 0;
    CellRec* c = place(3, 10, 20, 0, 4, 4);
    c->groupMaskB = 1;
    c->dirty = 0;
    ENGframe(0);
    EXPECT_EQ(FrameMask, 1u);
    ASSERT_EQ(DrawList.count, 2);
    EXPECT_EQ(DrawList.cells[0], 1);
    EXPECT_EQ(DrawList.cells[1], 3);
    paint(0, 0, 4, 4, 0xFFFF0000);
    paint(20, 0, 24, 4, 0xFFFF0000);
    EXPECT_EQ(pageDiff(), "");
    // With overlays off a sprite is an ordinary cell and its save-under cell is left out.
    CELLget(2)->overlayMode = 2;
    CELLget(2)->dirty = 1;
    CellRec* under = place(4, 10, 0, 0, 4, 4);
    under->overlayMode = 3;
    under->overlayParent = 2;
    OverlaysOff = 1;
    ENGframe(0);
    EXPECT_EQ(DrawList.overlayCount, 0);
    for (int32_t k = 0; k < DrawList.count; k++) EXPECT_NE(DrawList.cells[k], 4);
    paint(10, 0, 14, 4, 0xFFFF0000);
    EXPECT_EQ(pageDiff(), "");
}

// An overlay sprite moves: its old place is restored from the save-under buffer, the
// background at the new place is taken, and the sprite drawn there.
TEST_F(Compose, OverlaySpriteSaveUnderRestore) {
    background(0);
    solid(10, 20, 20, 0xFFFF0000);
    ASSERT_TRUE(DXGLcreateSurf(30, 20, 20, kSurfHeap));
    CellRec* sprite = place(5, 10, 100, 100, 20, 20);
    sprite->overlayMode = 2;
    CellRec* under = place(6, 30, 0, 0, 20, 20);
    under->overlayMode = 3;
    under->overlayParent = 5;
    under->shown = 0;
    // Its clip entry is in page coordinates; the capture into the buffer ignores it.
    Rectangle small{0, 0, 10, 10};
    CELLsetClip(6, &small);

    EXPECT_EQ(frame(), std::vector<int32_t>({0, 0, 800, 600}));
    paintBackground();
    paint(100, 100, 120, 120, 0xFFFF0000);
    EXPECT_EQ(pageDiff(), "");
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) ASSERT_EQ(*DXGLpixel(SurfaceTable[30], x, y), patternAt(100 + x, 100 + y));

    CELLsetClip(6, &ClipTable.rects[0]);
    sprite->posX = 300;
    sprite->posY = 200;
    sprite->dirty = 1;
    EXPECT_EQ(frame(), std::vector<int32_t>({100, 100, 320, 220}));  // both places
    paintBackground();
    paint(300, 200, 320, 220, 0xFFFF0000);
    EXPECT_EQ(pageDiff(), "");
    // Standing still: restored and drawn once more, then nothing.
    EXPECT_EQ(frame(), std::vector<int32_t>({300, 200, 320, 220}));
    EXPECT_EQ(pageDiff(), "");
    EXPECT_EQ(frame(), std::vector<int32_t>{});
    // After a base redraw no restore: every shown sprite is taken again and drawn.
    CELLget(0)->dirty = 1;
    EXPECT_EQ(frame(), std::vector<int32_t>({0, 0, 800, 600}));
    EXPECT_EQ(pageDiff(), "");
    // Parents that name no other cell are skipped.
    for (int32_t parent : {-1, 6, 1501, 99999}) {
        under->overlayParent = parent;
        sprite->dirty = 1;
        frame();
    }
}

TEST_F(Compose, CursorPass) {
    // The sheet: frame 0 of the cursor white with a key-coloured hole, frame 1 grey.
    solid(998, 256, 256, 0xFF00FF00);
    solid(999, 256, 256, 0);
    Rectangle f0{0, 0, 32, 32}, f1{32, 0, 64, 32}, hole{8, 8, 16, 16};
    DXGLfillRect(998, &f0, 0xFFFFFFFF);
    DXGLfillRect(998, &hole, 0xFF00FF00);
    DXGLfillRect(998, &f1, 0xFF808080);
    background(0);
    frame();
    CursorModel.mouseShown = 1;
    // The sprite stands at the client position of the mouse, not at the tick's pointer
    // (a keyboard-pointer step ahead here, as before the warp reaches the mouse).
    PLTfeedMouseMove(50, 60);  // the frames' input ticks read the pointer
    MouseState.x = 50, MouseState.y = 60;
    InputState.cursorX = 62, InputState.cursorY = 60;
    EXPECT_EQ(frame(), std::vector<int32_t>({50, 60, 82, 92}));
    paintBackground();
    paint(50, 60, 82, 92, 0xFFFFFFFF);
    for (int y = 68; y < 76; y++)
        for (int x = 58; x < 66; x++) expect[(size_t)y * W + x] = patternAt(x, y);  // the key shows the page
    EXPECT_EQ(pageDiff(), "");
    // Standing still it is redrawn every frame; after 8 ticks the animation moves on.
    EXPECT_EQ(frame(7), std::vector<int32_t>({50, 60, 82, 92}));
    EXPECT_EQ(CursorSlots[0].frame, 0);
    EXPECT_EQ(frame(1), std::vector<int32_t>({50, 60, 82, 92}));
    EXPECT_EQ(CursorSlots[0].frame, 1);
    paint(50, 60, 82, 92, 0xFF808080);
    EXPECT_EQ(pageDiff(), "");
    // Moved: the old place is put back, the union of both shown.
    PLTfeedMouseMove(200, 300);
    MouseState.x = 200, MouseState.y = 300;
    InputState.cursorX = 212, InputState.cursorY = 300;
    EXPECT_EQ(frame(), std::vector<int32_t>({50, 60, 232, 332}));
    paintBackground();
    paint(200, 300, 232, 332, 0xFF808080);
    EXPECT_EQ(pageDiff(), "");
    // A system cursor: no software cursor; the old place is restored in the page and
    // presented by the same frame, then nothing more.
    CursorModel.winCursor = PLTCURSOR_ARROW;
    EXPECT_EQ(frame(), std::vector<int32_t>({200, 300, 232, 332}));
    paintBackground();
    EXPECT_EQ(pageDiff(), "");
    for (int y = 300; y < 332; y++)  // the screen shows the background there again
        for (int x = 200; x < 232; x++) ASSERT_EQ(HLscreen()[(size_t)y * 800 + x] & 0xFFFFFF, patternAt(x, y) & 0xFFFFFF);
    EXPECT_EQ(SpriteDrawnFlag, 0);
    EXPECT_EQ(frame(), std::vector<int32_t>{});
}

TEST_F(Compose, WaitIconKinds) {
    solid(998, 256, 256, 0xFF123456);
    solid(999, 256, 256, 0);
    struct Case {
        int32_t kind;
        uint32_t hide;
        std::vector<int32_t> shown;
    } cases[] = {
        {0, 0, {300, 400, 332, 432}},
        {2, 0, {300, 400, 340, 440}},
        {0, 0x100, {}},  // hidden by the message windows
        {3, 0, {}},      // sets without frames draw no icon (and never spin)
        {6, 0, {}},
        {-1, 0, {}},
        {1000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FRMresetState();
        MsgWinTable[4] = waitIcon(c.kind, 300, 400);
        CursorHide = c.hide;
        EXPECT_EQ(frame(40), c.shown);
    }
    // Positions from a save at the edge of the integers draw nothing and wrap safely.
    FRMresetState();
    MsgWinTable[4] = waitIcon(0, INT32_MAX, INT32_MIN);
    CursorHide = 0;
    frame(1);
    EXPECT_EQ(DirtyRectCount, 1);
}

}  // namespace
