// The auto key at a page wait, fed to the executable through --input: the fixture game
// tests/games/click_autokey waits at the end of its first page; in auto mode that page
// ends by itself a second after its text and the second page shows a green square.
#include "harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(AutoKey, ATapAtAPageWaitStartsAutoMode) {
    const struct {
        const char* what;
        const char* input;
        bool secondPage;
    } cases[] = {
        // Pressed and released in the same frame, as a quick tap comes within one tick.
        {"a tap of D", "100 key down D\n100 key up D\n", true},
        {"D held over a few frames", "100 key down D\n104 key up D\n", true},
        {"no key", "", false},
        // A second tap stops auto mode again before the page's second is up.
        {"two taps", "100 key down D\n100 key up D\n120 key down D\n120 key up D\n", false},
    };
    for (const auto& c : cases) {
        const auto screen = HARNplayedScreen(KESTREL_BINARY_DIR "/kestrel", KESTREL_BINARY_DIR "/games/click_autokey",
                                             200, c.input);
        ASSERT_EQ(screen.size(), 800u * 600u) << c.what;
        EXPECT_EQ(screen[50 * 800 + 50] == 0x00FF00, c.secondPage) << c.what;
    }
}

}  // namespace
