// Movies played through FFmpeg in the headless backend: generated MPEG-1 system
// streams played to their end, their sound in the mixer, their windows on the screen,
// seeking, rebuilding around a suspend and a display switch, and refused containers.
#include "base/appstate.h"
#include "input/devices.h"
#include "app/entry.h"
#include "files/fpk.h"
#include "frame/compose.h"
#include "platform/headless/headless.h"
#include "sound/dsl.h"
#include "sound/movie.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "mpegwriter.h"
#include "scenepics.h"
#include "sndcmdfix.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct MoviePlay : SoundDeviceTest {
    void SetUp() override {
        SoundDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        PLTmovieUse(nullptr);  // FFmpeg
        MOVinit();
        MpegFixture fixture;  // 64 x 48, 25 frames at 25 per second, with sound
        const std::vector<uint8_t> mpg = MPGfile(fixture);
        ASSERT_FALSE(mpg.empty());
        FIXwrite(dir, "Movie/op.mpg", mpg);
    }
    void TearDown() override {
        MOVreset();
        SoundDeviceTest::TearDown();
    }
    // One frame of the engine: 15 ms of time and sound, then the movie poll.
    static void frame() {
        HLadvanceMs(15);
        PLTaudioTick(15);
        MOVpollEvents();
    }
    // Frames until the slot closes itself (at most limit); the count.
    static int untilClosed(int slot, int limit) {
        int n = 0;
        while (MOVslots[slot].movie && n < limit) {
            frame();
            n++;
        }
        return n;
    }
    static uint32_t pixel(int x, int y) { return HLscreen()[(size_t)y * HLscreenWidth() + x] & 0xFFFFFF; }
    // Whether c is close to frame i's colour for some frame i.
    static int frameOf(uint32_t c, int frames) {
        for (int i = 0; i < frames; i++) {
            const uint32_t e = MPGcolour(i, frames);
            auto near = [](uint32_t a, uint32_t b, int sh) { return std::abs((int)(a >> sh & 0xFF) - (int)(b >> sh & 0xFF)) <= 12; };
            if (near(c, e, 16) && near(c, e, 8) && near(c, e, 0)) return i;
        }
        return -1;
    }
};

TEST_F(MoviePlay, PlaysToItsEndWithItsSoundInTheMixerAndItsWindowOnTheScreen) {
    HLaudioCapture(1);
    CALLcmd("MovieS", {0, 0, "op", -1, 100, 50, -1, -1, 1, 0});
    ASSERT_NE(MOVslots[0].movie, 0u);
    EXPECT_EQ(NoDraw, 1);
    int lastFrame = -1, seen = 0;
    int n = 0;
    for (; MOVslots[0].movie && n < 400; n++) {
        frame();
        const int f = frameOf(pixel(132, 74), 25);
        if (f >= 0) {
            EXPECT_GE(f, lastFrame);  // pictures never go back
            if (f != lastFrame) seen++;
            lastFrame = f;
        }
        EXPECT_EQ(pixel(99, 74), 0u);   // left of the window: the page
        EXPECT_EQ(pixel(164, 74), 0u);  // right of it
    }
    // One second of movie, with the sound's lead and the frame steps.
    EXPECT_GE(n, 60);
    EXPECT_LE(n, 110);
    EXPECT_GE(lastFrame, 22);
    EXPECT_GE(seen, 15);
    EXPECT_EQ(NoDraw, 0);
    int peak = 0;
    for (int16_t s : HLaudioSamples()) peak = std::max(peak, std::abs((int)s));
    EXPECT_GT(peak, 6000);  // the 440 Hz tone at about 12000
    // Closed: the window is gone from the screen.
    EXPECT_EQ(pixel(132, 74), 0u);
}

