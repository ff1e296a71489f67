// Surface commands and the thumbnail command, run from compiled script lines.
#include "savewriter.h"
#include "graphics/picture.h"
#include "graphics/snapshot.h"
#include "graphics/surface.h"
#include "harness.h"
#include "picwriter.h"
#include "platform/platform.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "save/stateimage.h"
#include "save/stateimage.h"
#include "script/vars.h"
#include "scripts.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test runs script text through runCommands and then looks at its effects in the surface
// table, the script variables and the thumbnails.
class SurfaceCommands : public ::testing::Test {
protected:
    // Surfaces, names, variables and the state image are global, so every test starts by clearing
    // them. A new temporary folder becomes the game folder, which keeps the pictures of one test
    // away from the next.
    void SetUp() override {
        dir = HARNtempDir();
        PLTsetGameFolder(dir.c_str());
        PICresetHistory();
        PICnameClear(-1);
        DXGLfreeAll();
        SAVresetStateImage();
        VARreset();
        SnapshotSourceSurface = 0;
    }
    uint32_t px(int32_t n, int x, int y) { return *DXGLpixel(SurfaceTable[n], x, y); }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void make(int32_t n, int w, int h, uint32_t colour) {
        ASSERT_EQ(DXGLcreateSurf((uint32_t)n, w, h, 0), 1);
        DXGLfillRect(n, nullptr, colour);
    }
    std::string dir;
};

TEST_F(SurfaceCommands, FillToTheEdges) {
    make(4, 40, 30, 0);
    // The scripts write -1 as 0 - 1. As right or bottom edge it means the surface's own edge, so
    // the 40x30 surface is filled up to (39, 29).
    runCommands("SFillR 4, 10, 20, 0 - 1, 0 - 1, 0x11223344");
    EXPECT_EQ(px(4, 10, 20), 0x11223344u);
    EXPECT_EQ(px(4, 39, 29), 0x11223344u);
    EXPECT_EQ(px(4, 9, 29), 0u);
    EXPECT_EQ(px(4, 39, 19), 0u);
    // Right and bottom are exclusive: {0, 0, 2, 3} reaches (1, 2) but not column 2. The second
    // line names a surface that does not exist and must do no harm.
    runCommands("SFillR 4, 0, 0, 2, 3, 5\nSFillR 77, 0, 0, 2, 3, 5");
    EXPECT_EQ(px(4, 1, 2), 5u);
    EXPECT_EQ(px(4, 2, 2), 0u);
}

TEST_F(SurfaceCommands, CopiesWhatFits) {
    make(4, 10, 10, 0);
    make(5, 20, 6, 0xFF0000FF);
    // A 10x10 destination and a 20x6 source share 10x6 pixels, so row 5 is the last one copied.
    runCommands("SCopy 4, 5");
    EXPECT_EQ(px(4, 9, 5), 0xFF0000FFu);
    EXPECT_EQ(px(4, 9, 6), 0u);  // below the smaller height
    make(6, 8, 8, 0);
    *DXGLpixel(SurfaceTable[5], 3, 2) = 7;
    // The arguments are destination and its corner, source and its corner, then the size. From (6,
    // 6) only 2x2 of the 4x4 pixels fit on an 8x8 surface.
    runCommands("SCopyR 6, 6, 6, 5, 3, 2, 4, 4");  // clipped at the destination's edge
    EXPECT_EQ(px(6, 6, 6), 7u);
    EXPECT_EQ(px(6, 7, 7), 0xFF0000FFu);
    EXPECT_EQ(px(6, 5, 5), 0u);
}

