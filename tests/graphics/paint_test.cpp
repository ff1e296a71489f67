// Nothing stays painted: every area a cell or a movie window leaves is drawn again in
// the next frame. The fixture games tests/games/paint_cells and paint_movie are fed
// clicks and keys, each pressed and released in one frame.
#include "app/entry.h"
#include "platform/headless/headless.h"
#include "sound/movie.h"
#include "fixtures.h"
#include "harness.h"
#include "mpegwriter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kKestrel = KESTREL_BINARY_DIR "/kestrel";
constexpr uint32_t kPage = 0x202020, kRed = 0xFF0000, kBlue = 0x0000FF;

uint32_t at(const std::vector<uint32_t>& screen, int x, int y) { return screen[(size_t)y * 800 + x]; }

TEST(Paint, TheAreaACellLeavesIsDrawnAgain) {
    const struct {
        const char* what;
        const char* input;
        bool movedTo500;
    } cases[] = {
        {"erased", "100 button down left\n100 button up left\n", false},
        {"hidden", "100 key down Left\n100 key up Left\n", false},
        {"moved", "100 key down Right\n100 key up Right\n", true},
    };
    for (const auto& c : cases) {
        const auto screen = HARNplayedScreen(kKestrel, KESTREL_BINARY_DIR "/games/paint_cells", 110, c.input);
        ASSERT_EQ(screen.size(), 800u * 600u) << c.what;
        EXPECT_EQ(at(screen, 150, 150), kPage) << c.what;
        EXPECT_EQ(at(screen, 550, 350), c.movedTo500 ? kRed : kPage) << c.what;
    }
}

// The game with its movie, in a folder of its own.
std::string movieGame(const std::string& game = "paint_movie") {
    const std::string dir = HARNcopyGame(KESTREL_BINARY_DIR "/games/" + game);
    EXPECT_FALSE(dir.empty());
    FIXwrite(dir, "Movie/op.mpg", MPGfile(MpegFixture{}));
    return dir;
}

// The bar is hidden in the tick the movie starts: it is gone from the page round the
// movie's window while the movie plays.
TEST(Paint, ACellHiddenAsAMovieStartsIsGoneWhileItPlays) {
    const auto screen = HARNplayedScreen(kKestrel, movieGame(), 110, "100 button down left\n100 button up left\n");
    ASSERT_EQ(screen.size(), 800u * 600u);
    EXPECT_EQ(at(screen, 700, 530), kPage);  // where the bar was
    EXPECT_NE(at(screen, 120, 60), kPage);   // the movie's window
}

// The square shown while the movie plays is on the screen in the very frame in which
// the movie has ended, with the page drawn whole under the window it leaves.
TEST(Paint, TheFrameAMovieEndsInShowsThePageAsItIsThen) {
    bool played = false, checked = false;
    HarnessRun run{movieGame(), 250, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 100) {
            HLqueueMouseButton(0, 1);
            HLqueueMouseButton(0, 0);
        }
        const bool playing = MOVslots[0].movie && MOVslots[0].playing;
        played |= playing;
        if (played && !playing && !checked) {
            checked = true;
            EXPECT_EQ(at(HLscreen(), 50, 50) & 0xFFFFFF, kBlue) << frame;
            EXPECT_EQ(at(HLscreen(), 120, 60) & 0xFFFFFF, kPage) << frame;
            EXPECT_EQ(at(HLscreen(), 700, 530) & 0xFFFFFF, kPage) << frame;
        }
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_TRUE(checked);
}

// A movie started and closed again in one tick leaves the drawing as the script set it
// after: stopped, so the page stays as last drawn.
TEST(Paint, AMovieClosedInItsFirstTickLeavesTheDrawingStopped) {
    const auto screen = HARNplayedScreen(kKestrel, movieGame("paint_movie_closed"), 110, "100 button down left\n100 button up left\n");
    ASSERT_EQ(screen.size(), 800u * 600u);
    EXPECT_EQ(at(screen, 700, 530) & 0xFFFFFF, 0x00FF00u);  // the bar, as last drawn
    EXPECT_EQ(at(screen, 50, 50) & 0xFFFFFF, kPage);        // the square shown after the stop
}

}  // namespace