// Without a sound device (a machine without a sound card) nobody plays the movie's
// sound: its pictures alone end it, at the same time as with the sound.
TEST_F(MoviePlay, EndsByItsPicturesWithoutASoundDevice) {
    PLTaudioClose();
    ASSERT_FALSE(PLTaudioIsOpen());
    CALLcmd("MovieS", {0, 0, "op", -1, 100, 50, -1, -1, 1, 0});
    ASSERT_NE(MOVslots[0].movie, 0u);
    const int n = untilClosed(0, 400);
    EXPECT_GE(n, 60);  // one second of movie
    EXPECT_LE(n, 110);
    EXPECT_EQ(MOVslots[0].movie, 0u);
    EXPECT_EQ(NoDraw, 0);
}

TEST_F(MoviePlay, SeeksAndResumesAfterASuspend) {
    CALLcmd("MovieS", {0, 0, "op", -1, 0, 0, -1, -1, 1, 0});
    for (int i = 0; i < 30; i++) frame();
    const int64_t at = PLTmoviePosition(MOVslots[0].movie);
    EXPECT_GT(at, 3000000);  // 30 frames: about 0.45 s
    EXPECT_LT(at, 6000000);
    MOVsuspendAll();
    for (int i = 0; i < 20; i++) frame();  // suspended: nothing moves
    EXPECT_EQ(PLTmoviePosition(MOVslots[0].movie), at);
    MOVresumeAll();
    const int64_t back = PLTmoviePosition(MOVslots[0].movie);
    EXPECT_EQ(back, at);
    frame();
    frame();
    const int f = frameOf(pixel(32, 24), 25);
    EXPECT_GE(f, (int)(at / 400000) - 1);  // the picture at the position, not the start
    const int rest = untilClosed(0, 300);
    EXPECT_GE(rest, 25);
    EXPECT_LE(rest, 80);
    // Seeking back plays the start again.
    CALLcmd("MovieS", {0, 1, "op", -1, 0, 0, -1, -1, 1, 1});
    for (int i = 0; i < 40; i++) frame();
    PLTmovieSeek(MOVslots[1].movie, 0);
    frame();
    EXPECT_LT(PLTmoviePosition(MOVslots[1].movie), 400000);
    EXPECT_LE(frameOf(pixel(32, 24), 25), 1);
    // Looping: past its end it starts again and stays open.
    for (int i = 0; i < 100; i++) frame();
    ASSERT_NE(MOVslots[1].movie, 0u);
    EXPECT_LT(PLTmoviePosition(MOVslots[1].movie), 10000000);
    EXPECT_GT(PLTmoviePosition(MOVslots[1].movie), 0);
}

TEST_F(MoviePlay, GoesOnAtItsPositionAcrossAltEnter) {
    SYSinitEnv();
    INPdeviceSwitch[0] = INPdeviceSwitch[1] = INPdeviceSwitch[2] = 1;
    INPinit(AppState.mainWindow);
    AppState.loopRunning = 1;
    AppState.drawing = 1;
    CALLcmd("MovieS", {0, 0, "op", -1, 0, 0, -1, -1, 1, 0});
    for (int i = 0; i < 20; i++) frame();
    const int64_t at = PLTmoviePosition(MOVslots[0].movie);
    const PLTmovie before = MOVslots[0].movie;
    constexpr uint8_t kAlt = 0x38, kReturn = 0x1C;
    HLqueueKey(kAlt, 1);
    HLqueueKey(kReturn, 1);
    HLqueueKey(kReturn, 0);
    HLqueueKey(kAlt, 0);
    PLTmsg m;
    while (PLTpeekMessage(nullptr) && PLTgetMessage(&m))
        if (m.message != PLTM_QUIT) PLTdispatch(&m);
    EXPECT_EQ(AppState.fullscreen, 1);
    EXPECT_NE(MOVslots[0].movie, before);  // rebuilt in the new mode
    ASSERT_NE(MOVslots[0].movie, 0u);
    EXPECT_EQ(MOVslots[0].playing, 1);
    EXPECT_EQ(PLTmoviePosition(MOVslots[0].movie), at);
    frame();
    EXPECT_GT(PLTmoviePosition(MOVslots[0].movie), at);
    EXPECT_GT(untilClosed(0, 300), 20);
}

