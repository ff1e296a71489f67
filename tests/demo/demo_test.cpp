// The demo game played with scripted input, as a player would: its title, the story's
// pages, the choice and both routes to their endings and back to the title; the buttons
// on the message window (backlog, save, load, settings, title) and the close box's
// popup; its screens compared with golden pictures and its sound read from --audio.
// Each test runs on its own copy of the built game folder, as a player's folder would be
// (the game writes its files there). KESTREL_UPDATE_GOLDEN=1 rewrites the goldens.
//
// Every walk is a text of input lines, the same that `kestrel --input` reads: in-process
// runs feed them through the headless queue, whole runs of the executable read them as a
// file. The first click comes at frame 100, after the start's quiet second whether frame
// 1 runs that second or not; every later time is counted from it with room to spare.
#include "app/entry.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "input/cursor.h"
#include "frame/compose.h"
#include "script/vars.h"
#include "sound/movie.h"
#include "sound/sndcmd.h"
#include "fixtures.h"
#include "golden.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/headless/inputfile.h"
#include "platform/text.h"
#include "graphics/picdecode.h"
#include "save/history.h"
#include "script/modeflags.h"
#include "save/ring.h"
#include "save/slotsave.h"
#include "save/stateimage.h"
#include "text/msgwin.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <fstream>
#include <string>
#include <vector>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool haveJapaneseFaces() { return PLTfontFaces(nullptr, 0) > 0; }
#define NEED_FACES() \
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)"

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

// ---------------------------------------------------------------- walks
// Places on the screen, from the game's layout.
struct At {
    int x, y;
};
constexpr At kStartItem{400, 362}, kContinueItem{400, 416}, kSettingsItem{400, 470}, kQuitItem{400, 524};
constexpr At kAway{400, 250};  // over the scene, on no button
constexpr At kChoiceItem[2] = {{580, 220}, {580, 304}};
// The window's buttons: log, auto, skip, save, load, settings, title.
constexpr At kBar[7] = {{302, 574}, {374, 574}, {446, 574}, {518, 574}, {590, 574}, {662, 574}, {734, 574}};
constexpr At kSlot[4] = {{215, 205}, {585, 205}, {215, 385}, {585, 385}};
constexpr At kBack{400, 522};
At settingLess(int row) { return {382, 152 + 64 * row}; }
At settingMore(int row) { return {662, 152 + 64 * row}; }
constexpr At kLogClose{733, 45}, kLogUp{643, 115};

constexpr uint32_t kStart = 100;  // the click on "start"
constexpr uint32_t kPage = 130;   // each page's text and its voice are out well within this
// The click that ends page k of the walk (1 = the first page).
constexpr uint32_t pageEnd(int k) { return kStart + kPage * (uint32_t)k; }
// The ending's movie (4 s, 267 ticks) is over, its card shown.
constexpr uint32_t kCardClick = pageEnd(11) + 420;

std::string move(uint32_t f, At a) { return std::to_string(f) + " move " + std::to_string(a.x) + " " + std::to_string(a.y) + "\n"; }
std::string click(uint32_t f) {
    return std::to_string(f) + " button down left\n" + std::to_string(f + 1) + " button up left\n";
}
// The pointer to a, then a click there.
std::string clickOn(uint32_t f, At a) { return move(f - 6, a) + click(f); }
// "Start" on the title, then the clicks that end pages 1 to `pages`.
std::string story(int pages) {
    std::string s = move(2, kStartItem) + click(kStart) + move(kStart + 6, kAway);
    for (int k = 1; k <= pages; k++) s += click(pageEnd(k));
    return s;
}
// The whole story on route `item` of the choice (page 8), its three pages, then the ending's
// card clicked away, and the pointer over "start" on the title again.
std::string route(int item) {
    return story(7) + clickOn(pageEnd(8), kChoiceItem[item]) + move(pageEnd(8) + 6, kAway) + click(pageEnd(9)) +
           click(pageEnd(10)) + click(pageEnd(11)) + click(kCardClick) + move(kCardClick + 6, kStartItem);
}

