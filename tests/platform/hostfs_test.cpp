/*
 * Puts real files, links and folders on disk by their host names, then reaches them through the
 * PLTfs calls by the names a game uses: either slash, any ASCII case, bytes in code page 932. The
 * PLTfs calls take no folder argument but work on one game folder shared by the process, so each
 * test calls FIXgameFolder before anything else. A name passes through splitting, conversion and
 * matching before a file is touched, and the tests cover each stage, then reading and writing.
 * Many checks look at the disk as well, since a returned failure alone would not show that nothing
 * was created.
 */
#include <gtest/gtest.h>
#include "fixtures.h"
#include "harness.h"
#include "platform/hostfs.h"
#include "platform/platform.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(HostFs, ComponentsMatchWithoutRegardToAsciiCase) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Graph/Sub/bg01.PNG", FIXbytes("x"));
    FIXwrite(dir, "\u8868/\u30A2.txt", FIXbytes("y"));  // 0x95 0x5C and 0x83 0x41
    // The bytes as a game passes them. In 0x95 0x5C 0x5C 0x83 0x41 the first 0x5C belongs to the
    // first character and the second one separates. 0x41 is also a trail byte here: folding it
    // like the letter A would give 0x83 0x61, another character, so case folding must step over
    // whole characters.
    struct Case {
        const char* path;
        const char* host;  // relative to the game folder; null: not found
    } cases[] = {
        {"Graph\\Sub\\bg01.PNG", "Graph/Sub/bg01.PNG"},
        {"graph\\SUB\\BG01.png", "Graph/Sub/bg01.PNG"},
        {"graph/sub/bg01.png", "Graph/Sub/bg01.PNG"},
        {".\\Graph\\.\\Sub\\\\bg01.PNG", "Graph/Sub/bg01.PNG"},
        {"\x95\\\\\x83\x41.TXT", "\u8868/\u30A2.txt"},  // the trail byte 0x5C is no separator
        {"\x95\\\\\x83\x61.txt", nullptr},              // a different character, not a case
        {"Graph\\bg01.PNG", nullptr},
    };
    for (const Case& c : cases) {
        std::string host;
        const int found = PLTfsHostPath(c.path, &host);
        EXPECT_EQ(found != 0, c.host != nullptr) << c.path;
        if (c.host) {
            EXPECT_EQ(host, dir + "/" + c.host) << c.path;
        }
    }
    // A file added later is seen although the folder's listing was cached.
    FIXwrite(dir, "Graph/Sub/NEW.png", FIXbytes("z"));
    // The name is asked for in another case, so on a case-sensitive host only a fresh look at the
    // folder can find it.
    EXPECT_EQ(PLTfsIsFile("graph\\sub\\new.PNG"), 1);
}

TEST(HostFs, NamesReachingOutsideAreRefused) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "in.txt", FIXbytes("in"));
    // The file really exists beside the game folder, so a null from the open below means refusal
    // and not a missing file.
    FIXwrite(fs::path(dir).parent_path().string(), "outside-" + fs::path(dir).filename().string(), FIXbytes("o"));
    const std::string outside = "..\\outside-" + fs::path(dir).filename().string();
    // The name a\..\in.txt would end up at a file inside the folder and is refused all the same: a
    // parent component is rejected as such, without working out where it leads.
    for (const std::string& p : {outside, std::string("\\etc\\passwd"), std::string("/etc/passwd"),
                                 std::string("C:\\x"), std::string("c:x"), std::string("a\\..\\in.txt"),
                                 std::string("a/../../x")}) {
        EXPECT_EQ(PLTfsRefused(p.c_str()), 1) << p;
        EXPECT_EQ(PLTfsOpenRead(p.c_str()), nullptr) << p;
        EXPECT_EQ(PLTfsWrite(p.c_str(), "x", 1), PLTFS_CREATE_FAILED) << p;
        EXPECT_EQ(PLTfsMakeDir(p.c_str()), 0) << p;
    }
    // Only a component of exactly two dots counts as the parent; dots within a name or three in a
    // row do not.
    EXPECT_EQ(PLTfsRefused("a..b\\...\\c"), 0);
    EXPECT_EQ(PLTfsRefused("\x95\\..txt"), 0);  // 0x95 0x5C is one character
    // Removing the game folder would not take this file along, as it lies beside it.
    fs::remove(fs::path(dir).parent_path() / ("outside-" + fs::path(dir).filename().string()));
}

