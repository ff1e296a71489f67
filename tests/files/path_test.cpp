/*
 * Checks how paths are split, compared and resolved on disk when names may hold double-byte
 * characters whose second byte equals a backslash or a letter. The FILE functions step over such
 * characters whole, while the UTL functions scan single bytes and give different answers for the
 * same text. The disk tests work relative to the folder set up by FIXgameFolder, where names match
 * up to case and a path may not climb out.
 */
#include <gtest/gtest.h>
#include "files/fileapi.h"
#include "files/path.h"
#include "fixtures.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(Path, ExtensionAndNameParts) {
    struct Case {
        const char* path;
        const char* ext;
        const char* name;
    } cases[] = {
        {"a\\b.c\\d", "", "d"},
        {"a\\b.txt", "txt", "b.txt"},
        {".txt", "", ".txt"},
        {"name.", "", "name."},
        {"C:file", "", "file"},
        {"dir\\", "", "dir\\"},
        {"a\\..\\b.PNG", "PNG", "b.PNG"},
        {"plain", "", "plain"},
        {"a.b.c", "c", "a.b.c"},
        // 0x95 0x5C is one character: its second byte is no separator.
        {"x\\\x95\\.bmp", "bmp", "\x95\\.bmp"},
        {"\x95\\", "", "\x95\\"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FILEext(c.path), c.ext) << c.path;
        EXPECT_STREQ(FILEname(c.path), c.name) << c.path;
    }
}

TEST(Path, LastSeparatorRunsAndLimit) {
    const char* p = "a\\..\\b";
    // Dots count as separators here too: characters 1 to 4 form one run, and the result is its
    // last, 4.
    EXPECT_EQ(FILElastSep(nullptr, p), p + 4);  // a run counts as its last character
    const char* q = "a.b\\c";
    // The search stops before the limit, so the backslash at 3 is left out and the dot at 1 is
    // found.
    EXPECT_EQ(FILElastSep(q + 3, q), q + 1);    // the backslash lies at the limit
    const char* t = "abc\\";
    // Getting back the start of the text means that no separator was found.
    EXPECT_EQ(FILElastSep(nullptr, t), t);      // a trailing separator is never the result
    const char* lead = "a\x81";                 // a lead byte before the NUL stops there
    EXPECT_EQ(FILElastSep(nullptr, lead), lead);
    EXPECT_STREQ(FILEext("a.\x81"), "\x81");
}

TEST(Path, PlainByteScansTakeTrailBytesAsBackslashes) {
    // FILEname gives the name with its double-byte character for this same path; the byte scan
    // cuts that character in half.
    EXPECT_STREQ(UTLfileName("x\\\x95\\.bmp"), ".bmp");
    EXPECT_STREQ(UTLfileName("none"), "none");
    char s[] = "a:b/c\x95\\d";
    UTLbackslashPath(s);
    EXPECT_STREQ(s, "a\\b\\c\x95\\d");
}

TEST(Path, NameComparisonFoldsSingleBytesOnly) {
    EXPECT_EQ(FILEcompareNames("Graph\\BG01.png", "graph\\bg01.PNG"), 0);
    // The second bytes are the codes of A and a; folding them like single letters would make two
    // different names equal.
    EXPECT_NE(FILEcompareNames("\x83\x41", "\x83\x61"), 0);  // two different characters
    EXPECT_LT(FILEcompareNames("abc", "abd"), 0);
    EXPECT_GT(FILEcompareNames("abcd", "ABC"), 0);
    char a[16], b[16];
    FILEfoldName(a, sizeof a, "X\x83\x41Y");
    FILEfoldName(b, sizeof b, "x\x83\x41y");
    EXPECT_STREQ(a, b);
    FILEfoldName(a, sizeof a, "\x83\x61");
    EXPECT_STRNE(a, "\x83\x41");
}

TEST(Path, MakeDirsCreatesEveryFolderBeforeTheName) {
    const std::string dir = FIXgameFolder();
    // With no folder in the path there is nothing to create, which counts as success.
    EXPECT_EQ(FILEmakeDirs(""), 1);
    EXPECT_EQ(FILEmakeDirs("Save\\sub\\file.dat"), 1);
    EXPECT_TRUE(fs::is_directory(dir + "/Save/sub"));
    EXPECT_FALSE(fs::exists(dir + "/Save/sub/file.dat"));
    EXPECT_EQ(FILEmakeDirs("save\\SUB\\other.dat"), 1);  // existing folders, matched up to case
    EXPECT_FALSE(fs::exists(dir + "/save"));
    // A double-byte name whose second byte is 0x5C is one folder.
    EXPECT_EQ(FILEmakeDirs("\x95\\\\f"), 1);
    EXPECT_TRUE(fs::is_directory(dir + "/\u8868"));
    FIXwrite(dir, "Blocker", FIXbytes("x"));
    // A plain file stands where a folder is needed, so the call fails.
    EXPECT_EQ(FILEmakeDirs("Blocker\\in\\f"), 0);
    EXPECT_EQ(FILEmakeDirs("..\\escape\\f"), 0);
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escape"));
}

TEST(Path, ExistsAndOpenReadAreDiskOnlyAndFilesOnly) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Graph/bg01.png", FIXbytes("png"));
    EXPECT_EQ(FILEexists("Graph\\bg01.png"), 1);
    EXPECT_EQ(FILEexists("GRAPH\\BG01.PNG"), 1);
    EXPECT_EQ(FILEexists("Graph"), 0);
    EXPECT_EQ(FILEexists("Graph\\none"), 0);
    // Cleared first, so that the 16 checked below can only come from this open.
    FileError = 0;
    EXPECT_EQ(FILEopenRead("Graph"), nullptr);
    EXPECT_EQ(FileError, 16);
    FileHandle h = FILEopenRead("graph\\bg01.png");
    ASSERT_NE(h, nullptr);
    FILEclose(h);
    EXPECT_NE(FILEdriveType("Graph\\bg01.png"), 0);
    // A path with a drive letter gets type 0, unlike the relative path above.
    EXPECT_EQ(FILEdriveType("C:\\x"), 0);
}