std::vector<HLinputEvent> parse(const std::string& input) {
    std::vector<HLinputEvent> events;
    HLinputError error;
    EXPECT_TRUE(HLparseInput(input.data(), input.size(), &events, &error)) << error.line << ": " << error.why;
    return events;
}
// An in-process run fed with the input lines; `each` after every frame.
void play(const std::string& game, uint32_t frames, const std::string& input, const std::function<void(uint32_t)>& each = {}) {
    const std::vector<HLinputEvent> events = parse(input);
    size_t next = 0;
    HarnessRun run{game, frames, {}};
    run.afterFrame = [&](uint32_t frame) {
        // A line of frame f reaches the engine at the start of frame f.
        while (next < events.size() && events[next].frame <= frame + 1) HLqueueInputEvent(events[next++]);
        if (each) each(frame);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
}

// The kestrel executable run headless on the game for `frames` frames with the further
// options, its messages in dir/err; its exit code, -1 when it did not exit.
int runKestrel(const std::string& dir, uint32_t frames, const std::string& options, const std::string& game) {
    const std::string cmd = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames " +
                            std::to_string(frames) + " " + options + " " + game + " 2>" + dir + "/err";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// The last screen of such a run driven by the input lines, as its --screenshot wrote it;
// the run must end normally. Empty (and the test failed) when it did not.
std::vector<uint32_t> screenshotOfRun(const std::string& dir, uint32_t frames, const std::string& input, const std::string& game,
                                      const std::string& more = "") {
    std::ofstream(dir + "/walk.txt") << input;
    const int code = runKestrel(dir, frames, "--input " + dir + "/walk.txt --screenshot " + dir + "/shot.png " + more, game);
    EXPECT_EQ(code, 0);
    if (code != 0) return {};
    const std::vector<uint8_t> file = FIXread(dir + "/shot.png");
    std::vector<uint32_t> px((size_t)800 * 600);
    const bool decoded = PNGdecode((uint8_t*)px.data(), 4, 800 * 4, file.data(), file.size());
    EXPECT_TRUE(decoded);
    if (!decoded) return {};
    return px;
}

std::string compareScreen(const std::string& name) {
    return GOLDENcompare(name, HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth());
}
std::string compare(const std::string& name, const std::vector<uint32_t>& px) {
    if (px.size() != (size_t)800 * 600) return "no screen kept";
    return GOLDENcompare(name, px.data(), 800, 600, 800);
}
int32_t shown(int32_t cell) { return CELLget(cell) ? CELLget(cell)->shown : -1; }
int32_t newestPage() {
    return PageHistory.count > 0 ? (int32_t)(PageHistory.entries[PageHistory.count - 1] & 0xFFFFFFFu) : -1;
}
std::vector<int32_t> historyPages() {
    std::vector<int32_t> pages;
    for (int32_t i = 0; i < PageHistory.count; i++) pages.push_back((int32_t)(PageHistory.entries[i] & 0xFFFFFFFu));
    return pages;
}
// Pixels of the colour (0xRRGGBB) in a rectangle of the screen.
int32_t pixelsOf(const std::vector<uint32_t>& s, uint32_t rgb, int x, int y, int w, int h) {
    int32_t n = 0;
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++) n += (s[(size_t)r * 800 + c] & 0xFFFFFFu) == rgb;
    return n;
}
// Pixels that differ between two screens in a rectangle.
int32_t changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y, int w, int h) {
    int32_t n = 0;
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++) n += (a[(size_t)r * 800 + c] & 0xFFFFFFu) != (b[(size_t)r * 800 + c] & 0xFFFFFFu);
    return n;
}

// The title cells: its picture (70) and its items' plates (72).
bool titleShown() { return shown(70) == 1 && shown(72) == 1; }

}  // namespace

// The title: its own picture with the game's name, and four items, "start" lit under
// the pointer.
TEST(DemoGolden, TitleScreen) {
    NEED_FACES();
    bool title = false;
    play(demoCopy(), 90, move(2, kStartItem), [&](uint32_t frame) {
        if (frame == 89) title = titleShown() && shown(73) == 1 && shown(74) == 0;
    });
    EXPECT_TRUE(title);
    EXPECT_EQ(compareScreen("demo_title"), "");
}

// The sheet of the pointer and the page-wait feather has hard edges on its key colour:
// each pixel is the key exactly or a colour of the shapes, none a blend of a shape with
// the key's green (which the key does not match, so that it showed as a green fringe
// round the feather on every page and round the popup's arrow). No colour of the shapes
// (dark and light blue-white, the feather's browns) has more green than red or blue.
TEST(DemoGolden, TheCursorSheetHasNoGreenFringe) {
    int32_t key = -1, shape = -1, tinted = -1;
    HarnessRun run{demoCopy(), 2, {}};
    run.afterFrame = [&](uint32_t frame) {
        const DXGLSurface* s = DXGLsurf(kSurfaceSheet);
        if (frame != 1 || !s || s->bytesPerPixel != 4) return;
        key = shape = tinted = 0;
        for (int32_t y = 0; y < s->height; y++)
            for (int32_t x = 0; x < s->width; x++) {
                uint32_t v;
                std::memcpy(&v, s->pixels + (size_t)y * s->pitch + (size_t)x * 4, 4);
                const uint32_t r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
                if ((v & 0xFFFFFFu) == 0x00FF00u) key++;
                else shape++, tinted += g > std::max(r, b);
            }
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_GT(key, 0);
    EXPECT_GT(shape, 13 * 150);  // thirteen feathers and five arrows at least
    EXPECT_EQ(tinted, 0);
}

namespace {
// The relative luminance of a 0x..RRGGBB colour, as contrast is measured for text.
double luminance(uint32_t c) {
    auto lin = [](uint32_t v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c >> 16 & 0xFF) + 0.7152 * lin(c >> 8 & 0xFF) + 0.0722 * lin(c & 0xFF);
}
}  // namespace

// Text on the game's screens stands out from what lies behind it by 4.5 to 1 at least:
// in each text area of the kept screens, the text's own pixels (its colour exactly)
// against the quarter of the pixels behind it nearest its brightness, in the message
// window over the day scene, the name plate, the window's buttons, the title's logo and
// items (the lit one too), the choice, the save and settings screens and the endings'
// cards.
TEST(DemoGolden, TextStandsOutFromWhatLiesBehindIt) {
    const struct {
        const char* golden;
        int x, y, w, h;
        uint32_t text;
    } areas[] = {
        {"demo_page", 160, 452, 590, 104, 0xFFFFFF}, {"demo_page", 42, 419, 156, 26, 0xFFFFFF},
        {"demo_title", 190, 86, 420, 80, 0xFFFFFF},  {"demo_title", 280, 394, 240, 158, 0xFFFFFF},
        {"demo_choice", 391, 191, 378, 58, 0xFFFFFF}, {"demo_choice", 391, 275, 378, 58, 0xFFFFFF}, {"demo_save", 40, 130, 720, 330, 0xFFFFFF},
        {"demo_settings", 80, 130, 680, 300, 0xFFFFFF}, {"demo_ending1", 0, 190, 800, 160, 0xFFFFFF},
        {"demo_ending2", 0, 190, 800, 160, 0xFFFFFF},
        // The buttons' labels on the window, and dark text on the lit plates.
        {"demo_page", 268, 562, 504, 24, 0xFFFFFF}, {"demo_title", 281, 341, 238, 42, 0x000060},
    };
    for (const auto& a : areas) {
        SCOPED_TRACE(std::string(a.golden) + " at " + std::to_string(a.x) + ", " + std::to_string(a.y));
        const std::vector<uint8_t> file = FIXread(KESTREL_SOURCE_DIR "/tests/golden/" + std::string(a.golden) + ".png");
        std::vector<uint32_t> px((size_t)800 * 600);
        ASSERT_TRUE(PNGdecode((uint8_t*)px.data(), 4, 800 * 4, file.data(), file.size()));
        auto at = [&](int x, int y) { return px[(size_t)y * 800 + x] & 0xFFFFFFu; };
        int32_t textPixels = 0;
        std::vector<double> behind;
        for (int y = a.y; y < a.y + a.h; y++)
            for (int x = a.x; x < a.x + a.w; x++) {
                if (at(x, y) == a.text) {
                    textPixels++;
                    continue;
                }
                // Behind the text: 3 to 6 pixels from it (its smoothed edges and its
                // outline are nearer).
                int nearest = 9;
                for (int dy = -6; dy <= 6; dy++)
                    for (int dx = -6; dx <= 6; dx++) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < 800 && yy < 600 && at(xx, yy) == a.text)
                            nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
                    }
                if (nearest >= 3 && nearest <= 6) behind.push_back(luminance(at(x, y)));
            }
        EXPECT_GT(textPixels, 50);
        ASSERT_FALSE(behind.empty());
        // The quarter of what lies behind it nearest the text's own brightness counts (a
        // thin border or a few smoothed pixels of small text may come nearer still).
        std::sort(behind.begin(), behind.end());
        const double text = luminance(a.text);
        const double nearest = text > 0.5 ? behind[behind.size() * 3 / 4] : behind[behind.size() / 4];
        EXPECT_GE((std::max(text, nearest) + 0.05) / (std::min(text, nearest) + 0.05), 4.5);
    }
}