TEST(HostFs, LinksAreFollowedOnlyWhileTheyStayInTheGameFolder) {
    const std::string dir = FIXgameFolder();
    const std::string out = HARNtempDir();  // a folder beside the game's
    FIXwrite(out, "secret.txt", FIXbytes("secret"));
    FIXwrite(dir, "Data/in.txt", FIXbytes("in"));
    fs::create_symlink("Data/in.txt", dir + "/near.txt");          // inside, relative
    fs::create_symlink(dir + "/Data", dir + "/Alias");             // a folder inside, absolute
    fs::create_symlink(out + "/secret.txt", dir + "/far.txt");     // a file outside
    fs::create_symlink("/etc/passwd", dir + "/passwd.txt");
    fs::create_symlink(out, dir + "/Out");                         // a folder outside
    // A relative target counts from the folder that holds the link. From Data, ../.. is the parent
    // of the game folder, so this works only while both temporary folders share one parent.
    fs::create_symlink("../../" + fs::path(out).filename().string(), dir + "/Data/Up");  // out, relative
    for (const char* p : {"near.txt", "Alias\\in.txt", "alias\\IN.TXT"}) {
        PLTfile* f = PLTfsOpenRead(p);
        ASSERT_NE(f, nullptr) << p;
        char buf[2];
        EXPECT_EQ(PLTfsRead(f, buf, 2), 1);
        EXPECT_EQ(std::string(buf, 2), "in");
        PLTfsClose(f);
        EXPECT_EQ(PLTfsIsFile(p), 1) << p;
    }
    for (const char* p : {"far.txt", "passwd.txt", "Out\\secret.txt", "Data\\Up\\secret.txt"}) {
        EXPECT_EQ(PLTfsOpenRead(p), nullptr) << p;
        EXPECT_EQ(PLTfsIsFile(p), 0) << p;
        // The host path output may be null when only the answer matters.
        EXPECT_EQ(PLTfsHostPath(p, nullptr), 0) << p;
    }
    // Nothing is written or made through a link that leads out.
    EXPECT_EQ(PLTfsWrite("Out\\new.txt", "x", 1), PLTFS_CREATE_FAILED);
    EXPECT_EQ(PLTfsMakeDir("Out\\NewDir"), 0);
    EXPECT_EQ(PLTfsIsDir("Out"), 0);
    // Checked on the host side, because a call could report failure after it had already created
    // something.
    EXPECT_FALSE(fs::exists(out + "/new.txt"));
    EXPECT_FALSE(fs::exists(out + "/NewDir"));
    EXPECT_EQ(PLTfsWrite("Alias\\new.txt", "n", 1), PLTFS_OK);
    EXPECT_TRUE(fs::exists(dir + "/Data/new.txt"));
    // A game folder reached through a link of its own is no way out.
    const std::string link = HARNtempDir() + "/game";
    // Resolved files now lie under dir while the game folder is named by link. The folder must be
    // resolved too before the two are compared, or near.txt would seem to be outside.
    fs::create_symlink(dir, link);
    PLTsetGameFolder(link.c_str());
    EXPECT_EQ(PLTfsIsFile("near.txt"), 1);
    EXPECT_EQ(PLTfsIsFile("far.txt"), 0);
}

