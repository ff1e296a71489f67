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

TEST(HeadlessSignals, EndTheRunNormallyAndFinishTheSave) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        // Slot 9 saved at every tick: a run ended from outside is most likely ended in
        // the middle of a write.
        const std::string game = writeGame({{"_system", ":Start\nISave 9\nWait 1\nJump \"Start\"\n"}});
        ASSERT_FALSE(game.empty());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("XDG_RUNTIME_DIR", game.c_str(), 1);
            execl(KESTREL_BINARY_DIR "/kestrel", "kestrel", "--headless", game.c_str(), (char*)nullptr);
            _exit(127);
        }
        // Once the saves have begun (one every few milliseconds), a while into them.
        const std::string slot = game + "/Save/Zam_s09.dat";
        for (int i = 0; i < 1000 && !fs::exists(slot); i++) usleep(5000);
        usleep(20000);
        kill(child, c.signal);
        int status = -1;
        for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) == 0; i++) usleep(10000);
        if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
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

}  // namespace
