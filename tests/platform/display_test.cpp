// The page's place in a window of any size, pointer mapping, present clipping and
// the message box button sets.
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

bool same(const PLTrect& a, const PLTrect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PageMapping, LetterboxedPageRectangle) {
    struct Case {
        int w, h;
        PLTrect expect;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},        // windowed: 1:1
        {1024, 768, {0, 0, 1024, 768}},      // same shape, scaled
        {1920, 1080, {240, 0, 1680, 1080}},  // wider: bars left and right
        {1280, 1024, {0, 32, 1280, 992}},    // taller: bars above and below
        {801, 600, {0, 0, 800, 600}},        // one spare column: the page stays whole
        {1, 1, {0, 0, 1, 0}},
        {0, 600, {0, 0, 0, 0}},
        {-5, 600, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PLTrect r = PLTpageRect(c.w, c.h, 800, 600);
        if (c.w == 801) {
            EXPECT_EQ(r.right - r.left, 800);
            EXPECT_EQ(r.bottom - r.top, 600);
        } else {
            EXPECT_TRUE(same(r, c.expect)) << c.w << "x" << c.h << ": " << r.left << "," << r.top << "," << r.right
                                           << "," << r.bottom;
        }
    }
}

TEST(PageMapping, PointerToPageIsClamped) {
    const PLTrect wide = PLTpageRect(1920, 1080, 800, 600);  // 240..1680 x 0..1080, scale 1.8
    struct Case {
        int wx, wy, px, py;
    } cases[] = {
        {240, 0, 0, 0},        {1679, 1079, 799, 599}, {960, 540, 400, 300},
        {100, 500, 0, 277},    // in the left bar
        {1900, 10, 799, 5},    // in the right bar
        {239, -50, 0, 0},      // left of the page by one and above the window
        {5000, 5000, 799, 599},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        PLTwindowToPage(wide, 800, 600, c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.px) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.py) << c.wx << "," << c.wy;
    }
    // Windowed the mapping is the identity; a page point maps back onto itself.
    const PLTrect win = PLTpageRect(800, 600, 800, 600);
    for (int p : {0, 1, 399, 599}) {
        int wx, wy, px, py;
        PLTpageToWindow(win, 800, 600, p, p, &wx, &wy);
        EXPECT_EQ(wx, p);
        PLTpageToWindow(wide, 800, 600, p, p, &wx, &wy);
        PLTwindowToPage(wide, 800, 600, wx, wy, &px, &py);
        EXPECT_EQ(px, p);
        EXPECT_EQ(py, p);
    }
}

TEST(PageMapping, PointerOutsideThePageStaysOutsideUnclamped) {
    // 1280x1024 fullscreen: the page at 0..1280 x 32..992, 1.6 screen pixels a page pixel.
    const PLTrect tall = PLTpageRect(1280, 1024, 800, 600);
    const PLTrect win = PLTpageRect(800, 600, 800, 600);
    struct Case {
        PLTrect r;
        int wx, wy, px, py;
    } cases[] = {
        {tall, 800, 512, 500, 300},   // on the page
        {tall, 640, 10, 400, -14},    // in the bar above: -22 / 1.6 rounds down
        {tall, 640, 31, 400, -1},     // the bar's last row is not the page's first
        {tall, 640, 32, 400, 0},
        {tall, 1279, 991, 799, 599},
        {tall, 640, 1010, 400, 611},  // in the bar below
        {win, 900, 300, 900, 300},    // windowed, right of the window
        {win, -1, -250, -1, -250},    // left of and above the window
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        PLTwindowToPageUnclamped(c.r, 800, 600, c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.px) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.py) << c.wx << "," << c.wy;
    }
}

