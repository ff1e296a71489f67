#include "app/appstate.h"
#include "app/entry.h"
#include "app/window.h"
#include "graphics/device.h"
#include "graphics/surface.h"
#include "graphics/view.h"
#include "platform/headless/headless.h"
#include "save/global.h"
#include "script/vars.h"
#include "fixtures.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A game that waits for ever: its start script counts ticks in variable 50.
const char kIdleGame[] = KESTREL_BINARY_DIR "/games/idle";

TEST(Entry, SecondCopyEndsWithOneAndOpensNoWindow) {
    std::string lock = HARNlockDir() + "/KESTREL_GAMES_CLASS.lock";
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // the copy already running
    HarnessTrace trace;
    trace.start();
    EXPECT_EQ(HARNrun(HarnessRun{kIdleGame, 3, {}}), kExitSecondCopy);
    trace.stop();
    EXPECT_FALSE(HLwindow().created);
    EXPECT_TRUE(trace.names.empty());
    close(fd);
    // Once the other copy is gone the game starts.
    EXPECT_EQ(HARNrun(HarnessRun{kIdleGame, 3, {}}), kExitNormal);
}

TEST(Entry, GameWithoutSaveStartsWithDefaultsAndEndsNormally) {
    HarnessTrace trace;
    trace.start();
    bool displayReady = false;
    int32_t code = HARNrun(HarnessRun{kIdleGame, 5, [&](uint32_t frame) {
                                          if (frame != 1) return;
                                          // The display surfaces, the work surface and the view defaults.
                                          displayReady = DXGLisSurf(1000) && DXGLisSurf(1001) && DXGLisSurf(1002) &&
                                                         DXGLisSurf(1003) && DXGLisSurf(997) &&
                                                         SurfaceTable[997]->width == 800 &&
                                                         ViewState.fovFactor == 0.25f &&
                                                         ViewState.cameraDistance == 20.0f;
                                      }});
    trace.stop();
    EXPECT_TRUE(displayReady);
    EXPECT_EQ(code, kExitNormal);
    EXPECT_EQ(AppState.mountedArchives, 0);
    // No global save: fullscreen, animated cursors, text size 0, smoothing on.
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);
    EXPECT_EQ(SAVtestGlobalFlag(11), 1);
    EXPECT_EQ(GlobalVars[8], 0);
    EXPECT_EQ(GlobalVars[9], 1);
    EXPECT_EQ(SAVglobalWrites, 0);  // the start-up defaults are not written
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_EQ(APPframesRun, 5u);
    EXPECT_GE(GlobalVars[50], 5);  // the start script ran every tick
    EXPECT_FALSE(HLwindow().visible);  // hidden by shut-down; a close does not destroy it
    // The start-up and exit steps in their order.
    std::string t = trace.joined();
    EXPECT_TRUE(HARNinOrder(trace.names, {"APPinfoSetDefaults", "SAVreadGlobal", "DSKinit", "DSKsave", "WINplace",
                                           "DSLcreate", "OGGinit", "WINplace", "INPinit", "INPsetCursorPos",
                                           "MOVinit", "IMEattach", "IMEresetRequests", "FNTsetup",
                                           "SNDloadChannel", "INPflushAsyncKeys"}))
        << t;
    size_t term = t.find("FNTrelease IMEdetach MOVreset hideMainWindow OGGshutdown DSLrelease INPreleaseAll");
    ASSERT_NE(term, std::string::npos) << t;
    const size_t windowed = t.rfind("WINtoWindowed", term);  // fullscreen at destruction
    ASSERT_NE(windowed, std::string::npos);
    // Windowed again by then, so the desktop keeper only frees its records.
    EXPECT_EQ(t.find("DSKrestore", term), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - std::string(" DSKrelease").size()), " DSKrelease");
}

TEST(Entry, FullscreenFlagKeptAcrossDestruction) {
    EXPECT_EQ(HARNrun(HarnessRun{kIdleGame, 2, {}}), kExitNormal);
    EXPECT_EQ(AppState.fullscreen, 0);     // back to windowed before the engine stopped
    EXPECT_EQ(SAVtestGlobalFlag(21), 1);  // so that the next start is fullscreen again
}