TEST_F(SurfaceCommands, MakeKindsAndModeWord) {
    // The optional fourth argument picks the kind: 0x80000000 gives a heap surface, leaving it out
    // a DIB one, and 1 adds the system hint.
    runCommands("SMake 4, 64, 64, 0x80000000\nSMake 5, 64, 64\nSMake 6, 8, 8, 1");
    ASSERT_TRUE(DXGLisSurf(4) && DXGLisSurf(5) && DXGLisSurf(6));
    EXPECT_TRUE(DXGLisHeapKind(SurfaceTable[4]->kind));
    EXPECT_TRUE(DXGLisDibKind(SurfaceTable[5]->kind));
    EXPECT_TRUE(SurfaceTable[6]->kind & kSurfSystemHint);
    // The first line sets the word to 6 and the second takes out 4, leaving 2. The third, with -1
    // as its last argument, leaves the word alone and stores it in variable 1.
    runCommands("SMode 5, 6, 1\nSMode 5, 4, 2\nSMode 5, 1, 0 - 1");
    EXPECT_EQ(SurfaceTable[5]->modeWord, 2u);
    EXPECT_EQ(GlobalVars[1], 2);
    // A non-zero start proves that the 0 expected below was really written.
    GlobalVars[9] = 5;
    runCommands("SMode 5, 2, 0\nSMode 5, 9, 0 - 1");
    EXPECT_EQ(GlobalVars[9], 0);
    // SSize writes width and height into two variables, and 0 for a missing surface. With a file
    // name, SChk wants more than an existing surface: 6 exists but never loaded a.bmp, so the
    // answer is 0.
    runCommands("SSize 6, 20, 21\nSSize 7, 22, 23\nSChk 24, 6\nSChk 25, 7\nSChk 26, 6, \"a.bmp\"\nSChk 27, 1008");
    EXPECT_EQ(GlobalVars[20], 8);
    EXPECT_EQ(GlobalVars[21], 8);
    EXPECT_EQ(GlobalVars[22], 0);
    EXPECT_EQ(GlobalVars[24], 1);
    EXPECT_EQ(GlobalVars[25], 0);
    EXPECT_EQ(GlobalVars[26], 0);
    EXPECT_EQ(GlobalVars[27], 0);
}

TEST_F(SurfaceCommands, EraseAndInitKeepWhatTheyShould) {
    // The numbers sit on both sides of the boundary: SInit drops 993 and below, together with
    // their picture names, and keeps 994 and above. A plain SErase takes the kept ones too, and
    // with a number it frees just that surface.
    for (int32_t n : {0, 500, 993, 994, 998, 999}) make(n, 4, 4, 0);
    PICnameSet(500, 0, "x.bmp");
    runCommands("SInit");
    EXPECT_FALSE(DXGLisSurf(0) || DXGLisSurf(500) || DXGLisSurf(993));
    EXPECT_TRUE(DXGLisSurf(994) && DXGLisSurf(998) && DXGLisSurf(999));
    EXPECT_STREQ(PICnameGet(500, 0), "");
    runCommands("SErase 998");
    EXPECT_FALSE(DXGLisSurf(998));
    runCommands("SErase");
    EXPECT_FALSE(DXGLisSurf(994) || DXGLisSurf(999));
}

TEST_F(SurfaceCommands, PictureNamesFollowTheHistory) {
    PICputFile(dir, "Graph", "bg.bmp", BMPimage(3, 2, 24, std::vector<uint32_t>(6, 0x00FF00)));
    PICputFile(dir, "Graph", "add.bmp", BMPimage(1, 1, 32, {0xFF0000FF}));
    PicHistory.slots[0] = 5 + 1;  // surface 5 is registered, its pictures too
    SUPregisterFile(0, "Graph\\bg");
    SUPregisterFile(1, "Graph\\add");
    // LoadPic puts its name in sub-record 0 and each LoadPicAdd on this registered surface takes
    // the next one, so the same file may appear twice.
    runCommands("LoadPic 5, \"bg.bmp\"\nLoadPicAdd 5, 0, 0, \"add.bmp\"\nLoadPicAdd 5, 1, 1, \"add.bmp\"");
    ASSERT_TRUE(DXGLisSurf(5));
    EXPECT_STREQ(PICnameGet(5, 0), "bg.bmp");
    EXPECT_STREQ(PICnameGet(5, 1), "add.bmp");
    EXPECT_STREQ(PICnameGet(5, 2), "add.bmp");
    // A failed load still records its name; an unregistered surface adds to sub-record 0.
    runCommands("LoadPic 7, \"dir:sub/missing.png\"");
    EXPECT_FALSE(DXGLisSurf(7));
    // Only the file name is kept; the "dir:" prefix and the folder are cut off.
    EXPECT_STREQ(PICnameGet(7, 0), "missing.png");
    make(8, 4, 4, 0);
    runCommands("LoadPicAdd 8, 0, 0, \"add.bmp\"");
    EXPECT_STREQ(PICnameGet(8, 0), "add.bmp");
    // Making the surface anew discards the names of the pictures it held.
    runCommands("SMake 5, 4, 4");
    EXPECT_STREQ(PICnameGet(5, 1), "");
}

