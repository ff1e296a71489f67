// The demo game walked with scripted input, its screens compared with golden pictures.
// Each test runs on its own copy of the built game folder, as a player's folder would
// be (the game writes its files there). KESTREL_UPDATE_GOLDEN=1 rewrites the goldens.
#include "app/entry.h"
#include "graphics/cell.h"
#include "script/vars.h"
#include "sound/movie.h"
#include "golden.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/text.h"
#include "graphics/picdecode.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

std::string compareGolden(const std::string& name, const uint32_t* px, int w, int h, int pitchPx) {
    return GOLDENcompareFile(KESTREL_SOURCE_DIR "/tests/golden/" + name + ".png", px, w, h, pitchPx);
}

bool haveJapaneseFaces() { return PLTfontFaces(nullptr, 0) > 0; }

// A fresh copy of build/demo (its archives) in this test's own folder.
std::string demoCopy() {
    namespace fs = std::filesystem;
    const std::string dir = HARNtempDir() + "/demo";
    std::error_code ec;
    fs::copy(KESTREL_BINARY_DIR "/demo", dir, fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(fs::exists(dir + "/Zam_Sys.fpk"));
    return dir;
}

// A left click pressed at frame `at` and released on the next.
void click(uint32_t frame, uint32_t at) {
    if (frame == at) HLqueueMouseButton(0, 1);
    if (frame == at + 1) HLqueueMouseButton(0, 0);
}
int32_t shown(int32_t cell) { return CELLget(cell) ? CELLget(cell)->shown : -1; }

}  // namespace

// The title screen: the game's name and its three items, "start" lit under the pointer.
TEST(DemoGolden, TitleScreen) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    HarnessRun run{demoCopy(), 30, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 1) HLqueueMouseMove(400, 320);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(compareGolden("demo_title", HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth()), "");
}

// "start" clicked on the title, then the two pages of story text, typed into the window
// with a face, a name plate and ruby; a click after the first page's wait turns to the
// second.
TEST(DemoGolden, PagesAndTheClickBetweenThem) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    std::vector<uint32_t> page1;
    HarnessRun run{demoCopy(), 130, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 1) HLqueueMouseMove(400, 320);
        if (frame == 10 || frame == 60) HLqueueMouseButton(0, 1);
        if (frame == 11 || frame == 61) HLqueueMouseButton(0, 0);
        if (frame == 50) page1 = HLscreen();
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    ASSERT_EQ(page1.size(), (size_t)800 * 600);
    EXPECT_EQ(compareGolden("text_demo_page1", page1.data(), 800, 600, 800), "");
    EXPECT_EQ(compareGolden("text_demo_page2", HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth()),
              "");
}