// Each route from the title: eleven pages typed with faces, name plates and voices (the
// day, a wipe to the evening, the choice at page 8, the route's own three pages), its
// ending's movie, which moves, its card, and a click back to the title. Route 0 also
// keeps a story page (page 4: the scene, the heroine, the kestrel, the window with her
// face, name plate, ruby, typed text and wait icon) and the choice.
TEST(DemoFlow, EachRouteToItsEndingAndBackToTheTitle) {
    NEED_FACES();
    const struct {
        int item;
        std::vector<int32_t> pages;
        const char* card;
    } routes[] = {{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "demo_ending1"}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14}, "demo_ending2"}};
    for (const auto& r : routes) {
        SCOPED_TRACE(r.card);
        std::vector<uint32_t> page4, choice, movieA, movieB, card;
        std::vector<int32_t> pages;
        bool movie = false, plateOnPage4 = false, faceOnPage4 = false, titleAgain = false;
        int32_t scene = -1;
        play(demoCopy(), kCardClick + 40, route(r.item), [&](uint32_t frame) {
            if (frame == pageEnd(3) + 110) {
                page4 = HLscreen();
                plateOnPage4 = shown(4) == 1;
                faceOnPage4 = shown(64) == 1;
            }
            if (frame == pageEnd(8) - 3) choice = HLscreen();
            if (frame == pageEnd(11) - 3) {
                pages = historyPages();
                scene = CELLget(0) ? CELLget(0)->srcSurface : -1;
            }
            if (frame == pageEnd(11) + 100) {
                movie = MOVslots[0].movie != 0;
                movieA = HLscreen();
            }
            if (frame == pageEnd(11) + 160) movieB = HLscreen();
            if (frame == kCardClick - 3) card = HLscreen();
            if (frame == kCardClick + 39) titleAgain = titleShown() && shown(0) == 0 && shown(3) == 0;
        });
        EXPECT_EQ(pages, r.pages);
        EXPECT_EQ(scene, r.item == 0 ? 11 : 12);  // the evening, or the night
        EXPECT_TRUE(movie);
        ASSERT_EQ(movieA.size(), movieB.size());
        EXPECT_GT(changed(movieA, movieB, 0, 0, 800, 600), 500);  // the movie moves
        EXPECT_EQ(compare(r.card, card), "");
        EXPECT_TRUE(titleAgain);
        EXPECT_EQ(compareScreen("demo_title"), "");
        if (r.item == 0) {
            EXPECT_TRUE(plateOnPage4);
            EXPECT_TRUE(faceOnPage4);
            EXPECT_EQ(compare("demo_page", page4), "");
            EXPECT_EQ(compare("demo_choice", choice), "");
        }
    }
}

