/*
 * Runs the built script tools as a user would and checks what they leave behind. One test loads
 * and runs a script compiled during the build; the other passes a bad and then a good source
 * through the compiler, and the good result on to the disassembler.
 */
#include "harness.h"
#include "platform/platform.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
// Returns the command's output with its error stream merged in. The status is the raw value from
// pclose, fit for comparing with zero, and stays untouched if the pipe cannot be opened.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 256> buf;
    while (std::fgets(buf.data(), (int)buf.size(), p)) out += buf.data();
    *status = pclose(p);
    return out;
}
}  // namespace

TEST(ScriptTools, BuiltFixtureLoadsAndRuns) {
    // The build compiled tests/games/hello/_system.gks into its ScrBin folder.
    PLTsetGameFolder(KESTREL_BINARY_DIR "/games/hello");
    int32_t slot = SCRload(-1, "_SYSTEM");
    ASSERT_NE(slot, 0) << SCRlastError();
    EXPECT_EQ(SCRlabelOffset(slot, nullptr), 0);
    VARreset();
    runStraight(slot);  // straight through: the quit request is its last statement
    EXPECT_EQ(VARget(10), 1);
}

TEST(ScriptTools, CompilerNamesFileAndLineOnAnError) {
    std::string dir = HARNtempDir();
    std::string src = dir + "/bad.gks", out = dir + "/BAD.GKX";
    std::ofstream(src) << "@1 = 2\n\nWait 1 Nonsense\n";
    int status = 0;
    std::string text = run(std::string(KESTREL_BINARY_DIR "/gkxc ") + src + " " + out, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(text.find(src + ":3: Script Compile Error:Undefined command or macro."), std::string::npos) << text;
    EXPECT_FALSE(std::ifstream(out).good());  // nothing written

    // The temporary stream closes at the end of this statement, so the new text is written out
    // before the compiler starts.
    std::ofstream(src) << ":Top\n@1 = 2\n";
    text = run(std::string(KESTREL_BINARY_DIR "/gkxc ") + src + " " + out, &status);
    ASSERT_EQ(status, 0) << text;
    text = run(std::string(KESTREL_BINARY_DIR "/gkxdis ") + out, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("\"Top\""), std::string::npos) << text;
    EXPECT_NE(text.find("var @1"), std::string::npos) << text;
}
