// The movie player's slots, temporary copies, suspend stack and command, over the fake
// movie layer.
#include "sound/movie.h"
#include "files/fpk.h"
#include "graphics/cell.h"
#include "frame/compose.h"
#include "script/vars.h"
#include "sound/sndcmd.h"
#include "cmdcall.h"
#include "fixtures.h"
#include "harness.h"
#include "moviefake.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test gets the fake layer and freshly initialised slots over its own game folder, with two
// loose movies in it. Most tests go through the script command and then compare two sides: the
// slot's own record in MOVslots and what the fake layer was told, reached with movieOf.
struct Movie : ::testing::Test {
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        dir = FIXgameFolder();
        MVFuse();
        MOVinit();
        FIXwrite(dir, "Movie/op.mpg", FIXbytes("loose movie"));
        FIXwrite(dir, "Movie/efwave.mpg", FIXbytes("effect movie"));
    }
    void TearDown() override {
        // The slots are reset while the fake layer is still installed, because the handles they
        // hold came from it. PLTmovieUse(nullptr) then puts the real player back.
        MOVreset();
        PLTmovieUse(nullptr);
    }
    // A movie held in an archive, as "Movie\\<name>".
    void archive(const char* name, const char* bytes) {
        // Every call writes the same m.fpk, so a test has one such archive at a time. An ASSERT
        // that fails in here ends only this helper, not the test that called it.
        FIXwrite(dir, "m.fpk", FIXarchive("Movie\\", {{name, FIXbytes(bytes), false}}));
        ASSERT_EQ(FPKmount("m.fpk", 0), 1);
    }
    // The lookup goes through the handle the slot holds now. A resume rebuilds the movie under a
    // new handle, so a pointer fetched before it must be fetched again.
    static FakeMovie* movieOf(int slot) { return MVFget(MOVslots[slot].movie); }
    static bool exists(const std::string& host) {
        struct stat st;
        return stat(host.c_str(), &st) == 0;
    }
};

TEST_F(Movie, LoopingMovieRestartsAtItsEnd) {
    // In order: mode 0 (load and play), slot 0, name, surface 3, position 100, 50, size, flags and
    // loop. A size of -1, -1 asks for the movie's own, which is 320 x 240 in the fake layer, so
    // the window ends at 100 + 320 = 420 and 50 + 240 = 290.
    CALLcmd("MovieS", {0, 0, "op", 3, 100, 50, -1, -1, 1, 1});
    FakeMovie* m = movieOf(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sources[0].bytes, FIXbytes("loose movie"));
    EXPECT_FALSE(m->sources[0].fromMemory);
    // Its own size at (100, 50), visible, playing, drawing held.
    EXPECT_EQ(m->window.left, 100);
    EXPECT_EQ(m->window.top, 50);
    EXPECT_EQ(m->window.right, 420);
    EXPECT_EQ(m->window.bottom, 290);
    EXPECT_EQ(m->visible, 1);
    EXPECT_EQ(m->playing, 1);
    EXPECT_EQ(NoDraw, 1);
    EXPECT_EQ(MOVfindBySurface(3), 0);
    EXPECT_EQ(MOVfindBySurface(4), -1);
    EXPECT_EQ(MOVpollEvents(), 1);
    EXPECT_TRUE(m->seeks.empty());
    // The fake reaches its end only when told to. The next poll must seek to 0 and play the same
    // movie a second time; the open count staying at 1 shows that looping does not open it anew.
    m->ended = 1;
    EXPECT_EQ(MOVpollEvents(), 1);
    EXPECT_EQ(m->seeks, std::vector<int64_t>{0});
    EXPECT_EQ(m->plays, 2);
    EXPECT_EQ(MOVslots[0].playing, 1);
    EXPECT_EQ(MVFopenCount(), 1);
}