// The same clicks from outside: kestrel --headless --input turns the page, and its
// last screen is the second page's; a malformed line stops the start with its number.
TEST(DemoGolden, ClickedThroughByAnInputFile) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    const std::string dir = HARNtempDir();
    std::ofstream(dir + "/clicks.txt") << "# the pointer first, then start, then the page\n2 move 400 320\n"
                                          "11 button down left\n12 button up left\n61 button down left\n"
                                          "62 button up left\n";
    std::ofstream(dir + "/bad.txt") << "2 move 400 320\n51 button down sideways\n";
    const std::string run = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames 130 ";
    int status = std::system(
        (run + "--input " + dir + "/clicks.txt --screenshot " + dir + "/shot.png " + game + " 2>" + dir + "/err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(dir + "/shot.png", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> px((size_t)800 * 600);
    ASSERT_TRUE(PNGdecode((uint8_t*)px.data(), 4, 800 * 4, file.data(), file.size()));
    EXPECT_EQ(compareGolden("text_demo_page2", px.data(), 800, 600, 800), "");

    status = std::system((run + "--input " + dir + "/bad.txt " + game + " 2>" + dir + "/err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream errIn(dir + "/err");
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("bad.txt:2:"), std::string::npos) << err;
}

// After the story the choice: two captions of a button menu, the one under the pointer lit.
TEST(DemoGolden, TheChoice) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    HarnessRun run{demoCopy(), 430, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 1) HLqueueMouseMove(400, 320);
        if (frame == 10 || frame == 60 || frame == 130) HLqueueMouseButton(0, 1);
        if (frame == 11 || frame == 61 || frame == 131) HLqueueMouseButton(0, 0);
        if (frame == 410) HLqueueMouseMove(300, 520);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(compareGolden("demo_choice", HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth()), "");
}

// "start" on the title; after the story a button menu offers two choices; the first
// shows the backlog screen's controls until their close button is clicked; the close
// box opens the popup menu, whose first button quits.
TEST(DemoMenus, ChoiceBacklogCloseBoxAndQuit) {
    uint32_t lastFrame = 0;
    int32_t chosen = 77, litWhileOver = -1, backlogShown = -1, backlogAfterClose = -1, position = -1;
    bool popupShown = false;
    HarnessRun run{demoCopy(), 1000, {}};
    run.afterFrame = [&](uint32_t frame) {
        lastFrame = frame;
        if (frame == 2) HLqueueMouseMove(400, 320);
        click(frame, 10);  // start
        click(frame, 61);  // the next page
        if (frame == 310) HLqueueMouseMove(300, 520);
        if (frame == 330) litWhileOver = shown(40);
        click(frame, 331);
        if (frame == 340) {
            chosen = GlobalVars[210];
            backlogShown = shown(134);
            HLqueueMouseMove(710, 75);  // the line-up button
        }
        click(frame, 345);
        if (frame == 350) {
            position = GlobalVars[181];
            HLqueueMouseMove(710, 45);  // the close button
        }
        click(frame, 355);
        if (frame == 360) {
            backlogAfterClose = shown(134);
            HLqueueCloseBox();
        }
        if (frame == 365) popupShown = shown(900) == 1;
        if (frame == 370) HLqueueMouseMove(300, 320);
        click(frame, 380);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(litWhileOver, 1);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(backlogShown, 1);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(backlogAfterClose, 0);
    EXPECT_TRUE(popupShown);
    EXPECT_LT(lastFrame, 410u);  // quit through the popup, long before the run's end
}

// The title's "quit" ends the game at once; "settings" opens the settings screen, whose
// items apply at once (music volume, text speed, window mode) and whose "back" returns.
TEST(DemoMenus, TitleSettingsAndQuit) {
    uint32_t lastFrame = 0;
    int32_t settingsShown = -1, music = -1, speed = -1, windowed = -1, titleAgain = -1;
    HarnessRun run{demoCopy(), 1000, {}};
    run.afterFrame = [&](uint32_t frame) {
        lastFrame = frame;
        if (frame == 2) HLqueueMouseMove(400, 370);  // settings
        click(frame, 10);
        if (frame == 15) {
            settingsShown = shown(48);
            HLqueueMouseMove(400, 300);  // music volume
        }
        click(frame, 20);
        if (frame == 25) HLqueueMouseMove(400, 350);  // text speed
        click(frame, 30);
        if (frame == 35) HLqueueMouseMove(400, 400);  // window or fullscreen
        click(frame, 40);
        if (frame == 45) {
            music = GlobalVars[1];
            speed = GlobalVars[15];
            windowed = GlobalVars[215];
            HLqueueMouseMove(400, 450);  // back
        }
        click(frame, 50);
        if (frame == 55) {
            titleAgain = shown(43);
            HLqueueMouseMove(400, 420);  // quit
        }
        click(frame, 60);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(music, 50);
    EXPECT_EQ(speed, 1);
    EXPECT_EQ(windowed, 1);
    EXPECT_EQ(titleAgain, 1);
    EXPECT_LT(lastFrame, 80u);
}

// The choice's second item ends the story with a short movie in a window over the scene.
TEST(DemoGolden, TheEndingMovie) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    bool playing = false;
    std::vector<uint32_t> screen;
    HarnessRun run{demoCopy(), 400, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 2) HLqueueMouseMove(400, 320);
        click(frame, 10);  // start
        click(frame, 61);  // the next page
        if (frame == 310) HLqueueMouseMove(490, 520);
        click(frame, 331);
        if (frame == 340) playing = MOVslots[0].movie != 0;
        if (frame == 370) screen = HLscreen();
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_TRUE(playing);
    ASSERT_EQ(screen.size(), (size_t)800 * 600);
    EXPECT_EQ(compareGolden("demo_movie", screen.data(), 800, 600, 800), "");
}

// The ending chosen from outside: the screenshot of the last frame shows the movie
// window as it was seen then, though the shut-down closes the movie.
TEST(DemoGolden, TheEndingMovieThroughAnInputFile) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    const std::string dir = HARNtempDir();
    // The clicks of TheEndingMovie, each a frame later: an input line reaches the frame it names.
    std::ofstream(dir + "/clicks.txt") << "3 move 400 320\n11 button down left\n12 button up left\n"
                                          "62 button down left\n63 button up left\n311 move 490 520\n"
                                          "332 button down left\n333 button up left\n";
    const std::string run = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames 370 ";
    const int status = std::system(
        (run + "--input " + dir + "/clicks.txt --screenshot " + dir + "/shot.png " + game + " 2>" + dir + "/err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(dir + "/shot.png", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> px((size_t)800 * 600);
    ASSERT_TRUE(PNGdecode((uint8_t*)px.data(), 4, 800 * 4, file.data(), file.size()));
    EXPECT_EQ(compareGolden("demo_movie", px.data(), 800, 600, 800), "");
}
