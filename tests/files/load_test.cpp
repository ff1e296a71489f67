/*
 * Checks loads, reads into a caller's buffer, size-limited loads, saves and block reallocation, on
 * plain files and on archives built by the test and then mounted. Failures are told apart by
 * FileError: 32 for a missing name, 33 for a read or unscrambling that fails, 34 for content over
 * the limit, 1 for a bad packed stream, 48 for a refused save. Scrambled entries load only while
 * key word 1 is the one they were made with, so the fixture sets it before a test builds its
 * archive.
 */
#include <gtest/gtest.h>
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "fbxenc.h"
#include "fixtures.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Outcome of one load, copied out so that no test has to free the block; size and bytes stay empty
// when ok is false.
struct Load {
    std::string bytes;
    uint32_t size = 0;
    int32_t error = 0;
    bool ok = false;
};

// Loads through FILEload and takes FileError straight after it, before a later call can change it.
// The bytes are copied by size, not up to a NUL, since packed content may contain zeros.
Load load(const char* name, uint32_t offset = 0, uint32_t length = 0) {
    Load r;
    uint32_t size = 0xDEAD;
    uint8_t* b = FILEload(name, &size, offset, length);
    r.error = FileError;
    if (b) {
        r.ok = true;
        r.size = size;
        r.bytes.assign((const char*)b, size);
        FILEfree(b);
    }
    return r;
}

// i * 7 alone repeats every 256 bytes; the i >> 5 term breaks that, so a part read from the wrong
// offset does not match. Byte 0 is 0, while byte 256 is 0 ^ 8 = 8.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)((i * 7) ^ (i >> 5));
    return b;
}

class Load_ : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FIXgameFolder();
        // The mode must be set first: in mode 1 MASKsetWord1 takes its argument as the address of
        // a text, and this number would be followed as a pointer.
        MASKsetMode1(0);
        MASKsetWord1(0x1234567u);
    }
    std::string dir;
};

}  // namespace

TEST_F(Load_, PartsOfPlainFiles) {
    FIXwrite(dir, "Dat/t.txt", FIXbytes("0123456789"));
    // Length 0 means up to the end, and a length past the end is cut: offset 8, length 100 gives
    // the last 2 of 10 bytes. An offset equal to the size is a valid empty read; one more, 11,
    // fails below.
    struct Case {
        uint32_t offset, length;
        const char* bytes;
    } cases[] = {
        {0, 0, "0123456789"}, {3, 0, "3456789"}, {3, 4, "3456"}, {8, 100, "89"}, {10, 0, ""}, {0, 10, "0123456789"},
    };
    for (const Case& c : cases) {
        const Load r = load("Dat\\t.txt", c.offset, c.length);
        ASSERT_TRUE(r.ok) << c.offset << "," << c.length;
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.size, std::strlen(c.bytes));
        EXPECT_EQ(r.error, 0);
    }
    const Load beyond = load("Dat\\t.txt", 11, 0);
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.error, 33);
    const Load none = load("Dat\\missing.txt");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, 32);
    // An empty file still yields a block, so a null result means failure and not absence of
    // content.
    FIXwrite(dir, "empty.dat", {});
    const Load empty = load("empty.dat");
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_FALSE(load(std::string(300, 'a').c_str()).ok);
}

TEST_F(Load_, ArchiveEntriesScrambledAndCompressed) {
    const Bytes big = pattern(5000);
    const Bytes packed = FBXencode(big);
    FIXwrite(dir, "a.fpk", FIXarchive("", {
                                               {"plain.txt", FIXbytes("plain entry"), false},
                                               {"mixed.txt", FIXbytes("scrambled entry"), true},
                                               {"pic.fbx", packed, false},
                                               {"both.FBX", packed, true},
                                               {"nothdr.fbx", FIXbytes("no header here"), false},
                                               {"nothdr.txt", FIXbytes("no header here"), false},
                                               {"x.fbx.txt", packed, false},
                                           }));
    ASSERT_EQ(FPKmount("a.fpk", 0), 1);
    EXPECT_EQ(load("plain.txt").bytes, "plain entry");
    const Load m = load("mixed.txt");
    EXPECT_EQ(m.bytes, "scrambled entry");
    // Scrambling pads 15 bytes to 16 and adds an 8-byte trailer, 24 in all; the load reports the
    // content size without either.
    EXPECT_EQ(m.size, 15u);
    // Names match without regard to case, and so does the extension that selects unpacking.
    for (const char* name : {"pic.fbx", "PIC.Fbx", "both.fbx"}) {
        const Load r = load(name);
        ASSERT_TRUE(r.ok) << name << " " << r.error;
        EXPECT_EQ(r.bytes, std::string(big.begin(), big.end())) << name;
    }
    // Offsets count in the unpacked content: 5000 - 4990 leaves 10 bytes.
    const Load part = load("pic.fbx", 4990, 0);
    EXPECT_EQ(part.bytes, std::string(big.end() - 10, big.end()));
    // A part of this scrambled entry can be read because the packed data is unscrambled and
    // unpacked whole before the part is taken.
    const Load mid = load("both.fbx", 100, 5);
    EXPECT_EQ(mid.bytes, std::string(big.begin() + 100, big.begin() + 105));
    EXPECT_EQ(load("pic.fbx", 5001, 0).error, 33);
    // The extension alone selects unpacking, so these bytes fail as .fbx for want of a header and
    // load unchanged as .txt.
    const Load nothdr = load("nothdr.fbx");
    EXPECT_FALSE(nothdr.ok);
    EXPECT_EQ(nothdr.error, 1);
    EXPECT_EQ(load("nothdr.txt").bytes, "no header here");
    EXPECT_EQ(load("x.fbx.txt").bytes, std::string(packed.begin(), packed.end()));  // not the FBX path
    // Read in part, a scrambled entry has no trailer of its own: the read fails.
    EXPECT_EQ(load("mixed.txt", 4, 0).error, 33);
}

