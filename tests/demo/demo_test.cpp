// The demo game walked with scripted input, its screens compared with golden pictures.
// Each test runs on its own copy of the built game folder, as a player's folder would
// be (the game writes its files there). KESTREL_UPDATE_GOLDEN=1 rewrites the goldens.
#include "app/entry.h"
#include "graphics/cell.h"
#include "script/vars.h"
#include "sound/movie.h"
#include "sound/sndcmd.h"
#include "fixtures.h"
#include "golden.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/text.h"
#include "graphics/picdecode.h"
#include "save/history.h"
#include "save/modeflags.h"
#include "save/ring.h"
#include "save/slotsave.h"
#include "save/stateimage.h"
#include "text/msgwin.h"

#include <gtest/gtest.h>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The start-up's quiet second: 66 ticks, one a frame, whose clicks reach no script.
// The frames these tests name count from its end: frame n of a test is frame 66 + n of
// the run, and a run of n frames runs 66 + n.
constexpr uint32_t kQuietFrames = 66;
int32_t runDemo(HarnessRun run) {
    if (run.frames) run.frames += kQuietFrames;
    if (run.afterFrame)
        run.afterFrame = [inner = run.afterFrame](uint32_t frame) {
            if (frame > kQuietFrames) inner(frame - kQuietFrames);
        };
    return HARNrun(run);
}
// The same for the lines of an input file: each frame number moved past the quiet second.
std::string afterQuiet(const std::string& lines) {
    std::string out;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(at, end - at);
        char* rest = nullptr;
        const unsigned long n = std::strtoul(line.c_str(), &rest, 10);
        if (!line.empty() && std::isdigit((unsigned char)line[0])) out += std::to_string(n + kQuietFrames) + rest;
        else out += line;
        if (end < lines.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// The last frame shown.
std::string compareScreen(const std::string& name) {
    return GOLDENcompare(name, HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth());
}

// Pixels of the colour (0xRRGGBB) in the screen's rectangle.
int32_t pixelsOf(uint32_t rgb, int x, int y, int w, int h) {
    int32_t n = 0;
    const std::vector<uint32_t>& s = HLscreen();
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++) n += (s[(size_t)r * 800 + c] & 0xFFFFFFu) == rgb;
    return n;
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
// "start", both pages clicked through, then the run ends at `frames`.
void readTheStory(const std::string& game, uint32_t frames, const std::function<void(uint32_t)>& more = {}) {
    HarnessRun run{game, frames, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 2) HLqueueMouseMove(400, 320);
        click(frame, 10);
        click(frame, 61);
        click(frame, 131);
        if (more) more(frame);
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
}

// The kestrel executable run headless on the game for `frames` frames with the further
// options, its messages in dir/err; its exit code, -1 when it did not exit.
int runKestrel(const std::string& dir, uint32_t frames, const std::string& options, const std::string& game) {
    const std::string cmd = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames " +
                            std::to_string(kQuietFrames + frames) + " " + options + " " + game + " 2>" + dir + "/err";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last screen of such a run driven by the input lines (written to dir/clicks.txt),
// as its --screenshot wrote it; the run must end normally. Empty (and the test failed)
// when it did not, or when the picture does not decode.
std::vector<uint32_t> screenshotOfRun(const std::string& dir, uint32_t frames, const std::string& input,
                                      const std::string& game) {
    std::ofstream(dir + "/clicks.txt") << afterQuiet(input);
    const int code = runKestrel(dir, frames, "--input " + dir + "/clicks.txt --screenshot " + dir + "/shot.png", game);
    EXPECT_EQ(code, 0);
    if (code != 0) return {};
    const std::vector<uint8_t> file = FIXread(dir + "/shot.png");
    std::vector<uint32_t> px((size_t)800 * 600);
    const bool decoded = PNGdecode((uint8_t*)px.data(), 4, 800 * 4, file.data(), file.size());
    EXPECT_TRUE(decoded);
    if (!decoded) return {};
    return px;
}

}  // namespace

// The title screen: the game's name and its three items, "start" lit under the pointer.
TEST(DemoGolden, TitleScreen) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    HarnessRun run{demoCopy(), 30, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 1) HLqueueMouseMove(400, 320);
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
    EXPECT_EQ(compareScreen("demo_title"), "");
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
    EXPECT_EQ(runDemo(run), kExitNormal);
    ASSERT_EQ(page1.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("text_demo_page1", page1.data(), 800, 600, 800), "");
    EXPECT_EQ(compareScreen("text_demo_page2"), "");
}

// The same clicks from outside: kestrel --headless --input turns the page, and its
// last screen is the second page's; a malformed line stops the start with its number.
TEST(DemoGolden, ClickedThroughByAnInputFile) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    const std::string dir = HARNtempDir();
    const std::vector<uint32_t> px = screenshotOfRun(dir, 130,
                                                     "# the pointer first, then start, then the page\n2 move 400 320\n"
                                                     "11 button down left\n12 button up left\n61 button down left\n"
                                                     "62 button up left\n",
                                                     game);
    ASSERT_EQ(px.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("text_demo_page2", px.data(), 800, 600, 800), "");

    std::ofstream(dir + "/bad.txt") << "2 move 400 320\n51 button down sideways\n";
    EXPECT_GT(runKestrel(dir, 130, "--input " + dir + "/bad.txt", game), 0);  // exited, and not 0
    const std::vector<uint8_t> errBytes = FIXread(dir + "/err");
    const std::string err(errBytes.begin(), errBytes.end());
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
    EXPECT_EQ(runDemo(run), kExitNormal);
    EXPECT_EQ(compareScreen("demo_choice"), "");
}

