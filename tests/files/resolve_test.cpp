/*
 * Checks how FILEresolve turns a name and a category into a file name, by watching the order of
 * the candidates it tests and the flags it reports. In all but the last test a Recorded object
 * swaps the existence test for recorder, which logs each candidate in g_tried and hits only on the
 * name in g_present. The log and the properties of the hit are globals, so a test that compares
 * the log again has to clear it between calls. The last test uses the real existence test on an
 * archive and loose files.
 */
#include <gtest/gtest.h>
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/resolve.h"
#include "fixtures.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A fake existence test: records every candidate and answers yes for one name.
std::vector<std::string> g_tried;
std::string g_present;
int32_t g_presentScrambled;
// Folder number reported with a hit: -1 for none, 0 for a hit in the alternate folder.
int32_t g_presentFolder = -1;

// FILEresolve builds its result flags from the FPKlast globals, so they are set on a miss too;
// otherwise the values of an earlier candidate would remain. The log prefix tells a test through
// the archives (A:) from one on disk alone (D:).
int32_t recorder(const char* candidate, int32_t throughArchives) {
    g_tried.push_back(std::string(throughArchives ? "A:" : "D:") + candidate);
    // The comparison is exact, case included, so g_present must be spelt just as the candidate is
    // built.
    const bool hit = g_present == candidate;
    FPKlastFromArchive = hit && throughArchives;
    FPKlastScrambled = hit && throughArchives && g_presentScrambled;
    FPKlastFolder = hit ? g_presentFolder : -1;
    return hit;
}

struct Recorded {
    Recorded(const char* present, int32_t scrambled = 0) {
        g_tried.clear();
        g_present = present;
        g_presentScrambled = scrambled;
        FILEsetResolveTest(recorder);
    }
    // Null takes the recorder out again, which the last test needs to reach real files.
    ~Recorded() { FILEsetResolveTest(nullptr); }
};

}  // namespace

TEST(Resolve, CandidateSequenceOfABareGraphName) {
    Recorded r("Graph\\bg01.PNG", 1);
    char out[260];
    uint32_t flags = 5;
    ASSERT_NE(FILEresolve(out, sizeof out, &flags, "bg01", "Graph", RESOLVE_USUAL), 0);
    const std::vector<std::string> expected = {
        "A:bg01",                                                         // the name itself
        "A:bg01",           "A:bg01",           "A:bg01.BMP", "A:bg01.PNG", "A:bg01.DDS", "A:bg01.FBX",  // rows, no folder
        "A:bg01",           "A:Graph\\bg01",    "A:Graph\\bg01.BMP", "A:Graph\\bg01.PNG",               // rows with folders
    };
    EXPECT_EQ(g_tried, expected);
    EXPECT_STREQ(out, "Graph\\bg01.PNG");
    // 0x10000 for a name built from a category row, 0x100 for an archive hit, 0x200 for a
    // scrambled entry.
    EXPECT_EQ(flags, 0x10300u);
}

TEST(Resolve, DiskTestsUseTheBaseFolderAndTheAlternateFolderWhenAsked) {
    Recorded r("none");
    std::strcpy(FILEaltFolder, "Alt");
    char out[260];
    uint32_t flags = 5;
    EXPECT_EQ(FILEresolve(out, sizeof out, &flags, "s\\x.ogg", "SE", 0x1000000), 0);
    const std::vector<std::string> expected = {
        "D:.\\s\\x.ogg",
        "D:.\\s\\x.ogg", "D:.\\s\\x.ogg", "D:.\\s\\x.WAV", "D:.\\s\\x.OGG",
        "D:.\\s\\x.ogg", "D:.\\Sound\\s\\x.ogg", "D:.\\Sound\\s\\x.WAV", "D:.\\Sound\\s\\x.OGG",
        "D:Alt\\x.ogg",
        "D:Alt\\x.ogg", "D:Alt\\x.ogg", "D:Alt\\x.WAV", "D:Alt\\x.OGG",
        "D:Alt\\s\\x.ogg", "D:Alt\\Sound\\s\\x.ogg", "D:Alt\\Sound\\s\\x.WAV", "D:Alt\\Sound\\s\\x.OGG",
    };
    EXPECT_EQ(g_tried, expected);
    EXPECT_STREQ(out, "Alt\\Sound\\s\\x.OGG");  // the last candidate
    EXPECT_EQ(flags, 0u);
    g_tried.clear();
    g_present = "Alt\\Sound\\s\\x.WAV";
    EXPECT_NE(FILEresolve(out, sizeof out, &flags, "s\\x.ogg", "SE", 0x1000000), 0);
    // 0x10000 for the category row plus 0x1000000 for the alternate folder; a disk hit adds no
    // archive bit.
    EXPECT_EQ(flags, 0x1010000u);
}