TEST_F(Load_, LoadAtMostRefusesLargerContentBeforeReadingIt) {
    const Bytes big = pattern(5000);
    const Bytes packed = FBXencode(big);
    FIXwrite(dir, "plain.bin", pattern(100));
    FIXwrite(dir, "pic.fbx", packed);
    // The limit is inclusive, and a limit of 0 means zero bytes, not unlimited.
    const struct {
        const char* name;
        uint64_t limit;
        size_t size;  // 0: refused
    } cases[] = {
        {"plain.bin", 100, 100}, {"plain.bin", 99, 0}, {"plain.bin", 0, 0},
        {"pic.fbx", 5000, 5000}, {"pic.fbx", 4999, 0},  // the unpacked size counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at most " + std::to_string(c.limit));
        // The marker value must survive a refusal: size is written on success only.
        uint32_t size = 0xDEAD;
        uint8_t* b = FILEloadAtMost(c.name, &size, c.limit);
        if (c.size) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(size, c.size);
            FILEfree(b);
        } else {
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(FileError, 34);
            EXPECT_EQ(size, 0xDEADu);
        }
    }
}

TEST_F(Load_, WrongKeyAndBrokenStreamsFail) {
    const Bytes packed = FBXencode(pattern(3000));
    Bytes truncated(packed.begin(), packed.end() - 5);
    Bytes huge = packed;
    // The packed data is otherwise intact; this one altered header word must end in the same error
    // as the cut stream.
    WRu32(&huge[12], 0xFFFFFFF0u);
    FIXwrite(dir, "a.fpk", FIXarchive("", {{"s.txt", FIXbytes("secret"), true},
                                           {"cut.fbx", truncated, false},
                                           {"huge.fbx", huge, false},
                                           {"sfbx.fbx", packed, true}}));
    ASSERT_EQ(FPKmount("a.fpk", 0), 1);
    EXPECT_EQ(load("cut.fbx").error, 1);
    EXPECT_EQ(load("huge.fbx").error, 1);
    // The entries were scrambled under 0x1234567, so the trailer check now fails. For sfbx.fbx the
    // error is 33 and not 1, because unscrambling comes before unpacking.
    MASKsetWord1(0x7654321u);
    EXPECT_EQ(load("s.txt").error, 33);
    EXPECT_EQ(load("sfbx.fbx").error, 33);
    char buf[64];
    uint32_t size = 77;
    EXPECT_EQ(FILEread("s.txt", buf, sizeof buf, &size, 0, 0), 0);
    EXPECT_EQ(FileError, 33);
    EXPECT_EQ(size, 77u);
}

TEST_F(Load_, ShortReadOfAnArchiveThatShrankFails) {
    FIXwrite(dir, "a.fpk", FIXarchive("", {{"e.txt", Bytes(1000, 'e'), false}}));
    ASSERT_EQ(FPKmount("a.fpk", 0), 1);
    // Cut after mounting, so the entry is still listed with 1000 bytes while the whole file has
    // 500. The load must fail rather than return the bytes it could get.
    fs::resize_file(dir + "/a.fpk", 500);
    const Load r = load("e.txt");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, 33);
}