// "start" on the title; after the story a button menu offers two choices; the first
// shows the backlog screen's controls until their close button is clicked; the close
// box opens the popup menu, whose first button quits.
TEST(DemoMenus, ChoiceBacklogCloseBoxAndQuit) {
    uint32_t lastFrame = 0;
    int32_t chosen = 77, litWhileOver = -1, backlogShown = -1, backlogAfterClose = -1, position = -1;
    bool popupShown = false;
    readTheStory(demoCopy(), 1000, [&](uint32_t frame) {
        lastFrame = frame;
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
    });
    EXPECT_EQ(litWhileOver, 1);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(backlogShown, 1);
    EXPECT_EQ(position, 1);  // of the three pages in the history (the choice's the newest), the second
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
        if (frame == 2) HLqueueMouseMove(400, 420);  // settings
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
            HLqueueMouseMove(400, 470);  // quit
        }
        click(frame, 60);
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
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
    readTheStory(demoCopy(), 400, [&](uint32_t frame) {
        if (frame == 310) HLqueueMouseMove(490, 520);
        click(frame, 331);
        if (frame == 340) playing = MOVslots[0].movie != 0;
        if (frame == 370) screen = HLscreen();
    });
    EXPECT_TRUE(playing);
    ASSERT_EQ(screen.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("demo_movie", screen.data(), 800, 600, 800), "");
}

// The ending chosen from outside: the screenshot of the last frame shows the movie
// window as it was seen then, though the shut-down closes the movie.
TEST(DemoGolden, TheEndingMovieThroughAnInputFile) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    const std::string dir = HARNtempDir();
    // The clicks of TheEndingMovie, each a frame later: an input line reaches the frame it names.
    const std::vector<uint32_t> px = screenshotOfRun(dir, 370,
                                                     "3 move 400 320\n11 button down left\n12 button up left\n"
                                                     "62 button down left\n63 button up left\n132 button down left\n"
                                                     "133 button up left\n311 move 490 520\n"
                                                     "332 button down left\n333 button up left\n",
                                                     game);
    ASSERT_EQ(px.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("demo_movie", px.data(), 800, 600, 800), "");
}

namespace {
constexpr uint8_t kKeyE = 0x12, kKeyD = 0x20;  // the skip and auto keys
// The character delay of the story's message window (id 2).
int32_t storyDelay() {
    for (const MsgWin& w : MsgWinTable)
        if (w.id == 2) return w.charDelay;
    return -1;
}
void key(uint32_t frame, uint32_t at, uint8_t code) {
    if (frame == at) HLqueueKey(code, 1);
    if (frame == at + 1) HLqueueKey(code, 0);
}
}  // namespace

// The backlog lists the pages read, the choice's page the newest; a line up replays the
// second page into the message window, in the replay's colours, among the backlog's
// controls.
TEST(DemoGolden, TheBacklogReplaysAPastPage) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    int32_t pages = -1, position = -1;
    std::vector<uint32_t> screen;
    readTheStory(demoCopy(), 200, [&](uint32_t frame) {
        if (frame == 150) HLqueueMouseMove(300, 520);
        click(frame, 170);  // the backlog
        if (frame == 178) HLqueueMouseMove(710, 75);
        click(frame, 184);  // a line up
        if (frame == 195) {
            pages = GlobalVars[180];
            position = GlobalVars[181];
            screen = HLscreen();
        }
    });
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(position, 1);
    ASSERT_EQ(screen.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("demo_backlog_replay", screen.data(), 800, 600, 800), "");
}

