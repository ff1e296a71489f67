// The demo game walked with scripted input, its screens compared with golden pictures.
// Each test runs on its own copy of the built game folder, as a player's folder would
// be (the game writes its files there). KESTREL_UPDATE_GOLDEN=1 rewrites the goldens.
#include "app/entry.h"
#include "golden.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/text.h"
#include "graphics/picdecode.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

std::string compareGolden(const std::string& name, const uint32_t* px, int w, int h, int pitchPx) {
    return GOLDENcompareFile(KESTREL_SOURCE_DIR "/tests/golden/" + name + ".png", px, w, h, pitchPx);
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

}  // namespace

// The two pages of story text, typed into the window with a face, a name plate and
// ruby; a click after the first page's wait turns to the second.
TEST(DemoGolden, PagesAndTheClickBetweenThem) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    std::vector<uint32_t> page1;
    HarnessRun run{demoCopy(), 120, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 1) HLqueueMouseMove(400, 300);
        if (frame == 40) page1 = HLscreen();
        if (frame == 50) HLqueueMouseButton(0, 1);
        if (frame == 51) HLqueueMouseButton(0, 0);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    ASSERT_EQ(page1.size(), (size_t)800 * 600);
    EXPECT_EQ(compareGolden("text_demo_page1", page1.data(), 800, 600, 800), "");
    EXPECT_EQ(compareGolden("text_demo_page2", HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth()),
              "");
}

// The same clicks from outside: kestrel --headless --input turns the page, and its
// last screen is the second page's; a malformed line stops the start with its number.
TEST(DemoGolden, ClickedThroughByAnInputFile) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = demoCopy();
    const std::string dir = HARNtempDir();
    std::ofstream(dir + "/clicks.txt") << "# the pointer first, then one click\n2 move 400 300\n51 button down left\n"
                                          "52 button up left\n";
    std::ofstream(dir + "/bad.txt") << "2 move 400 300\n51 button down sideways\n";
    const std::string run = "XDG_RUNTIME_DIR=" + dir + " " KESTREL_BINARY_DIR "/kestrel --headless --frames 120 ";
    int status = std::system(
        (run + "--input " + dir + "/clicks.txt --screenshot " + dir + "/shot.png " + game + " 2>" + dir + "/err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(dir + "/shot.png", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> px((size_t)800 * 600);
    ASSERT_TRUE(PNGdecode((uint8_t*)px.data(), 4, 800 * 4, file.data(), file.size()));
    EXPECT_EQ(compareGolden("text_demo_page2", px.data(), 800, 600, 800), "");

    status = std::system((run + "--input " + dir + "/bad.txt " + game + " 2>" + dir + "/err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream errIn(dir + "/err");
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("bad.txt:2:"), std::string::npos) << err;
}

// After the story the choice: two captions of a button menu, the one under the pointer lit.
TEST(DemoGolden, TheChoice) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    HarnessRun run{demoCopy(), 420, {}};
    run.afterFrame = [&](uint32_t frame) {
        if (frame == 1) HLqueueMouseMove(400, 300);
        if (frame == 50 || frame == 120) HLqueueMouseButton(0, 1);
        if (frame == 51 || frame == 121) HLqueueMouseButton(0, 0);
        if (frame == 400) HLqueueMouseMove(300, 520);
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    EXPECT_EQ(compareGolden("demo_choice", HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth()), "");
}