TEST_F(MoviePlay, ArchiveMovieFromMemoryAndFromATemporaryCopy) {
    MpegFixture fixture;
    fixture.sound = false;  // the wall clock leads
    FIXwrite(dir, "m.fpk", FIXarchive("Movie\\", {{"scene.mpg", MPGfile(fixture), false}}));
    ASSERT_EQ(FPKmount("m.fpk", 0), 1);
    for (int32_t flags : {0x10001, 0x20001}) {
        SCOPED_TRACE(flags);
        CALLcmd("MovieS", {0, 0, "scene", -1, 0, 0, 200, 150, flags, 0});
        ASSERT_NE(MOVslots[0].movie, 0u);
        for (int i = 0; i < 10; i++) frame();
        EXPECT_GE(frameOf(pixel(150, 100), 25), 0);  // stretched to 200 x 150
        EXPECT_EQ(pixel(201, 100), 0u);
        const int n = untilClosed(0, 300);
        EXPECT_GE(n, 50);
        EXPECT_LE(n, 90);
    }
}

TEST_F(MoviePlay, AddedStreamIsMixedWithItsAlpha) {
    MpegFixture still;
    still.frames = 60;
    still.sound = false;
    FIXwrite(dir, "Movie/logo.mpg", MPGfile(still));
    CALLcmd("MovieS", {16, 0, "op", -1, 0, 0, 200, 100, 1, 0});
    CALLcmd("MovieS", {16, 0, "logo", -1, 100, 0, 100, 100, 0, 2});  // right half, alpha 1/2
    CALLcmd("MovieS", {32, 0});
    frame();  // both at their first picture
    const uint32_t left = pixel(50, 50), right = pixel(150, 50);
    const uint32_t a = MPGcolour(0, 25), b = MPGcolour(0, 60);
    for (int sh : {16, 8, 0}) {
        EXPECT_NEAR((int)(left >> sh & 0xFF), (int)(a >> sh & 0xFF), 12) << sh;
        EXPECT_NEAR((int)(right >> sh & 0xFF), ((int)(a >> sh & 0xFF) + (int)(b >> sh & 0xFF)) / 2, 12) << sh;
    }
}

TEST_F(MoviePlay, LatePicturesAreDroppedForTheOneThatIsDue) {
    MpegFixture fixture;
    fixture.sound = false;  // the wall clock leads
    FIXwrite(dir, "Movie/silent.mpg", MPGfile(fixture));
    CALLcmd("MovieS", {0, 0, "silent", -1, 0, 0, -1, -1, 1, 0});
    frame();
    EXPECT_EQ(frameOf(pixel(32, 24), 25), 0);
    HLadvanceMs(485);  // a long stall: pictures 1-11 are late
    frame();
    EXPECT_EQ(frameOf(pixel(32, 24), 25), 12);
}

TEST_F(MoviePlay, OtherContainersAndDamagedFilesAreRefused) {
    MpegFixture avi;
    avi.container = "avi";
    const std::vector<uint8_t> clip = MPGfile(avi);
    ASSERT_FALSE(clip.empty());
    FIXwrite(dir, "Movie/clip.avi", clip);
    std::vector<uint8_t> cut = MPGfile(MpegFixture{});
    cut.resize(cut.size() / 3);
    for (size_t i = 200; i < cut.size(); i += 7) cut[i] ^= 0x5A;
    FIXwrite(dir, "Movie/cut.mpg", cut);
    FIXwrite(dir, "Movie/junk.mpg", FIXbytes("not a movie at all"));
    CALLcmd("MovieS", {0, 0, "clip.avi", -1, 0, 0, -1, -1, 1, 0});
    EXPECT_EQ(MOVslots[0].movie, 0u);
    CALLcmd("MovieS", {0, 1, "junk", -1, 0, 0, -1, -1, 1, 0});
    EXPECT_EQ(MOVslots[1].movie, 0u);
    // A damaged stream may open; it plays what it can and ends.
    CALLcmd("MovieS", {0, 2, "cut", -1, 0, 0, -1, -1, 1, 0});
    EXPECT_LE(untilClosed(2, 300), 120);
    EXPECT_EQ(MOVslots[2].movie, 0u);
}