// A second run in the same folder: the pages read in the first are read pages now.
// They type at the read pages' speed; the skip key (E) flies over them, drawing each
// once with the skip badge, and stops at the choice; the auto key (D) turns them by
// itself.
TEST(DemoGolden, ReadPagesInSkipAndAutoMode) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    int32_t firstReadState = -1, firstDelay = -1;
    readTheStory(game, 150, [&](uint32_t frame) {
        if (frame == 20) {
            firstReadState = PageReadState;
            firstDelay = storyDelay();
        }
    });
    EXPECT_EQ(firstReadState, 0);
    EXPECT_TRUE(std::filesystem::exists(game + "/Zam_gbl.dat"));

    int32_t readState = -1, delay = -1, skipping = -1, stoppedAtChoice = -1;
    std::vector<uint32_t> skipped;
    HarnessRun run{game, 60, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 2) HLqueueMouseMove(400, 320);
        click(frame, 10);
        if (frame == 15) {
            readState = PageReadState;
            delay = storyDelay();
        }
        key(frame, 19, kKeyE);
        if (frame == 21) {
            skipping = (VmModeFlags & MF_SKIP) != 0;
            skipped = HLscreen();
        }
        if (frame == 55) stoppedAtChoice = shown(42) == 1 && (VmModeFlags & MF_SKIP) == 0;
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
    EXPECT_EQ(readState, 1);
    EXPECT_LT(delay, firstDelay);
    EXPECT_EQ(skipping, 1);
    EXPECT_EQ(stoppedAtChoice, 1);
    ASSERT_EQ(skipped.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("demo_skip", skipped.data(), 800, 600, 800), "");

    // Auto mode: no clicks after "start"; each page waits its time and turns.
    int32_t autoOn = -1, choiceAt = -1;
    HarnessRun autoRun{game, 400, {}};
    autoRun.afterFrame = [&](uint32_t frame) {
        if (frame == 2) HLqueueMouseMove(400, 320);
        click(frame, 10);
        key(frame, 14, kKeyD);
        if (frame == 20) autoOn = (VmModeFlags & MF_AUTO) != 0;
        if (choiceAt < 0 && shown(42) == 1) choiceAt = (int32_t)frame;
    };
    EXPECT_EQ(runDemo(autoRun), kExitNormal);
    EXPECT_EQ(autoOn, 1);
    EXPECT_GT(choiceAt, 100);  // two waits of 60 ticks
    EXPECT_LT(choiceAt, 250);
}

// The settings changed in one run (music 50, fast text) are the settings of the next,
// kept in the global save in the game's folder: its settings screen shows them.
TEST(DemoGolden, TheSettingsSurviveARestart) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    HarnessRun first{game, 100, {}};
    first.afterFrame = [&](uint32_t frame) {
        if (frame == 2) HLqueueMouseMove(400, 420);  // settings
        click(frame, 10);
        if (frame == 15) HLqueueMouseMove(400, 300);  // music volume
        click(frame, 20);
        if (frame == 25) HLqueueMouseMove(400, 350);  // text speed
        click(frame, 30);
    };
    EXPECT_EQ(runDemo(first), kExitNormal);
    ASSERT_TRUE(std::filesystem::exists(game + "/Zam_gbl.dat"));

    int32_t music = -1, speed = -1;
    HarnessRun second{game, 30, {}};
    second.afterFrame = [&](uint32_t frame) {
        if (frame == 1) {
            music = GlobalVars[1];
            speed = GlobalVars[214];
        }
        if (frame == 2) HLqueueMouseMove(400, 420);
        click(frame, 10);
        if (frame == 15) HLqueueMouseMove(600, 100);  // away from the items
    };
    EXPECT_EQ(runDemo(second), kExitNormal);
    EXPECT_EQ(music, 50);
    EXPECT_EQ(speed, 1);
    EXPECT_EQ(compareScreen("demo_settings_kept"), "");
}

namespace {
// From the story's end: the choice's "save" item, then slot `slot` (0 to 2) of the save
// screen, from frame `at`; the screen shows the slot's new date afterwards.
void saveAtTheChoice(uint32_t frame, uint32_t at, int32_t slot) {
    if (frame == at) HLqueueMouseMove(400, 520);
    click(frame, at + 10);
    if (frame == at + 15) HLqueueMouseMove(400, 200 + 100 * slot);
    click(frame, at + 25);
}
// On the title: "continue", then slot 1 of the load screen.
void loadSlotOneFromTheTitle(uint32_t frame) {
    if (frame == 2) HLqueueMouseMove(400, 370);
    click(frame, 10);
    if (frame == 15) HLqueueMouseMove(400, 200);
    click(frame, 25);
}
int32_t newestPage() {
    return PageHistory.count > 0 ? (int32_t)(PageHistory.entries[PageHistory.count - 1] & 0xFFFFFFFu) : -1;
}
}  // namespace

