// A headless run ended from outside (SIGTERM, SIGINT, SIGHUP) shuts the game down as a
// close does: the save being written is finished, the status is 0.
#include "fixtures.h"
#include "scripts.h"
#include "platform/platform.h"
#include "save/savename.h"
#include "save/slotsave.h"
#include "save/stateimage.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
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

// Starts a headless run of the game (with signal `ignored` ignored, as nohup or a shell
// sets it) and waits until its saves have begun; the child's id, or -1.
pid_t startRun(const std::string& game, int ignored = 0) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // As a run from a terminal has them, whatever this test was started with.
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
        setenv("XDG_RUNTIME_DIR", game.c_str(), 1);
        execl(KESTREL_BINARY_DIR "/kestrel", "kestrel", "--headless", game.c_str(), (char*)nullptr);
        _exit(127);
    }
    const std::string slot = game + "/Save/Zam_s09.dat";
    for (int i = 0; i < 1000 && !fs::exists(slot); i++) usleep(5000);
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

TEST(HeadlessSignals, EndTheRunNormallyAndFinishTheSave) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        const std::string game = writeGame({{"_system", kSaving}});
        ASSERT_FALSE(game.empty());
        const pid_t child = startRun(game);
        ASSERT_GE(child, 0);
        // Once the saves have begun (one every few milliseconds), a while into them.
        usleep(20000);
        kill(child, c.signal);
        int status = endedWithin(child, 10000);
        if (status == -1) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << c.name << ": the run did not end";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.name << ": " << (WIFSIGNALED(status) ? "killed by signal " : "status ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        EXPECT_EQ(strays(game + "/Save"), "") << c.name;
        // The slot is a whole save file (the game saves no page, so it is not one to load).
        PLTsetGameFolder(game.c_str());
        FIXgameKeyWords();
        SAVresetNames();
        static SaveStateImage image;
        EXPECT_TRUE(SAVreadSlotFile(9, &image, nullptr)) << c.name;
    }
}

// A signal the run was started with ignored (nohup's SIGHUP, the SIGINT of a job the
// shell put in the background) does not end it; SIGTERM still does, normally.
TEST(HeadlessSignals, ThoseIgnoredAtTheStartStayIgnored) {
    for (const int sig : {SIGHUP, SIGINT}) {
        const std::string game = writeGame({{"_system", kSaving}});
        ASSERT_FALSE(game.empty());
        const pid_t child = startRun(game, sig);
        ASSERT_GE(child, 0);
        kill(child, sig);
        if (endedWithin(child, 500) != -1) {
            ADD_FAILURE() << "signal " << sig << " ended the run";
            continue;
        }
        kill(child, SIGTERM);
        int status = endedWithin(child, 10000);
        if (status == -1) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << sig << ", then SIGTERM";
    }
}

}  // namespace
