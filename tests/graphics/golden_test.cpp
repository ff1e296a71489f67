// Golden images: fixture games run headless for a number of frames; the screen must
// equal the picture in tests/golden exactly. KESTREL_UPDATE_GOLDEN=1 rewrites them.
#include "app/entry.h"
#include "frame/compose.h"
#include "graphics/finish.h"
#include "graphics/picdecode.h"
#include "graphics/snapshot.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "save/stateimage.h"
#include "save/stateimage.h"
#include "scenepics.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string goldenPath(const std::string& name) { return KESTREL_SOURCE_DIR "/tests/golden/" + name + ".png"; }

// A temporary game folder with the compiled scripts of tests/games/<name> and the
// scene's pictures.
std::string prepareGame(const std::string& name) {
    const std::string dir = HARNtempDir();
    EXPECT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/" + name, dir));
    SCENEwritePictures(dir);
    return dir;
}

// Compares the headless screen with the golden picture: "" when equal, else where
// the first difference is and how many pixels differ.
std::string compareWithGolden(const std::string& name) {
    const std::string path = goldenPath(name);
    const char* update = std::getenv("KESTREL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        if (!HLwriteScreenshot(path.c_str())) return "cannot write " + path;
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int bits = 0, w = 0, h = 0;
    if (!PNGgetInfo(file.data(), file.size(), &bits, &w, &h)) return "no golden picture " + path;
    if (w != HLscreenWidth() || h != HLscreenHeight()) return "golden size differs";
    std::vector<uint32_t> want((size_t)w * h);
    if (!PNGdecode((uint8_t*)want.data(), 4, w * 4, file.data(), file.size())) return "golden does not decode";
    const std::vector<uint32_t>& got = HLscreen();
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < want.size(); i++) {
        if ((got[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF) && differing++ == 0) first = i;
    }
    if (!differing) return "";
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % w) + ", " +
           std::to_string(first / w) + ")";
}

TEST(Golden, StandardScene) {
    const std::string dir = prepareGame("scene");
    // 106 ticks, a frame each: the thumbnail (tick 81) and the running tasks well in.
    EXPECT_EQ(HARNrun(HarnessRun{dir, 106, {}}), kExitNormal);
    EXPECT_EQ(compareWithGolden("scene"), "");
    // The page thumbnail went into the state image as well.
    EXPECT_EQ(std::vector<uint8_t>(StateImage.thumbnail, StateImage.thumbnail + kThumbBytes),
              std::vector<uint8_t>(PageThumbnail, PageThumbnail + kThumbBytes));
}

// Every SIMD level of the kernels draws the same scene: from the second frame on the
// whole page is redrawn at the level under test.
TEST(Golden, StandardSceneAtEverySimdLevel) {
    for (int32_t level = kSimdScalar; level <= BLTcpuLevel(); level++) {
        SCOPED_TRACE(level);
        const std::string dir = prepareGame("scene");
        HarnessRun run{dir, 106, {}};
        run.afterFrame = [level](uint32_t frame) {
            if (frame != 1) return;
            BLTsetSimdLevel(level);
            ForceRedraw = 1;
        };
        EXPECT_EQ(HARNrun(run), kExitNormal);
        if (std::getenv("KESTREL_UPDATE_GOLDEN")) continue;  // written by the test above
        EXPECT_EQ(compareWithGolden("scene"), "");
    }
}

TEST(Golden, ShakenScreenAndItsPresents) {
    const std::string dir = prepareGame("shake");
    // The offset of every present, frame by frame.
    std::vector<std::string> log;
    size_t seen = 0;
    HarnessRun run{dir, 40, {}};
    run.afterFrame = [&](uint32_t frame) {
        const auto& p = HLpresents();
        for (; seen < p.size(); seen++) {
            std::string s = std::to_string(frame) + ":" + std::to_string(p[seen].dx) + "," + std::to_string(p[seen].dy);
            for (const PLTrect& r : p[seen].rects)
                s += " [" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                     std::to_string(r.bottom) + "]";
            log.push_back(s);
        }
    };
    EXPECT_EQ(HARNrun(run), kExitNormal);
    std::string joined;
    for (const std::string& s : log) joined += s + "\n";
    SCOPED_TRACE(joined);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(compareWithGolden("shake"), "");
    // Two repaints of the window as it is placed (at creation and at start-up), the
    // first frame unshaken; then the page moved by (8, -6) and (-12, 10), each followed
    // by its black bands: the columns, the rows and their corner.
    const std::vector<std::string> want = {
        "1:0,0 [0,0,800,600]",
        "1:0,0 [0,0,800,600]",
        "1:0,0 [0,0,800,600]",
        "15:8,-6 [0,6,792,600]",
        "15:0,0 [0,0,8,594]",
        "15:0,0 [8,594,800,600]",
        "15:0,0 [0,594,8,600]",
        "25:-12,10 [12,0,800,590]",
        "25:0,0 [788,10,800,600]",
        "25:0,0 [0,0,788,10]",
        "25:0,0 [788,0,800,10]",
    };
    EXPECT_EQ(log, want);
    std::cout << "present log of the shaken screen:\n" << joined;
}

}  // namespace