TEST_F(Movie, MovieWithoutLoopClosesItsSlotAtItsEnd) {
    // The cell is shown beforehand so that an unwanted hide would be noticed when the movie ends.
    CELLallocContext(7)->shown = 1;
    CALLcmd("MovieS", {0, 0, "op", 3, 0, 0, 200, 100, 1, 0});
    FakeMovie* m = movieOf(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->window.right, 200);
    EXPECT_EQ(m->window.bottom, 100);
    m->ended = 1;
    MOVpollEvents();
    EXPECT_EQ(MOVslots[0].movie, 0u);
    EXPECT_EQ(MVFopenCount(), 0);
    EXPECT_EQ(NoDraw, 0);
    EXPECT_EQ(CELLget(7)->shown, 1);  // the linked cells were -1
    EXPECT_EQ(MOVpollEvents(), 0);
    EXPECT_EQ(MOVfindBySurface(3), -1);

    // Linked cells are hidden when the movie stops.
    MOVload(1, "op", 3, 0, 0, -1, -1, 1, 0, 0, 7, -1);
    // This time cell 7 was given as one of the two linked cells, which the command above left at
    // -1, so the same end of play must now hide it.
    movieOf(1)->ended = 1;
    MOVpollEvents();
    EXPECT_EQ(CELLget(7)->shown, 0);
}

// Volume and pan are in hundredths of a decibel: the volume is that of the louder side and the pan
// is right minus left. Effect masters 50 and 100 give -5000 and 0, so volume 0 and pan 0 - (-5000)
// = 5000. Music masters 100 and 30 give 0 and -7000, so pan -7000. The effect movie is recognised
// by its name in either case.
TEST_F(Movie, EffectMoviesPlayAtTheEffectMasters) {
    SNDsetSeMaster(50, 100);
    SNDsetBgmMaster(100, 30);
    struct Case {
        const char* name;
        int32_t volume, pan;
    } cases[] = {
        {"efwave", 0, 5000},  // left -50 dB, right 0
        {"EFWAVE", 0, 5000},
        {"op", 0, -7000},     // left 0, right -70 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CALLcmd("MovieS", {0, 2, c.name, -1, 0, 0, -1, -1, 1, 0});
        FakeMovie* m = movieOf(2);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->volume, c.volume);
        EXPECT_EQ(m->pan, c.pan);
    }
}