// A page saved in one run is loaded from the title of the next: "continue" shows the
// slot with the date of saving (the virtual calendar starts at 2000-01-01 00:00:00; the
// save was made 3.6 s in) and a thumbnail of its page, the other slots empty; a click
// on the slot, and the choice page comes back as it was saved, its history and its
// music (by the music's registry key) with it.
TEST(DemoGolden, APageSavedAndLoadedFromTheTitle) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    readTheStory(game, 200, [&](uint32_t frame) { saveAtTheChoice(frame, 150, 0); });
    ASSERT_EQ(std::filesystem::file_size(game + "/Save/Zam_s00.dat"), kSlotFileSize);

    int32_t page = -1, pages = -1;
    uint32_t music = 0;
    std::string bgm;
    std::vector<int32_t> dates;
    int32_t thumbnailPixels = -1, emptyThumbnailPixels = -1;
    HarnessRun run{game, 80, {}};
    run.afterFrame = [&](uint32_t frame) {
        loadSlotOneFromTheTitle(frame);
        if (frame == 20) {
            dates.assign(GlobalVars + 240, GlobalVars + 258);
            // Slot 1's thumbnail at (208, 158), 112 x 84: the page, not the black it is on.
            thumbnailPixels = 112 * 84 - pixelsOf(0, 208, 158, 112, 84);
            emptyThumbnailPixels = 112 * 84 - pixelsOf(0, 208, 258, 112, 84);
        }
        if (frame == 60) {
            pages = PageHistory.count;
            page = newestPage();
            music = CurrentMusic.fileId;
            bgm = BgmName;
        }
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(pages, 3);
    const std::vector<int32_t> stamp{2000, 1, 1, 0, 0, 3};
    ASSERT_EQ(dates.size(), 18u);
    EXPECT_EQ(std::vector<int32_t>(dates.begin(), dates.begin() + 6), stamp);
    EXPECT_EQ(dates[7], 0);  // slots 2 and 3: month 0, empty
    EXPECT_EQ(dates[13], 0);
    EXPECT_GT(thumbnailPixels, 112 * 84 / 2);
    EXPECT_EQ(emptyThumbnailPixels, 0);
    EXPECT_EQ(music, 21u);  // "Sound\\bgm.ogg", id 20
    EXPECT_NE(bgm.find("bgm"), std::string::npos) << bgm;
    EXPECT_EQ(compareScreen("demo_saved_reloaded"), "");
}