TEST_F(Load_, ReadIntoABufferNeverPassesItsCapacity) {
    const Bytes big = pattern(4000);
    FIXwrite(dir, "Save/save.dat", Bytes(600, 's'));
    FIXwrite(dir, "pic.fbx", FBXencode(big));
    // The buffer is larger than any capacity passed with it, so a write past the capacity lands on
    // a 0xEE byte and can be seen.
    std::vector<uint8_t> guard(1024, 0xEE);
    uint32_t size = 5;
    // A tampered file larger than the buffer: refused, nothing written.
    EXPECT_EQ(FILEread("Save\\save.dat", guard.data(), 512, &size, 0, 0), 0);
    EXPECT_EQ(FileError, 34);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(guard[0], 0xEE);
    EXPECT_EQ(FILEread("Save\\save.dat", guard.data(), 600, &size, 0, 0), 1);
    EXPECT_EQ(size, 600u);
    EXPECT_EQ(guard[600], 0xEE);
    // For a plain file the capacity is held against the part that is read: 600 - 550 = 50 bytes
    // fit in 100.
    EXPECT_EQ(FILEread("Save\\save.dat", guard.data(), 100, &size, 550, 0), 1);
    EXPECT_EQ(size, 50u);
    // The FBX branch needs room for the whole unpacked content, whatever part is asked for.
    std::vector<uint8_t> out(4100, 0xEE);
    EXPECT_EQ(FILEread("pic.fbx", out.data(), 3999, &size, 3990, 0), 0);
    EXPECT_EQ(FileError, 34);
    EXPECT_EQ(FILEread("pic.fbx", out.data(), 4000, &size, 3990, 0), 1);
    EXPECT_EQ(size, 10u);
    // The 10 bytes asked for end up at the start of the buffer, although the whole content was
    // unpacked into it.
    EXPECT_EQ(0, std::memcmp(out.data(), big.data() + 3990, 10));
    EXPECT_EQ(out[4000], 0xEE);
    EXPECT_EQ(FILEread("missing", out.data(), 10, &size, 0, 0), 0);
    EXPECT_EQ(FileError, 32);
}

TEST_F(Load_, SaveReplacesWholeOrNotAtAll) {
    FIXwrite(dir, "Save/Zam_s00.dat", FIXbytes("old contents"));
    EXPECT_EQ(FILEsave("save\\zam_s00.dat", "new", 3), 1);  // the existing file, matched up to case
    EXPECT_EQ(FIXread(dir + "/Save/Zam_s00.dat"), FIXbytes("new"));
    // On a case-sensitive disk a save that ignored the existing Save folder would show up as a
    // second one.
    EXPECT_FALSE(fs::exists(dir + "/save"));
    EXPECT_EQ(FILEsave("Fresh.dat", "", 0), 1);
    EXPECT_TRUE(fs::exists(dir + "/Fresh.dat"));
    // Saving does not create missing folders; FILEmakeDirs does that.
    EXPECT_EQ(FILEsave("NoFolder\\x.dat", "x", 1), 0);
    EXPECT_EQ(FileError, 48);
    EXPECT_EQ(FILEsave("..\\outside.dat", "x", 1), 0);
    EXPECT_EQ(FileError, 48);
    fs::create_directories(dir + "/Save/adir");
    // The target name belongs to a folder, which a file cannot replace.
    EXPECT_EQ(FILEsave("Save\\adir", "x", 1), 0);
    EXPECT_EQ(FileError, 48);
    // No temporary files are left behind.
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir + "/Save")) n += e.path().filename() != "adir";
    EXPECT_EQ(n, 1u);
}

TEST(Mem, ReallocKeepsTheOldBlockAndTakesZeroBytes) {
    uint8_t* b = (uint8_t*)MEMrealloc(nullptr, MEM_ZEROFILL, nullptr, 0, 8);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 8; i++) EXPECT_EQ(b[i], 0);
    std::memcpy(b, "abcdefgh", 8);
    EXPECT_EQ(MEMrealloc(nullptr, MEM_INPLACE | MEM_ZEROFILL, b, 8, 16), nullptr);  // block unchanged
    EXPECT_EQ(std::memcmp(b, "abcdefgh", 8), 0);
    // Shrinking in place succeeds and keeps the address, whereas growing in place was refused
    // above.
    EXPECT_EQ(MEMrealloc(nullptr, MEM_INPLACE, b, 8, 4), b);
    uint8_t* g = (uint8_t*)MEMrealloc(nullptr, MEM_ZEROFILL, b, 8, 12);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::memcmp(g, "abcdefgh\0\0\0\0", 12), 0);
    // A new size of 0 gives a real block, not a release, so the caller still has to free it.
    void* z = MEMrealloc(nullptr, 0, g, 12, 0);
    EXPECT_NE(z, nullptr);
    FILEfree(z);
    FILEfree(nullptr);
}