TEST(PageMapping, PresentClipKeepsBothSidesInside) {
    struct Case {
        PLTrect r;
        int dx, dy;
        PLTrect expect;
    } cases[] = {
        {{0, 0, 800, 600}, 0, 0, {0, 0, 800, 600}},
        {{0, 0, 800, 600}, 10, -20, {0, 20, 790, 600}},   // shaken: the far edges fall off
        {{-50, -50, 100, 100}, 0, 0, {0, 0, 100, 100}},   // a rectangle outside the page
        {{700, 500, 900, 700}, 0, 0, {700, 500, 800, 600}},
        {{0, 0, 800, 600}, 900, 0, {0, 0, 0, 600}},       // moved off the screen: empty
        {{300, 300, 200, 200}, 0, 0, {300, 300, 300, 300}},  // inverted: empty
    };
    for (const Case& c : cases) {
        PLTrect got = PLTpresentClip(c.r, 800, 600, 800, 600, c.dx, c.dy);
        EXPECT_TRUE(same(got, c.expect)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

TEST(PageMapping, PackedRectanglesAndPointsKeepTheirSigns) {
    PLTrect r{-3, 7, 800, -600};
    EXPECT_TRUE(same(PLTunpackRect(PLTpackRect(r)), r));
    int x, y;
    PLTunpackPoint(PLTpackPoint(-10, 32000), &x, &y);
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, 32000);
}

TEST(PageMapping, ShakenPresentLeavesTheUncoveredScreenAsItWas) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    ASSERT_TRUE(PLTdisplayOpen(800, 600, 0));
    std::vector<uint32_t> page(800 * 600, 0x00112233u);
    PLTpresent(page.data(), 800 * 4, 800, 600, nullptr, 0, 0, 0);
    std::fill(page.begin(), page.end(), 0xFF445566u);
    PLTpresent(page.data(), 800 * 4, 800, 600, nullptr, 0, 5, 3);
    const std::vector<uint32_t>& s = HLscreen();
    EXPECT_EQ(s[0], 0x00112233u);                // uncovered: as before
    EXPECT_EQ(s[3 * 800 + 5], 0xFF445566u);      // the page's corner, moved
    EXPECT_EQ(s[599 * 800 + 799], 0xFF445566u);
    PLTpresent(nullptr, 800 * 4, 800, 600, nullptr, 0, 0, 0);  // no page: nothing happens
    PLTpresent(page.data(), 16, 800, 600, nullptr, 0, 0, 0);   // a pitch shorter than a row: refused
    EXPECT_EQ(HLpresents().size(), 2u);
    PLTshutdown();
}

TEST(MessageBoxes, ButtonSetsDefaultsAndIcons) {
    struct Case {
        uint32_t type;
        std::vector<int> ids;
        int def, esc;
        PLTboxIcon icon;
    } cases[] = {
        {0x00, {PLTID_OK}, 0, 0, PLTBOX_NONE},
        {0x31, {PLTID_OK, PLTID_CANCEL}, 0, 1, PLTBOX_WARNING},  // GameEnd's question
        {0x143, {PLTID_YES, PLTID_NO, PLTID_CANCEL}, 1, 2, PLTBOX_INFORMATION},
        {0x204, {PLTID_YES, PLTID_NO}, 0, -1, PLTBOX_NONE},    // a third default in a set of two: the first
        {0x213, {PLTID_YES, PLTID_NO, PLTID_CANCEL}, 2, 2, PLTBOX_ERROR},
        {0x02, {PLTID_ABORT, PLTID_RETRY, PLTID_IGNORE}, 0, -1, PLTBOX_NONE},
        {0x25, {PLTID_RETRY, PLTID_CANCEL}, 0, 1, PLTBOX_INFORMATION},
        {0x0E, {PLTID_OK}, 0, 0, PLTBOX_NONE},  // an unknown set
    };
    for (const Case& c : cases) {
        PLTboxButtons b = PLTmessageBoxButtons(c.type);
        ASSERT_EQ(b.count, (int)c.ids.size()) << c.type;
        for (int i = 0; i < b.count; i++) {
            EXPECT_EQ(b.ids[i], c.ids[i]) << c.type;
            EXPECT_NE(b.labels[i], nullptr);
        }
        EXPECT_EQ(b.defaultIndex, c.def) << c.type;
        EXPECT_EQ(b.escapeIndex, c.esc) << c.type;
        EXPECT_EQ(PLTmessageBoxIcon(c.type), c.icon) << c.type;
    }
}

}  // namespace