namespace {
// Whether slot 0 of the game's folder reads as a valid save, by the engine in a short run.
bool slotZeroValid(const std::string& game) {
    bool valid = false;
    HarnessRun run{game, 2, {}};
    run.afterFrame = [&](uint32_t frame) {
        static SaveStateImage image;
        if (frame == 1) valid = SAVreadSlot(0, &image, nullptr);
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
    return valid;
}
}  // namespace

// The game saved into slot 1 again and again (the choice's "save", the slot, back) by a
// kestrel process killed by SIGKILL at a random moment, so now and then in the middle of
// writing: the slot always holds a whole save, the earlier one or the new, and it loads.
TEST(DemoSaves, ASaveKilledMidWriteLeavesThePreviousSaveLoadable) {
    const std::string game = demoCopy();
    readTheStory(game, 200, [&](uint32_t frame) { saveAtTheChoice(frame, 150, 0); });
    ASSERT_TRUE(slotZeroValid(game));

    const std::string dir = HARNtempDir();
    {
        std::ostringstream in;
        in << "3 move 400 320\n11 button down left\n12 button up left\n62 button down left\n"
              "63 button up left\n132 button down left\n133 button up left\n";
        for (uint32_t i = 0, f = 150; i < 2000; i++, f += 12)
            in << f << " move 400 520\n" << f + 1 << " button down left\n" << f + 2 << " button up left\n"
               << f + 4 << " move 400 200\n" << f + 5 << " button down left\n" << f + 6 << " button up left\n"
               << f + 8 << " button down left\n" << f + 9 << " button up left\n";
        std::ofstream(dir + "/saves.txt") << afterQuiet(in.str());
    }
    const uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    const std::string input = dir + "/saves.txt";
    for (int32_t attempt = 0; attempt < 5; attempt++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execl(KESTREL_BINARY_DIR "/kestrel", "kestrel", "--headless", "--frames", "30000", "--input",
                  input.c_str(), game.c_str(), (char*)nullptr);
            _exit(127);
        }
        // The saves start a quarter of a second in and come every few milliseconds.
        usleep(std::uniform_int_distribution<useconds_t>(250000, 1000000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed; seed " << seed;
        EXPECT_EQ(std::filesystem::file_size(game + "/Save/Zam_s00.dat"), kSlotFileSize) << "seed " << seed;
        EXPECT_TRUE(slotZeroValid(game)) << "attempt " << attempt << ", seed " << seed;
    }

    // And it loads from the title: the choice's page comes back.
    int32_t page = -1;
    bool choiceShown = false;
    HarnessRun run{game, 60, {}};
    run.afterFrame = [&](uint32_t frame) {
        loadSlotOneFromTheTitle(frame);
        if (frame == 55) {
            page = newestPage();
            choiceShown = shown(42) == 1;
        }
    };
    EXPECT_EQ(runDemo(run), kExitNormal);
    EXPECT_EQ(page, 3);
    EXPECT_TRUE(choiceShown);
}

// The popup's "the page before" steps back through the memory saves, one page a time:
// from the choice to the second page, then to the first, which waits for its click
// again, the choice's items gone; clicks go on from there to the choice again.
TEST(DemoSaves, ThePopupStepsBackThroughTheMemorySaves) {
    int32_t ring = -1, afterOne = -1, afterTwo = -1, onAgain = -1, choiceGone = -1, choiceAgain = -1;
    bool popup = false;
    readTheStory(demoCopy(), 330, [&](uint32_t frame) {
        if (frame == 150) {
            ring = RingTop;
            HLqueueCloseBox();
        }
        if (frame == 155) {
            popup = shown(900) == 1;
            HLqueueMouseMove(400, 324);  // the page before
        }
        click(frame, 160);
        if (frame == 170) {
            afterOne = newestPage();
            HLqueueCloseBox();
        }
        click(frame, 180);
        if (frame == 190) {
            afterTwo = newestPage();
            choiceGone = shown(42) == 0;
            HLqueueMouseMove(400, 100);
        }
        click(frame, 200);
        if (frame == 250) onAgain = newestPage();
        click(frame, 270);
        if (frame == 320) choiceAgain = shown(42) == 1 && newestPage() == 3;
    });
    EXPECT_EQ(ring, 3);  // one memory save a page
    EXPECT_TRUE(popup);
    EXPECT_EQ(afterOne, 2);
    EXPECT_EQ(afterTwo, 1);
    EXPECT_EQ(onAgain, 2);
    EXPECT_EQ(choiceGone, 1);
    EXPECT_EQ(choiceAgain, 1);
}

// Choices are remembered across runs in the global save: in a second run the choice
// shows the backlog item, taken in the first, in the taken choices' colour, and the
// ending, flagged once the backlog was seen, in the flagged colour; the save item,
// never taken, stays in the normal one.
TEST(DemoSaves, ChoicesAreRememberedAcrossRuns) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    readTheStory(game, 200, [&](uint32_t frame) {
        if (frame == 150) HLqueueMouseMove(300, 520);
        click(frame, 160);  // the backlog
        if (frame == 170) HLqueueMouseMove(710, 45);
        click(frame, 180);  // its close button
    });
    // The normal, taken and flagged colours of the caption colour (12) in the engine's
    // first three colour tables.
    constexpr uint32_t kNormal = 0xFFA000, kTaken = 0x882800, kFlagged = 0xFF90F0;
    int32_t counts[3][3] = {};
    readTheStory(game, 160, [&](uint32_t frame) {
        if (frame == 150) HLqueueMouseMove(400, 100);  // over none of the items
        if (frame == 155)
            for (int i = 0; i < 3; i++) {
                const uint32_t colours[3] = {kNormal, kTaken, kFlagged};
                for (int c = 0; c < 3; c++) counts[i][c] = pixelsOf(colours[c], 220 + 120 * i, 500, 120, 40);
            }
    });
    EXPECT_EQ(counts[0][0], 0);
    EXPECT_GT(counts[0][1], 100);  // the backlog: taken
    EXPECT_GT(counts[1][0], 100);  // save: normal
    EXPECT_EQ(counts[1][1] + counts[1][2], 0);
    EXPECT_EQ(counts[2][0], 0);
    EXPECT_GT(counts[2][2], 100);  // the ending: flagged
}
