#include "base/appstate.h"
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
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A game that waits for ever: its start script counts ticks in variable 50.
const char kIdleGame[] = KESTREL_BINARY_DIR "/games/idle";

// The lock is per game folder: while another copy holds the idle game's, a second copy
// of it ends with 1 and opens no window, and another game starts beside it.
TEST(Entry, SecondCopyOfTheSameGameEndsWithOneAndOpensNoWindow) {
    PLTsetRuntimeDir(HARNlockDir().c_str());
    PLTsetGameFolder(kIdleGame);
    const std::string lock = PLTinstanceLockPath("KESTREL_GAMES_CLASS");
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // the copy already running
    HarnessTrace trace;
    trace.start();
    EXPECT_EQ(HARNrun(HarnessRun{kIdleGame, 3, {}}), kExitSecondCopy);
    trace.stop();
    EXPECT_FALSE(HLwindow().created);
    EXPECT_TRUE(trace.names.empty());
    // The same folder by another path is the same game.
    EXPECT_EQ(HARNrun(HarnessRun{std::string(kIdleGame) + "/../idle/", 3, {}}), kExitSecondCopy);
    EXPECT_EQ(HARNrun(HarnessRun{KESTREL_BINARY_DIR "/games/hello", 3, {}}), kExitNormal);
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

TEST(Entry, FailedDisplayReturnsE813WithoutShutdown) {
    DXGLofferedCount = 0;  // a display without modes
    HarnessTrace trace;
    trace.start();
    EXPECT_EQ(HARNrun(HarnessRun{kIdleGame, 3, {}}), kExitEngineFailed);
    trace.stop();
    DXGLofferedCount = 3;
    std::string t = trace.joined();
    EXPECT_EQ(APPstartFailure, AppStartFailure::NoDisplay);
    EXPECT_EQ(WINshutdowns, 0);
    EXPECT_EQ(t.find("FNTrelease"), std::string::npos) << t;
    EXPECT_NE(t.find("DSKrestore DSKrelease"), std::string::npos) << t;
    EXPECT_EQ(APPframesRun, 0u);
}

// A folder that holds no game fails before the engine opens a window or a display, and
// says which it is: nothing there, a file, an empty folder, a folder without the
// compiled start script (loose files, or an archive without it); a start script that
// does not load fails once the engine starts.
TEST(Entry, FolderWithoutAGameFailsBeforeAnyDisplay) {
    const std::string base = HARNtempDir();
    FIXwrite(base, "file", Bytes{1, 2, 3});
    std::filesystem::create_directories(base + "/empty");
    FIXwrite(base + "/loose", "Graph/bg.bmp", Bytes{1});
    std::filesystem::create_directories(base + "/archive");
    ASSERT_TRUE(std::filesystem::copy_file(KESTREL_BINARY_DIR "/demo/Zam_Grp.fpk", base + "/archive/Zam_Grp.fpk"));
    FIXwrite(base + "/broken", "ScrBin/_SYSTEM.GKX", Bytes{'G', 'S', 'X', '1', 0, 0});
    const struct {
        const char* folder;
        AppStartFailure why;
    } cases[] = {
        {"missing", AppStartFailure::FolderMissing}, {"file", AppStartFailure::NotAFolder},
        {"empty", AppStartFailure::FolderEmpty},     {"loose", AppStartFailure::NoStartScript},
        {"archive", AppStartFailure::NoStartScript}, {"broken", AppStartFailure::BadStartScript},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        HarnessTrace trace;
        trace.start();
        EXPECT_EQ(HARNrun(HarnessRun{base + "/" + c.folder, 3, {}}), kExitEngineFailed);
        trace.stop();
        EXPECT_EQ(APPstartFailure, c.why);
        EXPECT_EQ(APPframesRun, 0u);
        const bool engineStarted = c.why == AppStartFailure::BadStartScript;
        EXPECT_EQ(HLwindow().created, engineStarted);
        EXPECT_EQ(std::count(trace.names.begin(), trace.names.end(), "WINplace") > 0, engineStarted) << trace.joined();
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

namespace {
// The executable run without a display, its one line of messages and its status.
struct Ran {
    int status = -1;
    std::string err;
};
Ran runKestrel(const std::string& dir, const std::string& args, const std::string& env = "") {
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" + dir + " " + env +
                            " " KESTREL_BINARY_DIR "/kestrel " + args + " 2>" + dir + "/err";
    const int status = std::system(cmd.c_str());
    Ran r;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    const Bytes b = FIXread(dir + "/err");
    r.err.assign(b.begin(), b.end());
    return r;
}
}  // namespace

// Each way the command line and the game folder can fail, in one line of standard
// error that names what went wrong, with its status; the game folder is looked at
// before a display is, and the files written at the end are refused before the run.
TEST(Entry, ExecutableSaysWhyItDidNotStart) {
    const std::string dir = HARNtempDir();
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir + "/empty");
    FIXwrite(dir + "/nogame", "Graph/bg.bmp", Bytes{1});
    FIXwrite(dir, "file", Bytes{1});
    const std::string idle = kIdleGame;
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {idle, 2, "--headless"},  // the window backend without a display
        {dir + "/missing", 3, "/missing does not exist"},
        {dir + "/file", 3, "/file is not a folder"},
        {dir + "/empty", 3, "/empty is empty"},
        {dir + "/nogame", 3, "ScrBin/_SYSTEM.GKX"},
        {"--headless --frames 3 " + idle + " " + idle, 64, "one game folder only"},
        {"--sdl --headless --frames 3 " + idle, 64, "--sdl and --headless"},
        {"--headless " + idle + " --frames", 64, "--frames needs a value"},
        {"--headless --frames 3 --screenshot " + dir + "/no/such/shot.png " + idle, 73, "/no/such/shot.png"},
        {"--headless --frames 3 --audio " + dir + " " + idle, 73, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = runKestrel(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A second copy of a game says which folder is in use; another game runs beside it.
    PLTsetRuntimeDir(dir.c_str());
    PLTsetGameFolder(kIdleGame);
    const int fd = open(PLTinstanceLockPath("KESTREL_GAMES_CLASS").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const Ran second = runKestrel(dir, "--headless --frames 3 " + idle);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find(PLTgameFolderAbsolute()), std::string::npos) << second.err;
    EXPECT_EQ(runKestrel(dir, "--headless --frames 3 " KESTREL_BINARY_DIR "/games/hello").status, 0);
    close(fd);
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