TEST_F(SurfaceCommands, ThumbnailsThroughTheCommand) {
    make(4, 800, 600, 0xFF102030);
    make(5, 800, 100, 0xAA000000);
    make(6, 400, 300, 0xFF0000FF);
    // The first argument selects the action: 0 chooses the source surface, 16 takes the page
    // thumbnail, 17 the view thumbnail, and 32 draws a thumbnail onto a surface.
    runCommands("ScrSnap 0, 4\nScrSnap 16, 4");
    EXPECT_EQ(SnapshotSourceSurface, 4);
    // Thumbnail bytes run blue, green, red, so 0xFF102030 starts with 0x30 and has 0x10 at index
    // 2.
    EXPECT_EQ(PageThumbnail[0], 0x30);
    EXPECT_EQ(std::memcmp(StateImage.thumbnail, PageThumbnail, kThumbBytes), 0);
    // A source smaller than 800x600 is refused: the thumbnails stay, and the state
    // image's block is given the page thumbnail all the same.
    StateImage.thumbnail[0] = 0x77;
    runCommands("ScrSnap 16, 6\nScrSnap 17, 6");
    EXPECT_EQ(PageThumbnail[0], 0x30);
    EXPECT_EQ(ViewThumbnail[0], 0);
    EXPECT_EQ(std::memcmp(StateImage.thumbnail, PageThumbnail, kThumbBytes), 0);
    runCommands("ScrSnap 17, 4");
    EXPECT_EQ(ViewThumbnail[2], 0x10);
    // From column 700 of an 800-pixel surface only 100 columns fit, and the thumbnail ends after
    // row 83.
    runCommands("ScrSnap 32, 5, 700, 0");
    EXPECT_EQ(px(5, 699, 0), 0xAA000000u);
    EXPECT_EQ(px(5, 700, 0), 0xAA102030u);  // colour replaced, the fourth byte kept
    EXPECT_EQ(px(5, 799, 83), 0xAA102030u);
    EXPECT_EQ(px(5, 799, 84), 0xAA000000u);
}

TEST_F(SurfaceCommands, OnlySModeActsDuringAReplay) {
    make(4, 8, 8, 0);
    // The flag and the context work together: commands are passed over only when they run in the
    // context named here.
    VmModeFlags = 0x800;
    ReplayContext = kMainContext;
    // Each command would leave a trace if it acted: surface 5 would exist, surface 4 would be
    // filled or gone, and the variables would hold its size. Only the mode word may change.
    runCommands("SMake 5, 8, 8\nSFillR 4, 0, 0, 8, 8, 9\nSErase 4\nSSize 4, 1, 2\nScrSnap 0, 4\nSMode 4, 3, 1");
    EXPECT_FALSE(DXGLisSurf(5));
    ASSERT_TRUE(DXGLisSurf(4));
    EXPECT_EQ(px(4, 0, 0), 0u);
    EXPECT_EQ(GlobalVars[1], 0);
    EXPECT_EQ(SnapshotSourceSurface, 0);
    EXPECT_EQ(SurfaceTable[4]->modeWord, 3u);
    // Another context than the replaying one acts as usual.
    runCommands("SFillR 4, 0, 0, 8, 8, 9", 5);
    EXPECT_EQ(px(4, 0, 0), 9u);
}

}  // namespace
