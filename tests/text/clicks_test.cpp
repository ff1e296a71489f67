// One click acts once: the fixture game tests/games/click_menus opens one menu after
// another with their items at the same place, and the executable is fed clicks through
// --input, each pressed and released in the same frame (as a touchpad tap or a fast
// mouse click comes within one tick).
#include "harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kKestrel = KESTREL_BINARY_DIR "/kestrel";
const std::string kGame = KESTREL_BINARY_DIR "/games/click_menus";

// The corner square's colours: which menu is open, red after the last one.
constexpr uint32_t kFirst = 0x0000FF, kSecond = 0x00FF00, kThird = 0xFFFF00, kDone = 0xFF0000;

// The pointer over the items from frame 90; a fast click (left or right) at each frame.
std::string clicks(const std::vector<uint32_t>& frames, const char* button = "left") {
    std::string in = "90 move 400 325\n";
    for (uint32_t f : frames) {
        in += std::to_string(f) + " button down " + button + "\n";
        in += std::to_string(f) + " button up " + button + "\n";
    }
    return in;
}

TEST(Clicks, EachFastClickActsOnTheMenuOpenWhenItCame) {
    const struct {
        const char* what;
        std::string input;
        uint32_t corner;
    } cases[] = {
        {"one fast click: only the first menu", clicks({100}), kSecond},
        {"two: the second menu too", clicks({100, 110}), kThird},
        {"three: the SMenu too", clicks({100, 110, 120}), kDone},
        {"a fast cancel", clicks({100}, "right"), kSecond},
        {"a click held over a few frames", "90 move 400 325\n100 button down left\n105 button up left\n", kSecond},
        {"nothing", "90 move 400 325\n", kFirst},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> screen = HARNplayedScreen(kKestrel, kGame, 150, c.input);
        ASSERT_EQ(screen.size(), 800u * 600u) << c.what;
        EXPECT_EQ(screen[50 * 800 + 50], c.corner) << c.what;
    }
}

// tests/games/click_beside: a button menu (cancel key, cancel rectangle), a configurable
// menu with its item inside that rectangle, and a cell task's SMenu outside it, all open
// at once; a second configurable menu on the same item opens after the button menu ends.
TEST(Clicks, AFastClickReachesTheMenusOpenBesideTheOneItEnds) {
    const std::string game = KESTREL_BINARY_DIR "/games/click_beside";
    const struct {
        const char* what;
        std::string input;
        bool first, second, smenu, ended;
    } cases[] = {
        {"a fast cancel click on the configurable item: the menus open then all take it",
         "90 move 400 425\n100 button down right\n100 button up right\n", true, false, true, true},
        {"a second one reaches the menu opened after the first",
         "90 move 400 425\n100 button down right\n100 button up right\n"
         "110 button down right\n110 button up right\n",
         true, true, true, true},
        {"leaving the rectangle with a fast click on the SMenu's item",
         "90 move 400 325\n100 move 650 325\n100 button down left\n100 button up left\n", false, false, true,
         true},
        {"leaving the rectangle without a click", "90 move 400 325\n100 move 650 325\n", false, false, false, true},
        {"nothing", "90 move 400 425\n", false, false, false, false},
    };
    constexpr uint32_t kOn = 0x00FF00, kOff = 0x202020;
    for (const auto& c : cases) {
        const std::vector<uint32_t> screen = HARNplayedScreen(kKestrel, game, 150, c.input);
        ASSERT_EQ(screen.size(), 800u * 600u) << c.what;
        const bool want[4] = {c.first, c.second, c.smenu, c.ended};
        for (uint32_t k = 0; k < 4; k++)
            EXPECT_EQ(screen[50 * 800 + 100 * k + 50], want[k] ? kOn : kOff) << c.what << ", square " << k + 1;
    }
}

}  // namespace