TEST_F(Movie, ArchiveMovieFromATemporaryFileGoneAfterClose) {
    archive("scene.mpg", "archived movie");
    CALLcmd("MovieS", {0, 0, "scene", -1, 0, 0, -1, -1, 0x20001, 0});
    FakeMovie* m = movieOf(0);
    ASSERT_NE(m, nullptr);
    // The path is copied out, since it is needed after the close, when the fake movie that holds
    // it is gone.
    const std::string host = m->sources[0].hostPath;
    const std::string file = host.substr(host.rfind('/') + 1);
    EXPECT_EQ(file.rfind("Zam", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 4), ".MPG");  // the resolved name's extension
    EXPECT_EQ(m->sources[0].bytes, FIXbytes("archived movie"));
    struct stat st;
    ASSERT_EQ(stat(host.substr(0, host.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // a private folder
    // A second copy takes the next name.
    CALLcmd("MovieS", {0, 1, "scene", -1, 0, 0, -1, -1, 0x20001, 0});
    ASSERT_NE(movieOf(1), nullptr);
    EXPECT_NE(movieOf(1)->sources[0].hostPath, host);
    EXPECT_TRUE(exists(host));
    CALLcmd("MovieS", {1, 0});
    EXPECT_FALSE(exists(host));
    EXPECT_EQ(MOVslots[0].movie, 0u);
    // Read before the reset for the same reason. The folder is checked as well as the file,
    // because it must go with the last copy in it.
    const std::string second = movieOf(1)->sources[0].hostPath;
    MOVreset();
    EXPECT_FALSE(exists(second));  // the reset deletes the rest
    EXPECT_FALSE(exists(second.substr(0, second.rfind('/'))));
}

// The flags are those that make an archived movie play from a temporary copy. A loose file is
// played from its own path instead, so a close that deleted whatever path the slot played would
// remove the game's own file.
TEST_F(Movie, LooseFileIsNeverDeleted) {
    CALLcmd("MovieS", {0, 0, "op", -1, 0, 0, -1, -1, 0x20001, 0});
    ASSERT_NE(movieOf(0), nullptr);
    EXPECT_EQ(movieOf(0)->sources[0].hostPath, dir + "/Movie/op.mpg");
    CALLcmd("MovieS", {1, 0});
    EXPECT_TRUE(exists(dir + "/Movie/op.mpg"));
}

TEST_F(Movie, ArchiveMoviesOtherwisePlayFromMemory) {
    archive("scene.mpg", "archived movie");
    for (int32_t flags : {0x10001, 0x1}) {
        SCOPED_TRACE(flags);
        CALLcmd("MovieS", {0, 0, "scene", -1, 0, 0, -1, -1, flags, 0});
        FakeMovie* m = movieOf(0);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->sources[0].fromMemory);
        EXPECT_EQ(m->sources[0].bytes, FIXbytes("archived movie"));
        EXPECT_NE(MOVslots[0].memData[0], nullptr);  // kept while it plays
        EXPECT_EQ(m->playing, 1);
    }
}

TEST_F(Movie, FullTemporaryListLeavesNoFileBehind) {
    archive("scene.mpg", "archived movie");
    const std::string tmp = HARNtempDir();  // the system's temporary folder for this test
    // With TMPDIR pointing at a folder of the test's own, the entry counts below see only what the
    // movie code leaves there.
    ASSERT_EQ(setenv("TMPDIR", tmp.c_str(), 1), 0);
    // Counts the names that do not start with a dot, which also skips the folder's own "." and
    // ".." entries. A folder that cannot be opened counts as 0.
    auto entries = [](const std::string& folder) {
        int n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    };
    CALLcmd("MovieS", {0, 0, "scene", -1, 0, 0, -1, -1, 0x20001, 0});
    ASSERT_NE(movieOf(0), nullptr);
    EXPECT_EQ(movieOf(0)->sources[0].hostPath.rfind(tmp, 0), 0u);
    EXPECT_EQ(entries(tmp), 1);  // the private folder
    CALLcmd("MovieS", {1, 0});
    EXPECT_EQ(entries(tmp), 0);  // it goes with its last copy
    // Filling every entry also shows that the close above gave its entry back, or the last add
    // would fail. With the list full, a new copy could not be recorded for deletion, so the load
    // has to fail and remove both the file and its folder.
    for (int i = 0; i < kMovTempEntries; i++) ASSERT_EQ(MOVtempList->add(("listed" + std::to_string(i)).c_str()), 1);
    CALLcmd("MovieS", {0, 0, "scene", -1, 0, 0, -1, -1, 0x20001, 0});
    EXPECT_EQ(MOVslots[0].movie, 0u);
    EXPECT_EQ(entries(tmp), 0);
    unsetenv("TMPDIR");
}

TEST_F(Movie, SuspendTwiceResumeTwiceHoldsTheFirstPosition) {
    archive("scene.mpg", "archived movie");
    CALLcmd("MovieS", {0, 0, "scene", 5, 10, 20, -1, -1, 0x20001, 1});
    CALLcmd("MovieS", {0, 1, "op", -1, 0, 0, -1, -1, 1, 0});
    CALLcmd("MovieS", {4, 1, "", 1});  // paused before the suspend
    // Positions are in units of 100 ns, so this is 5 seconds. The two slots get different values
    // so that a mix-up between them would show.
    movieOf(0)->position = 50000000;
    movieOf(1)->position = 7;
    const std::string temp = movieOf(0)->sources[0].hostPath;
    MOVsuspendAll();
    EXPECT_EQ(movieOf(0)->paused, 1);
    EXPECT_EQ(MOVslots[0].suspended, 1);
    // If the second suspend saved the position again, the first resume would seek to 60000000.
    // Both levels must hold 50000000.
    movieOf(0)->position = 60000000;  // the second suspend finds the slot suspended
    MOVsuspendAll();
    EXPECT_EQ(MOVsuspendDepth, 2);
    for (int level = 0; level < 2; level++) {
        SCOPED_TRACE(level);
        // The handles are noted before each resume, because every level rebuilds the movies, not
        // just the last. Each rebuilt movie starts with an empty seek list, so exactly one seek is
        // expected in it.
        const PLTmovie before0 = MOVslots[0].movie, before1 = MOVslots[1].movie;
        MOVresumeAll();
        FakeMovie* m = movieOf(0);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(MOVslots[0].movie, before0);  // rebuilt
        EXPECT_NE(MOVslots[1].movie, before1);
        EXPECT_EQ(m->seeks, std::vector<int64_t>{50000000});
        EXPECT_EQ(m->sources[0].hostPath, temp);  // the copy outlives the rebuild
        EXPECT_TRUE(exists(temp));
        EXPECT_EQ(m->window.left, 10);
        EXPECT_EQ(m->paused, 0);
        EXPECT_EQ(MOVslots[0].loop, 1);
        EXPECT_EQ(MOVslots[0].surface, 5);
        // The flag is cleared by the first resume although one level is still stacked, so the
        // movie runs between the two resumes.
        EXPECT_EQ(MOVslots[0].suspended, 0);
        EXPECT_EQ(movieOf(1)->seeks, std::vector<int64_t>{7});
        EXPECT_EQ(movieOf(1)->paused, 1);  // paused again
        EXPECT_EQ(MOVslots[1].paused, 1);
        // Still two after each rebuild: the movies that were replaced have been closed.
        EXPECT_EQ(MVFopenCount(), 2);
    }
    EXPECT_EQ(MOVsuspendDepth, 0);
    const PLTmovie last = MOVslots[0].movie;
    MOVresumeAll();  // nothing stacked
    EXPECT_EQ(MOVslots[0].movie, last);
    // After two rebuilds the slot still owns the temporary copy, and closing it deletes the file.
    CALLcmd("MovieS", {1, 0});
    EXPECT_FALSE(exists(temp));
}

TEST_F(Movie, FifthSuspendDoesNothing) {
    CALLcmd("MovieS", {0, 0, "op", -1, 0, 0, -1, -1, 1, 0});
    for (int i = 0; i < 4; i++) MOVsuspendAll();
    EXPECT_EQ(MOVsuspendDepth, 4);
    // The whole stack is compared byte by byte, since an unchanged depth alone would not show that
    // a fifth suspend had overwritten a saved level.
    std::vector<uint8_t> before(sizeof MOVsuspendStack);
    std::memcpy(before.data(), MOVsuspendStack, before.size());
    MOVsuspendAll();
    EXPECT_EQ(MOVsuspendDepth, 4);
    EXPECT_EQ(std::memcmp(before.data(), MOVsuspendStack, before.size()), 0);
    for (int i = 0; i < 4; i++) MOVresumeAll();
    EXPECT_EQ(MOVslots[0].playing, 1);
    EXPECT_EQ(MVFopenCount(), 1);
}

TEST_F(Movie, AddedStreamPlacedWithTheMoviesOwnSizeAndAgainOnResume) {
    FIXwrite(dir, "Movie/logo.mpg", FIXbytes("logo"));
    // Mode 16 builds a slot stream by stream without starting it; mode 32 below starts it.
    CALLcmd("MovieS", {16, 0, "op", -1, 0, 0, -1, -1, 1, 1});  // first stream: g is the loop
    EXPECT_EQ(MOVslots[0].loop, 1);
    EXPECT_EQ(MOVslots[0].playing, 0);
    CALLcmd("MovieS", {16, 0, "logo", -1, 160, 120, 160, 60, 0, 2});  // alpha 1 / 2
    FakeMovie* m = movieOf(0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sources.size(), 2u);
    // The rectangle is passed on as left, top, right and bottom fractions: 160 / 320, 120 / 240,
    // (160 + 160) / 320 and (120 + 60) / 240.
    const float expect[4] = {0.5f, 0.5f, 1.0f, 0.75f};  // of 320 x 240
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(m->sources[1].rect[i], expect[i]) << i;
    EXPECT_FLOAT_EQ(m->sources[1].alpha, 0.5f);
    EXPECT_EQ(m->sources[1].bytes, FIXbytes("logo"));
    CALLcmd("MovieS", {32, 0});
    EXPECT_EQ(m->playing, 1);
    MOVsuspendAll();
    MOVresumeAll();
    m = movieOf(0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sources.size(), 2u);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(m->sources[1].rect[i], expect[i]) << i;
    EXPECT_FLOAT_EQ(m->sources[1].alpha, 0.5f);
    EXPECT_EQ(m->sources[1].bytes, FIXbytes("logo"));
}

TEST_F(Movie, NoFifthStream) {
    CALLcmd("MovieS", {16, 0, "op", -1, 0, 0, 320, 240, 1, 0});
    // The first stream and three of these five fill the slot; the last two are dropped.
    for (int i = 0; i < 5; i++) CALLcmd("MovieS", {16, 0, "op", -1, 0, 0, 10, 10, 1, 1});
    EXPECT_EQ(MOVslots[0].streamCount, 4);
    EXPECT_EQ(movieOf(0)->sources.size(), 4u);
    // A source the layer refuses is not counted and keeps nothing.
    MVFrefuseAdd = true;
    // The first stream goes in by opening the movie, not by adding a source, so the refusal does
    // not touch it and the count reaches 1.
    CALLcmd("MovieS", {16, 1, "op", -1, 0, 0, 320, 240, 1, 0});
    archive("scene.mpg", "archived movie");
    CALLcmd("MovieS", {16, 1, "scene", -1, 0, 0, 10, 10, 1, 1});
    EXPECT_EQ(MOVslots[1].streamCount, 1);
    EXPECT_EQ(MOVslots[1].memData[1], nullptr);
}

// One slot plays from a temporary file and the other from memory, and both are saved on two
// levels. Closing must clear those saved levels too, or a resume would rebuild a movie from a copy
// that no longer exists.
TEST_F(Movie, ClosingWhileSuspendedForgetsTheSavedCopies) {
    archive("scene.mpg", "archived movie");
    CALLcmd("MovieS", {0, 0, "scene", -1, 0, 0, -1, -1, 0x20001, 0});
    CALLcmd("MovieS", {0, 1, "scene", -1, 0, 0, -1, -1, 0x10001, 0});
    const std::string temp = movieOf(0)->sources[0].hostPath;
    MOVsuspendAll();
    MOVsuspendAll();
    CALLcmd("MovieS", {1, 0});
    CALLcmd("MovieS", {1, 1});
    EXPECT_FALSE(exists(temp));
    MOVresumeAll();
    MOVresumeAll();
    EXPECT_EQ(MVFopenCount(), 0);
    EXPECT_EQ(MOVslots[0].movie, 0u);
    EXPECT_EQ(MOVslots[1].movie, 0u);
}

TEST_F(Movie, SlotNumbersAndVariablesAreChecked) {
    for (int32_t id : {-1, 8, 1000}) {
        SCOPED_TRACE(id);
        CALLcmd("MovieS", {0, id, "op", -1, 0, 0, -1, -1, 1, 0});
        CALLcmd("MovieS", {16, id, "op", -1, 0, 0, -1, -1, 1, 0});
        CALLcmd("MovieS", {2, id, "", 1, 2, 3, 4, 5, 6});
        CALLcmd("MovieS", {32, id});
        // 55 is neither 0 nor 1, the answers a query gives here, so an unwritten variable can be
        // told from a written one.
        GlobalVars[20] = 55;
        CALLcmd("MovieS", {128, id, "", 20});
        EXPECT_EQ(GlobalVars[20], 55);
    }
    EXPECT_EQ(MVFopenCount(), 0);
    // Slot 1 is loaded, looping and paused, a state in which all three queries answer 1.
    CALLcmd("MovieS", {0, 1, "op", -1, 0, 0, -1, -1, 1, 1});
    CALLcmd("MovieS", {4, 1, "", 1});
    struct Case {
        int32_t mode;
        int32_t value;
    } cases[] = {{128, 1}, {129, 1}, {130, 1}};
    for (const Case& c : cases) {
        GlobalVars[20] = 55;
        CALLcmd("MovieS", {c.mode, 1, "", 20});
        EXPECT_EQ(GlobalVars[20], c.value) << c.mode;
        CALLcmd("MovieS", {c.mode, 1, "", 5000});  // not written, no harm
    }
    GlobalVars[20] = 55;
    // A valid but empty slot is answered with 0, whereas a slot number out of range leaves the
    // variable as it was.
    CALLcmd("MovieS", {130, 0, "", 20});
    EXPECT_EQ(GlobalVars[20], 0);
    // A name that resolves nowhere, and a movie the layer cannot open.
    CALLcmd("MovieS", {0, 2, "missing", -1, 0, 0, -1, -1, 1, 0});
    MVFrefuseOpen = true;
    archive("scene.mpg", "archived movie");
    // Slot 3 fails after its temporary copy was asked for and slot 4 after its memory copy, so
    // both ways must end with an empty slot.
    CALLcmd("MovieS", {0, 3, "scene", -1, 0, 0, -1, -1, 0x20001, 0});
    CALLcmd("MovieS", {0, 4, "scene", -1, 0, 0, -1, -1, 0x10001, 0});
    for (int s : {2, 3, 4}) EXPECT_EQ(MOVslots[s].movie, 0u) << s;
}

TEST_F(Movie, ReplayedPageLeavesMoviesAlone) {
    HARNsetReplaying(true);
    CALLcmd("MovieS", {0, 0, "op", -1, 0, 0, -1, -1, 1, 0});
    HARNsetReplaying(false);
    EXPECT_EQ(MVFopenCount(), 0);
}

TEST_F(Movie, ClosingAnySlotLetsTheCompositorDrawAgain) {
    CALLcmd("MovieS", {0, 0, "op", -1, 0, 0, -1, -1, 1, 0});
    CALLcmd("MovieS", {0, 1, "op", -1, 0, 0, -1, -1, 1, 0});
    EXPECT_EQ(NoDraw, 1);
    CALLcmd("MovieS", {1, 0});
    // NoDraw is one flag for all slots, not a count: closing slot 0 clears it while slot 1 plays
    // on.
    EXPECT_EQ(NoDraw, 0);
    EXPECT_EQ(MOVisPlaying(), 1);
    MOVenterLock(1);  // the cell draw's lock, never contended
    MOVleaveLock(1);
    MOVclose(-1);
    EXPECT_EQ(MOVisPlaying(), 0);
}

}  // namespace

namespace {
TEST_F(Movie, ExtremeRectanglesStayDefined) {
    // Left plus width is 2147483392 + 2147483647, beyond what 32 bits hold with a sign, so the
    // right edge stops at 0x7FFFFFFF instead of wrapping to a negative number.
    CALLcmd("MovieS", {16, 0, "op", -1, 0x7FFFFF00, -0x7FFFFF00, 0x7FFFFFFF, 0, 1, 0});
    // The last argument divides the alpha, and here it is 0. The stream must still be accepted,
    // and the resume below must rebuild it from the same values.
    CALLcmd("MovieS", {16, 0, "op", -1, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0});  // alpha 1 / 0
    CALLcmd("MovieS", {32, 0});
    ASSERT_NE(movieOf(0), nullptr);
    EXPECT_EQ(movieOf(0)->window.right, 0x7FFFFFFF);
    MOVsuspendAll();
    MOVresumeAll();
    ASSERT_NE(movieOf(0), nullptr);
    EXPECT_EQ(movieOf(0)->sources.size(), 2u);
}
}  // namespace

namespace {
TEST_F(Movie, WindowOfNoSizePlacesStreamsByTheMoviesOwn) {
    FIXwrite(dir, "Movie/logo.mpg", FIXbytes("logo"));
    // A size of 0, 0 is kept as given, unlike -1, -1. Stream fractions cannot be taken of a zero
    // size, so they fall back to the movie's 320 x 240: 80 / 320, 60 / 240, 240 / 320 and 180 /
    // 240.
    CALLcmd("MovieS", {16, 0, "op", -1, 0, 0, 0, 0, 1, 0});
    CALLcmd("MovieS", {16, 0, "logo", -1, 80, 60, 160, 120, 0, 1});
    ASSERT_NE(movieOf(0), nullptr);
    ASSERT_EQ(movieOf(0)->sources.size(), 2u);
    const float expect[4] = {0.25f, 0.25f, 0.75f, 0.75f};  // of 320 x 240
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(movieOf(0)->sources[1].rect[i], expect[i]) << i;
    CALLcmd("MovieS", {32, 0});
    EXPECT_EQ(movieOf(0)->window.right, 0);  // a window of no size, as asked
    // The fractions are worked out again on resume and must use the same fallback.
    MOVsuspendAll();
    MOVresumeAll();
    ASSERT_EQ(movieOf(0)->sources.size(), 2u);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(movieOf(0)->sources[1].rect[i], expect[i]) << i;
}
// A movie file that cannot be played is named once, as the movie the script asked for.
TEST_F(Movie, AMovieThatCannotBePlayedIsNamedOnce) {
    MVFrefuseOpen = true;
    const std::string out = FIXdebugOutput([] { MOVload(1, "op", 3, 0, 0, -1, -1, 1, 0, 0, -1, -1); });
    EXPECT_EQ(MVFopenCount(), 0);
    // One line break means one message, even if more than one step of the load fails.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // A prefix test: the message starts with the script's name completed with folder and
    // extension, not with the host path that was tried.
    EXPECT_EQ(out.rfind("Movie Load Error:[Movie\\op.MPG] ", 0), 0u) << out;
}

}  // namespace