// The same walks from outside, through input files: each route ends on the title, as the
// last screenshot shows; the global save now holds the pages read. A malformed line stops
// the start with its number.
TEST(DemoFlow, BothRoutesThroughInputFiles) {
    NEED_FACES();
    for (int item = 0; item < 2; item++) {
        SCOPED_TRACE(item);
        const std::string game = demoCopy();
        const std::string dir = HARNtempDir() + "/run" + std::to_string(item);
        std::filesystem::create_directories(dir);
        EXPECT_EQ(compare("demo_title", screenshotOfRun(dir, kCardClick + 40, route(item), game)), "");
        EXPECT_TRUE(std::filesystem::exists(game + "/Zam_gbl.dat"));
    }
    const std::string dir = HARNtempDir();
    std::ofstream(dir + "/bad.txt") << "2 move 400 320\n51 button down sideways\n";
    EXPECT_GT(runKestrel(dir, 130, "--input " + dir + "/bad.txt", demoCopy()), 0);  // exited, and not 0
    const std::vector<uint8_t> errBytes = FIXread(dir + "/err");
    EXPECT_NE(std::string(errBytes.begin(), errBytes.end()).find("bad.txt:2:"), std::string::npos);
}

namespace {
// Sound of a --audio file, by tick: a tick is 15 ms, 661.5 stereo frames at 44.1 kHz.
struct Ticks {
    std::vector<int16_t> s;  // interleaved stereo
    size_t ticks() const { return (size_t)std::llround(s.size() / 2 / 661.5); }
    // The mean square of tick t's left channel (t from 1).
    double power(size_t t) const {
        const size_t a = (size_t)((t - 1) * 661.5), b = std::min(s.size() / 2, (size_t)(t * 661.5));
        double sum = 0;
        for (size_t i = a; i < b; i++) sum += (double)s[2 * i] * s[2 * i];
        return b > a ? sum / (b - a) : 0;
    }
};
Ticks readWav(const std::string& path) {
    const std::vector<uint8_t> f = FIXread(path);
    Ticks t;
    if (f.size() < 44) return t;
    t.s.resize((f.size() - 44) / 2);
    std::memcpy(t.s.data(), f.data() + 44, t.s.size() * 2);
    return t;
}
// The first tick from `from` on whose sound is loud (after silence).
size_t firstLoud(const Ticks& t, size_t from, size_t to) {
    for (size_t k = from; k <= to && k <= t.ticks(); k++)
        if (t.power(k) > 1e5) return k;
    return 0;
}
// On the title: the settings from frame f, the music turned down to 0 there, and the
// title again by frame f + 150.
std::string musicOff(uint32_t f) {
    std::string s = clickOn(f, kSettingsItem) + move(f + 20, settingLess(0));
    for (int i = 0; i < 4; i++) s += click(f + 40 + 20 * i);  // music 80 -> 0
    return s + clickOn(f + 140, kBack);
}
// A run of the executable with the input lines and its sound; off: what the run's ticks
// exceed its frames by (frame f of the input is tick f + off).
Ticks soundOfRun(const std::string& game, uint32_t frames, const std::string& input, size_t* off) {
    const std::string dir = HARNtempDir();
    std::ofstream(dir + "/walk.txt") << input;
    EXPECT_EQ(runKestrel(dir, frames, "--input " + dir + "/walk.txt --audio " + dir + "/out.wav", game), 0);
    Ticks t = readWav(dir + "/out.wav");
    EXPECT_GE(t.ticks(), frames);
    *off = t.ticks() >= frames ? t.ticks() - frames : 0;
    return t;
}
}  // namespace

// The sound of a walk, from --audio: the title's music from the first tick, and looping
// (a stretch of it again one loop later, as it was); then the music turned down to 0 on
// the settings screen, so that what follows stands alone: the menu's click sound in the
// tick that decides "start", silence, and the heroine's voice from the tick her first
// page starts (the first page's click, then 40 ticks of her fading in).
TEST(DemoAudio, MusicMenuClickAndVoiceInTheirTicks) {
    const std::string game = demoCopy();
    // The title's music, 26.7 s long (32 beats at 72 a minute), then the settings.
    constexpr size_t kLoopFrames = 1176000;  // sound frames of one pass of the title's music
    constexpr uint32_t kLoop = 1778;        // the ticks it takes, rounded up
    constexpr uint32_t kSet = kLoop + 200;
    std::string input = musicOff(kSet);
    const uint32_t start = kSet + 220, firstPage = start + kPage;
    input += move(kSet + 150, kStartItem) + click(start) + move(start + 6, kAway) + click(firstPage);
    const uint32_t frames = firstPage + 200;
    size_t off = 0;
    const Ticks t = soundOfRun(game, frames, input, &off);
    ASSERT_GE(t.ticks(), frames);
    // Music from the start, and the same sound one loop later.
    EXPECT_GT(t.power(5), 1e5);
    double same = 0, energy = 0;
    const size_t a = 66150, b = a + kLoopFrames;  // a second of it from 1.5 s in, and one loop later
    for (size_t i = 0; i < 44100; i++) {
        const double x = t.s[2 * (a + i)], y = t.s[2 * (b + i)];
        same += x * y;
        energy += x * x;
    }
    EXPECT_GT(same / energy, 0.9);
    // With the music at 0: the click sound of "start" in the tick of the release that decided it.
    EXPECT_LT(t.power(start - 20 + off), 1e3);
    EXPECT_EQ(firstLoud(t, start - 20 + off, start + 30 + off), start + 1 + off);
    // Quiet again until the voice, which starts as her page starts.
    const size_t voice = firstLoud(t, start + 60 + off, frames + off);
    EXPECT_GE(voice, firstPage + 40 + off);
    EXPECT_LE(voice, firstPage + 43 + off);
}