TEST(Entry, FailedEngineStartReturnsE813WithoutShutdown) {
    for (int which = 0; which < 2; which++) {
        DXGLofferedCount = which == 0 ? 0 : 3;  // a display without modes ...
        // ... or the start script: a folder without "_system.gks"
        std::string game = which == 1 ? HARNtempDir() : std::string(kIdleGame);
        HarnessTrace trace;
        trace.start();
        EXPECT_EQ(HARNrun(HarnessRun{game, 3, {}}), kExitEngineFailed);
        trace.stop();
        std::string t = trace.joined();
        EXPECT_EQ(WINshutdowns, 0);
        EXPECT_EQ(t.find("FNTrelease"), std::string::npos) << t;
        EXPECT_NE(t.find("DSKrestore DSKrelease"), std::string::npos) << t;
        EXPECT_EQ(APPframesRun, 0u);
    }
}

// The idle game counts its ticks: from the start, through an Alt+Enter each way and
// the focus lost and regained, frame N is tick N.
TEST(Entry, GameTimeNeverLeapsAfterStartSwitchOrActivation) {
    std::vector<int32_t> ticksAt;
    int32_t code = HARNrun(HarnessRun{kIdleGame, 400, [&](uint32_t frame) {
                                          ticksAt.push_back(GlobalVars[50]);
                                          if (frame == 100 || frame == 200)
                                              PLTpostMessage(AppState.mainWindow, PLTM_SYSKEYDOWN, 0x0D, 0);
                                          if (frame == 300) HLqueueFocus(0);
                                          if (frame == 310) HLqueueFocus(1);
                                      }});
    EXPECT_EQ(code, kExitNormal);
    ASSERT_EQ(ticksAt.size(), 400u);
    for (uint32_t f = 1; f <= 400; f++) ASSERT_EQ(ticksAt[f - 1], (int32_t)f) << "frame " << f;
}

TEST(Entry, CloseFromOutsideShutsDownOnce) {
    int32_t code = HARNrun(HarnessRun{kIdleGame, 0, [](uint32_t frame) {
                                          if (frame == 3) {
                                              // Two closes in a row: the second finds shut-down done.
                                              PLTpostMessage(AppState.mainWindow, PLTM_CLOSE, 0, 0);
                                              PLTpostMessage(AppState.mainWindow, PLTM_CLOSE, 0, 0);
                                          }
                                      }});
    EXPECT_EQ(code, kExitNormal);
    EXPECT_EQ(WINshutdowns, 1);
    EXPECT_EQ(APPframesRun, 3u);
}

TEST(Entry, AltF4AsksTheScriptsToQuit) {
    int32_t code = HARNrun(HarnessRun{kIdleGame, 0, [](uint32_t frame) {
                                          if (frame == 2) {
                                              EXPECT_EQ(GlobalVars[10], 0);
                                              PLTpostMessage(AppState.mainWindow, PLTM_SYSKEYDOWN, 0x73, 0);
                                          }
                                      }});
    EXPECT_EQ(code, kExitNormal);
    EXPECT_EQ(APPframesRun, 3u);  // the tick after the request destroyed the window
    EXPECT_EQ(WINshutdowns, 1);
}

TEST(Entry, HeadlessExecutableRunsAndEndsNormally) {
    std::string dir = HARNtempDir();
    std::string shot = dir + "/shot.png";
    std::string cmd = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames 100 --screenshot " +
                      shot + " " + kIdleGame + " 2>" + dir + "/err";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(access(shot.c_str(), R_OK), 0);
}

TEST(Entry, WindowBackendWithoutADisplayEndsWithOneLineAndTheBackendStatus) {
    std::string dir = HARNtempDir();
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" + dir +
                      " " KESTREL_BINARY_DIR "/kestrel " + dir + " 2>" + dir + "/err";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    FILE* f = std::fopen((dir + "/err").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    std::string err(buf);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

// A window (SDL's dummy video driver) on a machine whose sound card is missing (ALSA
// asked for a card that does not exist): the game runs, nothing is printed, and with
// the engine's diagnostics on one line says that it runs silent.
TEST(Entry, WithoutASoundCardTheGameRunsSilentAndQuiet) {
    const std::string dir = HARNtempDir();
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        const std::string cmd = std::string("env -u KESTREL_DEBUG SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa ALSA_CARD=97 ") +
                                (debug ? "KESTREL_DEBUG=1 " : "") + "XDG_RUNTIME_DIR=" + dir +
                                " " KESTREL_BINARY_DIR "/kestrel --sdl --frames 3 " + kIdleGame + " 2>" + dir + "/err";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const Bytes bytes = FIXread(dir + "/err");
        const std::string err(bytes.begin(), bytes.end());
        EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
        size_t silent = 0;
        for (size_t at = err.find("runs silent"); at != std::string::npos; at = err.find("runs silent", at + 1)) silent++;
        EXPECT_EQ(silent, debug ? 1u : 0u) << err;
        if (!debug) {
            EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