// A damaged system stream whose sound changes its channels or rate midway: the
// resampler is set up anew for it, and playing and seeking stay inside the frames.
TEST_F(MoviePlay, SoundThatChangesMidwayIsResampledAnew) {
    std::ifstream in(KESTREL_SOURCE_DIR "/fuzz/corpus/movie/sound-changes-midway.mpg", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    const PLTmovie m = PLTmovieOpen(PLTmovieSource{nullptr, bytes.data(), bytes.size()});
    ASSERT_NE(m, 0u);
    PLTmovieAddSource(m, PLTmovieSource{nullptr, bytes.data(), bytes.size()}, 0.5f, 0.5f, 1.5f, 1.0f, 0.5f);
    PLTmovieSetWindow(m, PLTrect{-10, 20, 300, 260}, 1);
    PLTmoviePlay(m);
    for (int i = 0; i < 200 && !PLTmovieEnded(m); i++) {
        HLadvanceMs(15);
        PLTaudioTick(15);
        PLTmovieUpdate();
        if (i == 50) PLTmovieSeek(m, 2000000);
    }
    PLTmovieClose(m);
}

// The whole engine: a script starts the movie; while it plays nothing is presented and
// its window shows over the last page; after its end the page is drawn again.
TEST(MovieGame, PlaysOverTheLastPageThenTheSceneComesBack) {
    const std::string dir = HARNtempDir();
    ASSERT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/movie", dir));
    SCENEwritePictures(dir);
    FIXwrite(dir, "Movie/op.mpg", MPGfile(MpegFixture{}));
    auto at = [](int x, int y) { return HLscreen()[(size_t)y * HLscreenWidth() + x] & 0xFFFFFF; };
    uint32_t page = 0, edge = 0;
    size_t presents = 0;
    int movieFrames = 0, after = 0;
    HarnessRun run{dir, 226, {}};  // the movie starts at tick 100, a frame a tick
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 3) {
            page = at(132, 74);
            edge = at(99, 74);
        }
        if (MOVslots[0].movie && MOVslots[0].playing) {
            if (movieFrames++ == 0) presents = HLpresents().size();
            EXPECT_EQ(HLpresents().size(), presents) << frame;  // nothing presented
            if (movieFrames > 3) {
                EXPECT_NE(at(132, 74), page) << frame;  // the movie's window
                EXPECT_EQ(at(99, 74), edge) << frame;   // the page beside it
            }
        } else if (movieFrames > 0) {
            after++;
            EXPECT_EQ(at(132, 74), page) << frame;  // drawn and presented again
        }
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_GE(movieFrames, 50);
    EXPECT_GT(after, 10);
    EXPECT_GT(HLpresents().size(), presents);
}

}  // namespace

// The engine program does not link the movie libraries: the dynamic linker would resolve
// their symbols at every start. They are opened when the first movie plays (the tests
// above), by the names the build's headers give.
TEST(MovieLibraries, StayOffTheEnginesStartPath) {
    const std::string cmd = std::string("readelf -d '") + KESTREL_BINARY_DIR + "/kestrel' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    if (status != 0 || out.find("NEEDED") == std::string::npos) GTEST_SKIP() << "readelf cannot read the program";
    for (const char* lib : {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"})
        EXPECT_EQ(out.find(lib), std::string::npos) << lib << " is linked";
    EXPECT_NE(out.find("libSDL2"), std::string::npos);  // the list read is the program's
}