// The backlog's "close" clicks as the window's buttons do: its sound comes in the tick of
// the release (the music turned down to 0, so that it stands alone).
TEST(DemoAudio, TheBacklogsCloseClicks) {
    const uint32_t start = 300, open = start + 100, close = open + 60, frames = close + 60;
    const std::string input = musicOff(100) + clickOn(start, kStartItem) + move(start + 6, kAway) + clickOn(open, kBar[0]) +
                              clickOn(close, kLogClose);
    size_t off = 0;
    const Ticks t = soundOfRun(demoCopy(), frames, input, &off);
    ASSERT_GE(t.ticks(), frames);
    EXPECT_LT(t.power(close - 20 + off), 1e3);
    EXPECT_EQ(firstLoud(t, close - 20 + off, close + 30 + off), close + 1 + off);
}

// The buttons on the window: "save" opens the save screen, headed as such, with the four
// slots; a click on slot 1 saves the page shown into it, and the slot then shows its
// date, the scene's name and a thumbnail of the page (not of the save screen); "back"
// returns to the page. In a second run "continue" on the title shows the same slot on
// the load screen and loads the page, with its scene, the heroine and her music.
TEST(DemoFlow, SaveFromTheWindowAndLoadFromTheTitle) {
    NEED_FACES();
    const std::string game = demoCopy();
    const uint32_t open = pageEnd(1) + 100, slot = open + 40, back = slot + 40;
    const std::string input = story(1) + clickOn(open, kBar[3]) + clickOn(slot, kSlot[0]) + move(slot + 10, {620, 520}) + clickOn(back, kBack);
    std::vector<uint32_t> saveScreen, thumbnailScreen;
    bool screenShown = false, pageAgain = false;
    play(game, back + 60, input, [&](uint32_t frame) {
        if (frame == open + 10) screenShown = shown(80) == 1 && shown(59) == 1;
        if (frame == back - 10) saveScreen = HLscreen();
        if (frame == back + 50) pageAgain = shown(80) == 0 && newestPage() == 2 && shown(1) == 1;
    });
    EXPECT_TRUE(screenShown);
    EXPECT_TRUE(pageAgain);
    EXPECT_EQ(compare("demo_save", saveScreen), "");
    ASSERT_EQ(std::filesystem::file_size(game + "/Save/Zam_s00.dat"), kSlotFileSize);

    const uint32_t load = kStart + 40;
    std::vector<int32_t> date;
    int32_t page = -1, scene = -1, heroine = -1, thumbnail = -1;
    std::string bgm;
    play(game, load + 80, move(2, kContinueItem) + click(kStart) + clickOn(load, kSlot[0]), [&](uint32_t frame) {
        if (frame == load - 10) {
            date.assign(GlobalVars + 2480, GlobalVars + 2486);
            // Slot 1's thumbnail at (56, 164), 112 x 84: the page's bright sky, not the save
            // screen's deep blue.
            thumbnail = 0;
            const std::vector<uint32_t>& s = HLscreen();
            for (int y = 164; y < 174; y++)
                for (int x = 56; x < 168; x++) thumbnail += (s[(size_t)y * 800 + x] & 0xFF) > 0xC0 && (s[(size_t)y * 800 + x] >> 8 & 0xFF) > 0x80;
        }
        if (frame == load + 70) {
            page = newestPage();
            scene = CELLget(0) ? CELLget(0)->srcSurface * shown(0) : -1;
            heroine = shown(1);
            bgm = BgmName;
        }
    });
    ASSERT_EQ(date.size(), 6u);
    EXPECT_EQ(date[0], 2000);  // the virtual calendar starts at 2000-01-01
    EXPECT_EQ(date[1], 1);
    EXPECT_GT(thumbnail, 112 * 10 / 2);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(scene, 10);
    EXPECT_EQ(heroine, 1);
    EXPECT_NE(bgm.find("bgm01"), std::string::npos) << bgm;
}

// The settings screen, from the title: music, effects and voice volume, text and auto
// speed, each stepped with its arrows and applied at once (the volume levels of the
// engine, the message options), then kept in the global save: the next run starts with
// them, and its settings screen shows them.
TEST(DemoFlow, SettingsAreAppliedAndKeptInTheGlobalSave) {
    NEED_FACES();
    const std::string game = demoCopy();
    std::string input = move(2, kSettingsItem) + click(kStart);
    uint32_t f = kStart + 30;
    const At steps[] = {settingLess(0), settingLess(1), settingLess(2), settingLess(2), settingMore(3), settingLess(4)};
    for (const At& a : steps) input += clickOn(f += 20, a);
    input += clickOn(f += 30, kBack);
    int32_t levels[3] = {-1, -1, -1}, textDelay = -1, autoWait = -1;
    bool titleAgain = false;
    play(game, f + 40, input, [&](uint32_t frame) {
        if (frame == f + 39) {
            for (int i = 0; i < 3; i++) levels[i] = GlobalVars[1 + i];  // the engine's music, effect and voice levels
            textDelay = GlobalVars[15];
            autoWait = GlobalVars[16];
            titleAgain = titleShown() && shown(85) == 0;
        }
    });
    EXPECT_EQ(levels[0], 60);
    EXPECT_EQ(levels[1], 60);
    EXPECT_EQ(levels[2], 60);
    EXPECT_EQ(textDelay, 5);   // level 4
    EXPECT_EQ(autoWait, 1500);  // level 2: 100 ticks
    EXPECT_TRUE(titleAgain);

    std::vector<int32_t> kept;
    play(game, kStart + 40, move(2, kSettingsItem) + click(kStart) + move(kStart + 10, {600, 560}), [&](uint32_t frame) {
        if (frame == 10) kept.assign(GlobalVars + 2300, GlobalVars + 2305);
    });
    EXPECT_EQ(kept, (std::vector<int32_t>{60, 60, 60, 4, 2}));
    EXPECT_EQ(compareScreen("demo_settings"), "");
}

