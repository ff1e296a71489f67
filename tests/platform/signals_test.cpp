// A run ended from outside (SIGTERM, SIGINT, SIGHUP) shuts the game down as a close does:
// the save being written is finished, the status is 0. Headless here; in a window only
// where a display is set up for it (scripts/xvfb-check.sh sets KESTREL_WINDOW_TESTS).
#include "fixtures.h"
#include "scripts.h"
#include "platform/platform.h"
#include "save/savename.h"
#include "save/slotsave.h"
#include "save/stateimage.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The names in the folder that are not the slot file.
std::string strays(const std::string& folder) {
    std::string s;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "Zam_s09.dat") s += e.path().filename().string() + " ";
    return s;
}

// Starts a run of the game with the backend `backend` ("--headless" or "--sdl"), with
// signal `ignored` ignored (as nohup or a shell sets it), and waits until its saves have
// begun; the child's id, or -1.
pid_t startRun(const char* backend, const std::string& game, int ignored = 0) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // As a run from a terminal has them, whatever this test was started with.
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
        setenv("XDG_RUNTIME_DIR", game.c_str(), 1);
        execl(KESTREL_BINARY_DIR "/kestrel", "kestrel", backend, game.c_str(), (char*)nullptr);
        _exit(127);
    }
    const std::string slot = game + "/Save/Zam_s09.dat";
    for (int i = 0; i < 2000 && !fs::exists(slot); i++) usleep(5000);
    return child;
}

// The child's status once it has ended within `ms` milliseconds, else -1 (it runs on).
int endedWithin(pid_t child, int ms) {
    int status = -1;
    for (int i = 0; i < ms / 10; i++) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(10000);
    }
    return -1;
}

// Slot 9 saved at every tick: a run ended from outside is most likely ended in the
// middle of a write.
const char kSaving[] = ":Start\nISave 9\nWait 1\nJump \"Start\"\n";

// Each signal sent a while into the saves: status 0, no temporary file left, the slot
// a whole save file.
void endsNormallyAndFinishesTheSave(const char* backend, const std::vector<int>& signals) {
    for (const int sig : signals) {
        const std::string name = strsignal(sig);
        const std::string game = writeGame({{"_system", kSaving}});
        ASSERT_FALSE(game.empty());
        const pid_t child = startRun(backend, game);
        ASSERT_GE(child, 0);
        // Once the saves have begun (one every few milliseconds), a while into them.
        usleep(20000);
        kill(child, sig);
        int status = endedWithin(child, 10000);
        if (status == -1) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << name << ": the run did not end";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << name << ": " << (WIFSIGNALED(status) ? "killed by signal " : "status ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        EXPECT_EQ(strays(game + "/Save"), "") << name;
        // The slot is a whole save file (the game saves no page, so it is not one to load).
        PLTsetGameFolder(game.c_str());
        FIXgameKeyWords();
        SAVresetNames();
        static SaveStateImage image;
        EXPECT_TRUE(SAVreadSlotFile(9, &image, nullptr)) << name;
    }
}

// A signal the run was started with ignored (nohup's SIGHUP, the SIGINT of a job the
// shell put in the background) does not end it; SIGTERM still does, normally.
void ignoredStayIgnored(const char* backend, const std::vector<int>& signals) {
    for (const int sig : signals) {
        const std::string game = writeGame({{"_system", kSaving}});
        ASSERT_FALSE(game.empty());
        const pid_t child = startRun(backend, game, sig);
        ASSERT_GE(child, 0);
        kill(child, sig);
        if (endedWithin(child, 500) != -1) {
            ADD_FAILURE() << strsignal(sig) << " ended the run";
            continue;
        }
        kill(child, SIGTERM);
        int status = endedWithin(child, 10000);
        if (status == -1) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(sig) << ", then SIGTERM";
    }
}

TEST(HeadlessSignals, EndTheRunNormallyAndFinishTheSave) {
    endsNormallyAndFinishesTheSave("--headless", {SIGTERM, SIGINT, SIGHUP});
}

TEST(HeadlessSignals, ThoseIgnoredAtTheStartStayIgnored) { ignoredStayIgnored("--headless", {SIGHUP, SIGINT}); }

// The same in a window on the display the environment names.
bool windowTests() {
    const char* on = std::getenv("KESTREL_WINDOW_TESTS");
    return on && *on && std::strcmp(on, "0") != 0;
}

TEST(WindowSignals, EndTheRunNormallyAndFinishTheSave) {
    if (!windowTests()) GTEST_SKIP() << "KESTREL_WINDOW_TESTS not set (scripts/xvfb-check.sh sets it)";
    endsNormallyAndFinishesTheSave("--sdl", {SIGHUP, SIGTERM, SIGINT});
}

TEST(WindowSignals, ThoseIgnoredAtTheStartStayIgnored) {
    if (!windowTests()) GTEST_SKIP() << "KESTREL_WINDOW_TESTS not set (scripts/xvfb-check.sh sets it)";
    ignoredStayIgnored("--sdl", {SIGHUP, SIGINT});
}

}  // namespace