TEST(HostFs, NamesThatDoNotConvertMatchNoFile) {
    const std::string dir = FIXgameFolder();
    // What a replacement character would have mapped every such name to.
    FIXwrite(dir, "\uFFFD.txt", FIXbytes("r"));
    FIXwrite(dir, "Graph/\uFFFD", FIXbytes("r"));
    FIXwrite(dir, "\u8868.txt", FIXbytes("ok"));  // 0x95 0x5C converts
    for (const char* p : {"\x85\x40.txt", "\x86\x9F.txt", "Graph\\\x85\x40", "\x85\x40\\x.txt"}) {
        EXPECT_EQ(PLTfsOpenRead(p), nullptr) << p;
        EXPECT_EQ(PLTfsIsFile(p), 0) << p;
        EXPECT_EQ(PLTfsHostPath(p, nullptr), 0) << p;
        EXPECT_EQ(PLTfsWrite(p, "x", 1), PLTFS_CREATE_FAILED) << p;
        EXPECT_EQ(PLTfsMakeDir(p), 0) << p;
    }
    // The write above must not have landed here: its content would be x instead of r.
    EXPECT_EQ(FIXread(dir + "/\uFFFD.txt"), FIXbytes("r"));
    EXPECT_EQ(PLTfsIsFile("\x95\\.txt"), 1);
}

TEST(HostFs, FoldersAndSpecialFilesNeverOpenAsFiles) {
    const std::string dir = FIXgameFolder();
    fs::create_directories(dir + "/Folder");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    EXPECT_EQ(PLTfsOpenRead("Folder"), nullptr);
    EXPECT_EQ(PLTfsOpenRead("pipe"), nullptr);  // and does not block
    EXPECT_EQ(PLTfsOpenRead(""), nullptr);
    EXPECT_EQ(PLTfsIsDir("folder"), 1);
    // The empty name stands for the game folder itself, which is why it is a folder here and fails
    // to open as a file above.
    EXPECT_EQ(PLTfsIsDir(""), 1);
    EXPECT_EQ(PLTfsIsFile("folder"), 0);
}

TEST(HostFs, ReadsAndWrites) {
    const std::string dir = FIXgameFolder();
    fs::create_directories(dir + "/Save");
    EXPECT_EQ(PLTfsWrite("save\\\x83\x41.dat", "hello", 5), PLTFS_OK);  // new name taken as given
    EXPECT_TRUE(fs::exists(dir + "/Save/\u30A2.dat"));
    PLTfile* f = PLTfsOpenRead("SAVE\\\x83\x41.DAT");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PLTfsSize(f), 5);
    // Zero-filled, so the four bytes read below are already terminated.
    char buf[8] = {};
    EXPECT_EQ(PLTfsSeek(f, 1), 1);
    EXPECT_EQ(PLTfsTell(f), 1);
    // The result is success, not a byte count: from offset 1 exactly four of the five bytes are
    // left.
    EXPECT_EQ(PLTfsRead(f, buf, 4), 1);
    EXPECT_EQ(std::string(buf), "ello");
    EXPECT_EQ(PLTfsRead(f, buf, 1), 0);  // at the end: a short read is a failure
    uint64_t t = 0;
    EXPECT_EQ(PLTfsTime(f, &t), 1);
    EXPECT_GT(t, 116444736000000000ull);
    PLTfsClose(f);
    EXPECT_EQ(PLTfsMakeDir("Save\\New"), 1);
    EXPECT_EQ(PLTfsMakeDir("save\\new"), 1);  // exists already, matched up to case
    // Only the last component is created; a missing parent makes the call fail, and the same holds
    // for the write below.
    EXPECT_EQ(PLTfsMakeDir("Missing\\New"), 0);
    EXPECT_TRUE(fs::is_directory(dir + "/Save/New"));
    EXPECT_EQ(PLTfsWrite("Missing\\x.dat", "x", 1), PLTFS_CREATE_FAILED);
    // A name that does not exist gets the same answer as the folder it would be in.
    EXPECT_EQ(PLTfsDriveType("Save"), PLTfsDriveType("Save\\none"));
}