// The backlog from the window's button at page 4: the pages read, the newest replayed in
// the window over the dimmed scene, its controls labelled; "the page before" replays
// page 3, whose voice "voice" plays again (her second line, on the voice channel);
// "close" returns to page 4 as it was.
TEST(DemoFlow, TheBacklogReplaysThePagesRead) {
    NEED_FACES();
    constexpr At kLogVoice{639, 45};
    const uint32_t open = pageEnd(3) + 100, up = open + 30, voice = up + 30, close = voice + 30;
    int32_t count = -1, position = -1, controls = -1, after = -1;
    std::string voiceBefore = "?", voiceAfter;
    std::vector<uint32_t> screen;
    const std::string input = story(3) + clickOn(open, kBar[0]) + clickOn(up, kLogUp) + clickOn(voice, kLogVoice) + clickOn(close, kLogClose);
    play(demoCopy(), close + 60, input, [&](uint32_t frame) {
        if (frame == up + 20) {
            count = GlobalVars[180];
            position = GlobalVars[181];
            controls = shown(134) + shown(127) + shown(130) + shown(133) + shown(125);
            screen = HLscreen();
        }
        if (frame == voice - 1) voiceBefore = SNDChannelName[5];
        if (frame == voice + 5) voiceAfter = SNDChannelName[5];
        if (frame == close + 50) after = shown(134) != 1 && shown(91) != 1 && newestPage() == 4 && shown(4) == 1;
    });
    EXPECT_EQ(count, 4);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(controls, 5);
    EXPECT_EQ(voiceBefore.find("01_00002"), std::string::npos) << voiceBefore;
    EXPECT_NE(voiceAfter.find("01_00002"), std::string::npos) << voiceAfter;
    EXPECT_EQ(after, 1);
    EXPECT_EQ(compare("demo_backlog", screen), "");
}

// The pointer shows as the system's arrow on every screen: the title, a page, the
// settings and the close box's popup, which forces it on; the popup draws no arrow of its
// own over it (the page under a moved pointer stays as it was). The window system asks
// for the pointer's look as the pointer moves over the window; the test asks the same.
TEST(DemoFlow, ThePointerShowsOnEveryScreenOnce) {
    const uint32_t settings = pageEnd(2) + 100, popup = settings + 160;
    const std::string input = story(2) + clickOn(settings, kBar[5]) + std::to_string(settings + 60) + " button down right\n" +
                              std::to_string(settings + 61) + " button up right\n" + std::to_string(popup) + " close\n" +
                              move(popup + 4, {100, 100}) + move(popup + 12, {160, 140});
    std::vector<std::string> seen;
    std::vector<uint32_t> before, after;
    bool popupOpen = false;
    auto look = [&](const char* screen) {
        const bool arrow = INPupdateCursor(1) == 1 && PLTcursorCurrent() == PLTCURSOR_ARROW;
        seen.push_back(std::string(screen) + (arrow ? "" : " no arrow"));
    };
    play(demoCopy(), popup + 22, input, [&](uint32_t frame) {
        if (frame == 90) look("title");
        if (frame == settings - 20) look("page");
        if (frame == settings + 40) look("settings");
        if (frame == popup + 10) {
            look("popup");
            popupOpen = shown(900) == 1;
            before = HLscreen();
        }
        if (frame == popup + 20) after = HLscreen();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"title", "page", "settings", "popup"}));
    EXPECT_TRUE(popupOpen);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(changed(before, after, 60, 60, 160, 140), 0);
}

// The window's "title" button leaves the story for the title; the title's "quit" ends the
// game at once.
TEST(DemoFlow, TitleButtonAndQuit) {
    uint32_t lastFrame = 0;
    bool title = false;
    const uint32_t toTitle = pageEnd(1) + 100, quit = toTitle + 60;
    play(demoCopy(), quit + 200, story(1) + clickOn(toTitle, kBar[6]) + clickOn(quit, kQuitItem), [&](uint32_t frame) {
        lastFrame = frame;
        if (frame == quit - 10) title = titleShown() && shown(3) == 0 && shown(1) == 0;
    });
    EXPECT_TRUE(title);
    EXPECT_LT(lastFrame, quit + 20);
}

