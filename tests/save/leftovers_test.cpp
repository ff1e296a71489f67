// What writes killed part-way leave behind, removed at start.
#include "fixtures.h"
#include "harness.h"
#include "scripts.h"
#include "app/entry.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A process id that no longer runs: a child that has ended and been waited for.
pid_t deadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Leftovers of a killed writer in the folders the saves go to are gone after a start;
// what is not the engine's, or belongs to a process that still runs, stays.
TEST(SaveLeftovers, AStartRemovesOnlyTheTemporaryFilesOfEndedProcesses) {
    const std::string game = writeGame({{"_system", ":Start\nWait 1\nJump \"Start\"\n"}});
    ASSERT_FALSE(game.empty());
    const std::string dead = std::to_string(deadPid()), live = std::to_string(getppid());
    const std::string gone[] = {
        ".kestrel-" + dead + "-0.tmp",
        "Save/.kestrel-" + dead + "-17.tmp",
    };
    const std::string kept[] = {
        ".kestrel-" + live + "-0.tmp",           // its process still runs
        "Save/Zam_s00.dat",                      // a save
        "kestrel-" + dead + "-0.tmp",            // other names
        ".kestrel-" + dead + "-0.tmp.bak",
        ".kestrel-" + dead + ".tmp",
        ".kestrel-x" + dead + "-0.tmp",
        "Graph/.kestrel-" + dead + "-1.tmp",     // a folder the saves do not write to
    };
    for (const std::string& f : gone) FIXwrite(game, f, FIXbytes("part of a save"));
    for (const std::string& f : kept) FIXwrite(game, f, FIXbytes("kept"));
    fs::create_directories(game + "/Save/.kestrel-" + dead + "-2.tmp");  // not a file
    // A link of that name, to a file of that name elsewhere: neither goes.
    FIXwrite(game, "Graph/.kestrel-" + dead + "-3.tmp", FIXbytes("kept"));
    fs::create_symlink(game + "/Graph/.kestrel-" + dead + "-3.tmp", game + "/Save/.kestrel-" + dead + "-3.tmp");
    // Another user's (who can make one only where root runs the test).
    const std::string others = "Save/.kestrel-" + dead + "-4.tmp";
    FIXwrite(game, others, FIXbytes("kept"));
    const bool haveOthers = chown((game + "/" + others).c_str(), 65534, 65534) == 0;
    EXPECT_EQ(HARNrun(HarnessRun{game, 2, {}}), kExitNormal);
    for (const std::string& f : gone) EXPECT_FALSE(fs::exists(game + "/" + f)) << f;
    for (const std::string& f : kept) EXPECT_TRUE(fs::exists(game + "/" + f)) << f;
    EXPECT_TRUE(fs::is_directory(game + "/Save/.kestrel-" + dead + "-2.tmp"));
    EXPECT_TRUE(fs::is_symlink(game + "/Save/.kestrel-" + dead + "-3.tmp"));
    EXPECT_TRUE(fs::exists(game + "/Graph/.kestrel-" + dead + "-3.tmp"));
    if (haveOthers) {
        EXPECT_TRUE(fs::exists(game + "/" + others)) << "another user's file";
    }
}

}  // namespace