TEST(Resolve, AnArchiveHitInTheAlternateFolderCountsOnlyWhenAsked) {
    Recorded r("Graph\\bg01.PNG");
    g_presentFolder = 0;
    char out[260];
    uint32_t flags = 5;
    EXPECT_EQ(FILEresolve(out, sizeof out, &flags, "bg01", "Graph", 0x100), 0);
    EXPECT_EQ(flags, 0u);
    EXPECT_NE(FILEresolve(out, sizeof out, &flags, "bg01", "Graph", 0x1000100), 0);
    // Unlike a loose file found in the alternate folder, an archive hit there does not set
    // 0x1000000 in the result.
    EXPECT_EQ(flags, 0x10100u);
    // Recorded does not reset this global, so it is put back by hand for later tests.
    g_presentFolder = -1;
}

TEST(Resolve, OddCategoriesAndNames) {
    Recorded r("nothing");
    char out[260];
    uint32_t flags = 5;
    FILEresolve(out, sizeof out, &flags, "start", "scrbin", RESOLVE_USUAL);  // category up to case
    EXPECT_EQ(g_tried, (std::vector<std::string>{"A:start", "A:start.GKX", "A:start.IPT", "A:start.FBX",
                                                 "A:ScrBin\\start.GKX", "A:ScrBin\\start.IPT",
                                                 "A:ScrBin\\start.FBX"}));
    g_tried.clear();
    // An unknown category has no rows, so only the name itself is tried.
    FILEresolve(out, sizeof out, &flags, "a.b", "Nope", RESOLVE_USUAL);
    EXPECT_EQ(g_tried, (std::vector<std::string>{"A:a.b"}));
    g_tried.clear();
    // A drive letter or a leading backslash makes the path absolute: one disk test of the name as
    // it stands, without archives or category rows.
    EXPECT_EQ(FILEresolve(out, sizeof out, &flags, "C:\\x\\y.png", "Graph", RESOLVE_USUAL), 0);
    EXPECT_EQ(g_tried, (std::vector<std::string>{"D:C:\\x\\y.png"}));
    EXPECT_STREQ(out, "C:\\x\\y.png");
    g_tried.clear();
    EXPECT_EQ(FILEresolve(out, sizeof out, &flags, "\\abs\\y.png", "Graph", RESOLVE_USUAL), 0);
    EXPECT_EQ(g_tried, (std::vector<std::string>{"D:\\abs\\y.png"}));
    // Null arguments leave flags alone.
    flags = 5;
    EXPECT_EQ(FILEresolve(nullptr, 10, &flags, "x", "Graph", RESOLVE_USUAL), 0);
    EXPECT_EQ(FILEresolve(out, 0, &flags, "x", "Graph", RESOLVE_USUAL), 0);
    EXPECT_EQ(FILEresolve(out, 10, &flags, nullptr, "Graph", RESOLVE_USUAL), 0);
    EXPECT_EQ(flags, 5u);
}

TEST(Resolve, OutputIsCutAtACharacterBoundary) {
    Recorded r("Graph\\\x82\xA0\x82\xA2.PNG");
    // Room for 8 bytes and the terminator: six for the folder with its backslash, two for the
    // first character.
    char out[9];
    uint32_t flags = 0;
    ASSERT_NE(FILEresolve(out, sizeof out, &flags, "\x82\xA0\x82\xA2", "Graph", RESOLVE_USUAL), 0);
    EXPECT_STREQ(out, "Graph\\\x82\xA0");  // 8 bytes would split the second character
}

TEST(Resolve, RealArchivesAndLooseFiles) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "g.fpk", FIXarchive("Graph\\", {{"bg01.PNG", FIXbytes("png"), false},
                                                  {"bg02.BMP", FIXbytes("bmp"), true}}));
    FIXwrite(dir, "Graph/loose.png", FIXbytes("loose"));
    FIXwrite(dir, "ScrBin/start.GKX", FIXbytes("gkx"));
    ASSERT_EQ(FPKmount("g.fpk", 0), 1);
    struct Case {
        const char* name;
        const char* category;
        uint32_t request;
        const char* out;
        uint32_t flags;
    } cases[] = {
        {"bg01", "Graph", RESOLVE_USUAL, "Graph\\bg01.PNG", 0x10100},
        {"BG02", "Graph", RESOLVE_USUAL, "Graph\\BG02.BMP", 0x10300},
        {"Graph\\bg01.PNG", "Graph", RESOLVE_USUAL, "Graph\\bg01.PNG", 0x100},
        {"loose", "Graph", RESOLVE_USUAL, "Graph\\loose.PNG", 0x10000},
        {"start", "ScrBin", RESOLVE_USUAL, "ScrBin\\start.GKX", 0x10000},
        {"loose", "Graph", 0, ".\\Graph\\loose.PNG", 0x10000},
        {"bg01", "Graph", 0, "", 0},  // disk alone: archive entries do not count
    };
    for (const Case& c : cases) {
        char out[260];
        // A start value no case expects shows that a miss sets the flags to 0 as well.
        uint32_t flags = 99;
        const int32_t found = FILEresolve(out, sizeof out, &flags, c.name, c.category, c.request);
        EXPECT_EQ(found != 0, c.out[0] != 0) << c.name;
        if (c.out[0]) {
            EXPECT_STREQ(out, c.out) << c.name;
        }
        EXPECT_EQ(flags, c.flags) << c.name;
    }
    uint32_t size = 0;
    uint8_t* b = FILEload("Graph\\loose.PNG", &size, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 5u);
    FILEfree(b);
}