// A second run in the same folder: the pages read in the first are read pages now. They
// type at the read pages' speed; the skip key (E) flies over them and stops at the choice;
// in a third run the auto key (D) turns them by itself, each after its wait and its voice;
// in a fourth the window's "auto" button does the same and shows itself on, and a click
// on the scene stops it.
TEST(DemoFlow, ReadPagesInSkipAndAutoMode) {
    const std::string game = demoCopy();
    play(game, pageEnd(8), story(7));
    int32_t readState = -1, skipping = -1, atChoice = -1;
    const std::string skip = story(0) + std::to_string(kStart + 20) + " key down E\n" + std::to_string(kStart + 21) + " key up E\n";
    play(game, kStart + 400, skip, [&](uint32_t frame) {
        if (frame == kStart + 15) readState = PageReadState;
        if (frame == kStart + 22) skipping = (VmModeFlags & MF_SKIP) != 0;
        if (frame == kStart + 399) atChoice = shown(42) == 1 && newestPage() == 8 && (VmModeFlags & MF_SKIP) == 0;
    });
    EXPECT_EQ(readState, 1);
    EXPECT_EQ(skipping, 1);
    EXPECT_EQ(atChoice, 1);

    // Pages 1 and 2 each wait 80 ticks at their end (and page 2 for its voice too).
    const std::string byKey = story(0) + std::to_string(kStart + 20) + " key down D\n" + std::to_string(kStart + 21) + " key up D\n";
    const std::string byButton = story(0) + clickOn(kStart + 20, kBar[1]) + move(kStart + 30, kAway);
    for (const std::string* input : {&byKey, &byButton}) {
        SCOPED_TRACE(input == &byKey ? "key" : "button");
        int32_t autoOn = -1, buttonOn = -1, stopped = -1;
        uint32_t page3At = 0;
        const uint32_t stop = kStart + 620;
        play(game, stop + 20, *input + clickOn(stop, kAway), [&](uint32_t frame) {
            if (frame == kStart + 40) {
                autoOn = (VmModeFlags & MF_AUTO) != 0;
                buttonOn = (GlobalVars[98] & 2) != 0 && CELLget(9) && CELLget(9)->srcY == 2 * 24;  // its third look, "on"
            }
            if (!page3At && newestPage() == 3) page3At = frame;
            if (frame == stop + 10) stopped = (VmModeFlags & MF_AUTO) == 0;
        });
        EXPECT_EQ(autoOn, 1);
        EXPECT_EQ(buttonOn, 1);
        EXPECT_GT(page3At, kStart + 200);
        EXPECT_LT(page3At, kStart + 600);
        EXPECT_EQ(stopped, 1);
    }
}

// The choice remembers across runs what was chosen on it: in a second run the item taken
// in the first is drawn in the taken colour (pale blue), the other in white.
TEST(DemoFlow, TheChoiceShowsWhatWasTakenBefore) {
    NEED_FACES();
    const std::string game = demoCopy();
    play(game, pageEnd(9), route(0));
    std::vector<uint32_t> screen;
    play(game, pageEnd(8), story(7) + move(pageEnd(7) + 20, kAway), [&](uint32_t frame) {
        if (frame == pageEnd(8) - 2) screen = HLscreen();
    });
    ASSERT_EQ(screen.size(), (size_t)800 * 600);
    constexpr uint32_t kNew = 0xFFFFFF, kTaken = 0xA8C0F0;
    EXPECT_GT(pixelsOf(screen, kTaken, 390, 190, 380, 60), 100);  // the hill: taken
    EXPECT_EQ(pixelsOf(screen, kNew, 390, 190 + 8, 380, 44), 0);
    EXPECT_GT(pixelsOf(screen, kNew, 390, 274 + 8, 380, 44), 100);  // the album: new
    EXPECT_EQ(pixelsOf(screen, kTaken, 390, 274, 380, 60), 0);
}

// The close box opens the popup menu; its "the page before" steps back through the memory
// saves, one page a time, from page 3 to page 2, then to page 1, which waits for its click
// again; its first button quits.
TEST(DemoSaves, ThePopupStepsBackThroughTheMemorySavesAndQuits) {
    const uint32_t f = pageEnd(2) + 100;
    std::string input = story(2) + std::to_string(f) + " close\n" + clickOn(f + 20, {400, 324}) + std::to_string(f + 60) + " close\n" +
                        click(f + 80) + move(f + 90, kAway) + std::to_string(f + 200) + " close\n" + clickOn(f + 220, {300, 320});
    int32_t ring = -1, afterOne = -1, afterTwo = -1;
    bool popup = false;
    uint32_t lastFrame = 0;
    play(demoCopy(), f + 400, input, [&](uint32_t frame) {
        lastFrame = frame;
        if (frame == f - 1) ring = RingTop;
        if (frame == f + 5) popup = shown(900) == 1;
        if (frame == f + 50) afterOne = newestPage();
        if (frame == f + 150) afterTwo = newestPage();
    });
    EXPECT_EQ(ring, 3);  // one memory save a page
    EXPECT_TRUE(popup);
    EXPECT_EQ(afterOne, 2);
    EXPECT_EQ(afterTwo, 1);
    EXPECT_LT(lastFrame, f + 240);  // quit through the popup, long before the run's end
}

// The popup's "the page before" from each screen that can be open: the page before comes
// back alone, as a plain walk shows it, with nothing of the screen left over it (the
// backlog's shade and controls, the settings, the save screen, the title, the choice's
// lit plate under the pointer).
TEST(DemoSaves, ThePageBeforeLeavesNoScreenOverThePage) {
    NEED_FACES();
    constexpr At kPageBefore{400, 324};
    const uint32_t f = pageEnd(2) + 100;  // on page 3
    const struct {
        const char* screen;
        std::string open;  // the input that opens it by frame f
        int32_t page;      // the page before
        std::vector<int32_t> cells;
    } cases[] = {
        {"backlog", story(2) + clickOn(f - 40, kBar[0]), 2, {91, 92, 93, 125, 127, 130, 133, 134}},
        {"settings", story(2) + clickOn(f - 40, kBar[5]), 2, {80, 85}},
        {"save", story(2) + clickOn(f - 40, kBar[3]), 2, {80, 59}},
        {"title", story(2) + clickOn(f - 40, kBar[6]), 2, {70, 72, 73, 74, 75, 76}},
        {"choice", story(7) + move(pageEnd(7) + 60, kChoiceItem[1]), 7, {42, 43, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const uint32_t at = c.page == 7 ? pageEnd(8) : f;
        const std::string input = c.open + std::to_string(at) + " close\n" + clickOn(at + 20, kPageBefore) + move(at + 30, kAway);
        std::vector<uint32_t> screen, plain;
        int32_t page = -1;
        std::vector<int32_t> left;
        play(demoCopy(), at + 130, input, [&](uint32_t frame) {
            if (frame != at + 129) return;
            screen = HLscreen();
            page = newestPage();
            for (int32_t cell : c.cells)
                if (shown(cell) == 1) left.push_back(cell);
        });
        // The same page reached by clicking on: pages 2 and 7 waiting for their click.
        play(demoCopy(), pageEnd(c.page) - 2, story(c.page - 1), [&](uint32_t frame) {
            if (frame == pageEnd(c.page) - 3) plain = HLscreen();
        });
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(left, std::vector<int32_t>{});
        ASSERT_EQ(screen.size(), plain.size());
        EXPECT_EQ(changed(screen, plain, 0, 0, 800, 410), 0);  // above the window, the scene and the heroine
    }
}

// The backlog opened on the choice: its shade lies over the whole page, the choice's
// plates too, which come back when it closes.
TEST(DemoFlow, TheBacklogCoversTheChoice) {
    NEED_FACES();
    const uint32_t open = pageEnd(7) + 100, close = open + 60;
    std::vector<uint32_t> screen;
    int32_t plates = -1, after = -1;
    play(demoCopy(), close + 60, story(7) + clickOn(open, kBar[0]) + clickOn(close, kLogClose) + move(close + 6, kAway),
         [&](uint32_t frame) {
             if (frame == open + 40) {
                 screen = HLscreen();
                 plates = shown(42) + shown(43) + shown(44);
             }
             if (frame == close + 50) after = shown(42) == 1 && shown(91) != 1;
         });
    EXPECT_EQ(plates, 0);
    ASSERT_EQ(screen.size(), (size_t)800 * 600);
    EXPECT_EQ(pixelsOf(screen, 0x1C2650, 391, 191, 378, 58), 0);  // no undimmed plate
    EXPECT_EQ(after, 1);
}

// Ruby stands on the window as the text does: behind "長元坊" on page 4 no box of the
// ruby's own, only the shadow of its strokes (no more pixels than the strokes have).
TEST(DemoFlow, RubyHasNoBoxBehindIt) {
    NEED_FACES();
    std::vector<uint32_t> screen;
    play(demoCopy(), pageEnd(3) + 111, story(3), [&](uint32_t frame) {
        if (frame == pageEnd(3) + 110) screen = HLscreen();
    });
    ASSERT_EQ(screen.size(), (size_t)800 * 600);
    const int32_t strokes = pixelsOf(screen, 0xFFFFFF, 540, 448, 92, 18), black = pixelsOf(screen, 0x000000, 540, 448, 92, 18);
    EXPECT_GT(strokes, 40);
    EXPECT_LE(black, strokes);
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
    EXPECT_EQ(HARNrun(run), kExitNormal);
    return valid;
}
}  // namespace

// The game saved into slot 1 again and again (the window's "save", the slot, "back") by a
// kestrel process killed by SIGKILL at a random moment, so now and then in the middle of
// writing: the slot always holds a whole save, the earlier one or the new, and it loads.
TEST(DemoSaves, ASaveKilledMidWriteLeavesThePreviousSaveLoadable) {
    const std::string game = demoCopy();
    const uint32_t first = pageEnd(1) + 100;
    play(game, first + 100, story(1) + clickOn(first, kBar[3]) + clickOn(first + 30, kSlot[0]));
    ASSERT_TRUE(slotZeroValid(game));

    const std::string dir = HARNtempDir();
    {
        std::ofstream in(dir + "/saves.txt");
        in << story(1) << clickOn(first, kBar[3]);
        for (uint32_t i = 0, f = first + 40; i < 3000; i++, f += 8) in << clickOn(f, kSlot[0]);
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
            execl(KESTREL_BINARY_DIR "/kestrel", "kestrel", "--headless", "--frames", "30000", "--input", input.c_str(), game.c_str(),
                  (char*)nullptr);
            _exit(127);
        }
        // The saves start about a second in and come every few milliseconds.
        usleep(std::uniform_int_distribution<useconds_t>(1200000, 2500000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed; seed " << seed;
        EXPECT_EQ(std::filesystem::file_size(game + "/Save/Zam_s00.dat"), kSlotFileSize) << "seed " << seed;
        EXPECT_TRUE(slotZeroValid(game)) << "attempt " << attempt << ", seed " << seed;
    }

    // And it loads from the title: the page comes back.
    int32_t page = -1;
    play(game, kStart + 120, move(2, kContinueItem) + click(kStart) + clickOn(kStart + 40, kSlot[0]), [&](uint32_t frame) {
        if (frame == kStart + 110) page = newestPage();
    });
    EXPECT_EQ(page, 2);
}

// The window's buttons take the left button's click only: Space, Return or Z with the
// pointer resting on "save" do not open the save screen (they set the decide bit that
// the click sets too); the click does.
TEST(DemoFlow, KeysOverABarButtonDoNotWorkIt) {
    const uint32_t at = pageEnd(1) + 60;
    for (const char* key : {"Space", "Return", "Z", "click"}) {
        SCOPED_TRACE(key);
        const bool click = std::strcmp(key, "click") == 0;
        const std::string press = click ? ::click(at) : std::to_string(at) + " key down " + key + "\n" + std::to_string(at + 1) + " key up " + key + "\n";
        int32_t saveScreen = -1;
        play(demoCopy(), at + 40, story(1) + move(at - 20, kBar[3]) + press, [&](uint32_t frame) {
            if (frame == at + 30) saveScreen = shown(80) == 1;
        });
        EXPECT_EQ(saveScreen, click ? 1 : 0);
    }
}
