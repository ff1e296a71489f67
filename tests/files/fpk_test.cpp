/*
 * Builds archive images in memory, writes them to a game folder, mounts them into numbered slots
 * and then looks names up or loads them as a game would. The slots, the last error code and the
 * notes on where the last load came from are globals, so a test clears the error before the call
 * whose code it checks, and reads those notes straight after the load they describe. Mounting
 * parses the directory and returns the number of slots filled, 0 on refusal; lookups then search
 * those slots, and loading falls back to loose files.
 */
#include <gtest/gtest.h>
#include "base/checked.h"
#include "files/fileapi.h"
#include "files/fpk.h"
#include "fixtures.h"

#include <cstring>
#include <filesystem>

namespace {

// The data goes in as given; scrambling stays off unless asked for.
FpkWriteEntry entry(const std::string& name, const std::string& data, bool scramble = false) {
    return FpkWriteEntry{name, FIXbytes(data), scramble};
}
// The entry's data is a complete archive whose own offsets count from its own first byte, which is
// why mounting has to rebase them.
FpkWriteEntry nested(const std::string& name, const Bytes& image) { return FpkWriteEntry{name, image, false}; }

// A failed load comes back as the error code in angle brackets, so a failing comparison prints the
// reason instead of an empty string. The text is copied by size before the buffer is released, so
// zero bytes in the data survive.
std::string loaded(const char* name) {
    uint32_t size = 0;
    uint8_t* b = FILEload(name, &size, 0, 0);
    if (!b) return "<" + std::to_string(FileError) + ">";
    std::string s((const char*)b, size);
    FILEfree(b);
    return s;
}

// A raw archive image with the given header fields, for the refusals.
Bytes rawArchive(uint32_t headerSize, uint32_t count, const std::string& prefix, size_t total) {
    // The total must be at least 20, since the space left for the prefix is an unsigned
    // difference. The header size and count are written as given, even where the file is too short
    // for them, and a prefix longer than that space is cut.
    Bytes b(total, 0);
    WRu32(&b[0], FPK_MAGIC);
    WRu32(&b[4], FPK_VERSION);
    WRu32(&b[8], headerSize);
    WRu32(&b[12], count);
    std::memcpy(&b[20], prefix.data(), std::min(prefix.size(), total - 20));
    return b;
}

}  // namespace

// The lower slot wins for a name held by both archives, and an archived name hides the loose file
// of the same name. A last folder of -1 goes with files served from the game folder itself, as
// against 0 in the alternate folder test.
TEST(Fpk, FirstMountedArchiveWinsAndArchivesComeBeforeLooseFiles) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "a.fpk", FIXarchive("", {entry("same.txt", "from a"), entry("onlya.txt", "A")}));
    FIXwrite(dir, "b.fpk", FIXarchive("", {entry("same.txt", "from b"), entry("loose.txt", "archived")}));
    FIXwrite(dir, "loose.txt", FIXbytes("loose"));
    FIXwrite(dir, "plain.txt", FIXbytes("plain"));
    ASSERT_EQ(FPKmount("a.fpk", 0), 1);
    ASSERT_EQ(FPKmount("b.fpk", 1), 1);
    EXPECT_EQ(loaded("same.txt"), "from a");
    EXPECT_EQ(loaded("loose.txt"), "archived");
    EXPECT_EQ(loaded("plain.txt"), "plain");
    EXPECT_EQ(FPKlastFromArchive, 0);
    EXPECT_EQ(loaded("onlya.txt"), "A");
    EXPECT_EQ(FPKlastFromArchive, 1);
    EXPECT_EQ(FPKlastFolder, -1);
    EXPECT_EQ(FPKexists("nothing"), 0);
}

TEST(Fpk, NestedArchivesMountBreadthFirstWithAbsoluteOffsets) {
    const std::string dir = FIXgameFolder();
    const Bytes inner2 = FIXarchive("deep\\", {entry("d.txt", "deepest")});
    const Bytes inner1 = FIXarchive("n1\\", {entry("in1.txt", "one"), nested("z.fpk", inner2)});
    const Bytes sibling = FIXarchive("n2\\", {entry("in2.txt", "two")});
    // Directory order: a.fpk (inner1) before b.fpk (sibling); inner2 sits inside inner1.
    FIXwrite(dir, "Arc/outer.fpk", FIXarchive("top\\", {nested("a.fpk", inner1), nested("b.fpk", sibling),
                                                        entry("t.txt", "top")}));
    // Four archives from slot 3 fill slots 3 to 6. Breadth first means both children (4 and 5)
    // come before the grandchild (6); going depth first would put the grandchild in slot 5. A
    // prefix joins the folder in the mount name with the prefixes of the enclosing archives, but
    // not their file names.
    ASSERT_EQ(FPKmount("Arc\\outer.fpk", 3), 4);
    EXPECT_STREQ(FPKslots[3].prefix, "Arc\\top\\");
    EXPECT_STREQ(FPKslots[4].prefix, "Arc\\top\\n1\\");
    EXPECT_STREQ(FPKslots[5].prefix, "Arc\\top\\n2\\");
    EXPECT_STREQ(FPKslots[6].prefix, "Arc\\top\\n1\\deep\\");
    for (int s = 3; s <= 6; s++) EXPECT_STREQ(FPKslots[s].path, "Arc\\outer.fpk");
    EXPECT_EQ(loaded("Arc\\top\\n1\\deep\\d.txt"), "deepest");
    EXPECT_EQ(loaded("arc\\TOP\\n2\\in2.txt"), "two");
    // Offsets were made absolute within the outer file.
    const Bytes outer = FIXread(dir + "/Arc/outer.fpk");
    // Its offset is the sum of three: the start of the first inner archive, the start of the
    // second within that, and the entry's own offset. The bound is checked before indexing, in
    // size_t so that the sum cannot wrap at 32 bits.
    const FPKEntry& d = FPKslots[6].entries[0];
    ASSERT_LE((size_t)d.offset + d.size, outer.size());
    EXPECT_EQ(std::string((const char*)&outer[d.offset], d.size), "deepest");
}

TEST(Fpk, NamesCompareWholeUpToCaseAndNeedThePrefix) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "g.fpk", FIXarchive("Graph\\", {entry("abcdefgh.png", "twelve"), entry("ab.png", "short"),
                                                  entry("\x83\x41.png", "katakana a")}));
    ASSERT_EQ(FPKmount("g.fpk", 0), 1);
    uint32_t i = 99;
    EXPECT_EQ(FPKfind("Graph\\abcdefgh.png", &i, 0), 1);  // 12 bytes, no NUL in the record
    EXPECT_EQ(std::string(FPKslots[0].entries[i].name, 12), "abcdefgh.png");
    EXPECT_EQ(FPKfind("GRAPH\\ABCDEFGH.PNG", &i, 0), 1);
    EXPECT_EQ(FPKfind("Graph\\abcdefgh.pn", &i, 0), 0);
    EXPECT_EQ(FPKfind("Graph\\abcdefgh.pngx", &i, 0), 0);
    EXPECT_EQ(FPKfind("abcdefgh.png", &i, 0), 0);          // the prefix is part of the name
    EXPECT_EQ(FPKfind("graph\\Ab.PNG", &i, 0), 1);
    EXPECT_EQ(FPKfind("Graph\\\x83\x41.PNG", &i, 0), 1);
    // The second bytes 0x41 and 0x61 would be A and a on their own. Folding case byte by byte
    // would make these two characters equal, so the comparison must step over double-byte pairs
    // whole.
    EXPECT_EQ(FPKfind("Graph\\\x83\x61.png", &i, 0), 0);   // a different double-byte character
    EXPECT_EQ(FPKfind("Graph\\ab.png", &i, 1), 0);          // an empty slot finds nothing
}

// The underscore (0x5F) lies between the upper and lower case letters, so whether a_b comes before
// ab depends on which case the names are folded to. Lookup therefore must not rely on any sort
// order.
TEST(Fpk, EveryEntryIsFoundWhateverTheDirectoryOrder) {
    const std::string dir = FIXgameFolder();
    std::vector<FpkWriteEntry> entries;
    for (const char* n : {"_under.txt", "Zeta.txt", "alpha.txt", "a_b.txt", "ab.txt", "~x.txt", "\x81\x40.txt"})
        entries.push_back(entry(n, n));
    Bytes image = FIXarchive("", entries);
    // Reverse the directory records: no sorted search would find them all.
    const size_t n = entries.size();
    // With an empty prefix the header takes 24 bytes and each record 24 more. Whole records are
    // swapped, so each name keeps its offset and size; of the seven records, the middle one stays
    // put.
    for (size_t i = 0; i < n / 2; i++)
        for (size_t b = 0; b < sizeof(FPKEntry); b++) std::swap(image[24 + i * 24 + b], image[24 + (n - 1 - i) * 24 + b]);
    FIXwrite(dir, "r.fpk", image);
    ASSERT_EQ(FPKmount("r.fpk", 0), 1);
    for (const FpkWriteEntry& e : entries) EXPECT_EQ(FPKexists(e.name.c_str()), 1) << e.name;
    EXPECT_EQ(loaded("ZETA.TXT"), "Zeta.txt");
}

// An archive without entries is valid: it still takes its slot, and a null index pointer is
// accepted by the failing lookup.
TEST(Fpk, EmptyArchiveMountsOneSlotAndFindsNothing) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "empty.fpk", FIXarchive("", {}));
    EXPECT_EQ(FPKmount("empty.fpk", 0), 1);
    EXPECT_EQ(FPKslots[0].count, 0u);
    EXPECT_EQ(FPKfind("", nullptr, 0), 0);
    EXPECT_EQ(FPKexists("anything"), 0);
}

TEST(Fpk, BadArchivesAreRefusedWithTheirCodes) {
    const std::string dir = FIXgameFolder();
    Bytes badMagic = FIXarchive("", {entry("a", "x")});
    badMagic[3] = 1;
    Bytes badVersion = FIXarchive("", {entry("a", "x")});
    badVersion[7] = '1';
    Bytes outside = FIXarchive("", {entry("a", "xyz")});
    // The offset is the file's last byte and the size is 3, so the data would end two bytes past
    // the file.
    WRu32(&outside[24 + 4], (uint32_t)outside.size() - 1);  // entry data runs past the end
    Bytes wrapping = FIXarchive("", {entry("a", "xyz")});
    WRu32(&wrapping[24 + 4], 0xFFFFFFF0u);
    // Code 241 stands for a file too short for what it declares, 243 for a header field that is
    // wrong in itself. The header size must lie in 20 to 280: 19 and 281 give 243, while 200 is
    // allowed but exceeds a 100-byte file and gives 241. For dirhuge, 24 + 0xFFFFFFFF * 24 is
    // exactly 0 in 32 bits, so the directory's end must be computed wider to be refused.
    struct Case {
        const char* name;
        Bytes data;
        int32_t error;
    } cases[] = {
        {"short.fpk", Bytes{'F', 'P', 'K', 0, '0', '1'}, 241},
        {"magic.fpk", badMagic, 243},
        {"version.fpk", badVersion, 243},
        {"hsmall.fpk", rawArchive(19, 0, "", 64), 243},
        {"hbig.fpk", rawArchive(281, 0, "", 400), 243},
        {"hcut.fpk", rawArchive(200, 0, "", 100), 241},
        {"dirbig.fpk", rawArchive(24, 1000000, "", 1000), 241},
        {"dirhuge.fpk", rawArchive(24, 0xFFFFFFFFu, "", 1000), 241},
        {"outside.fpk", outside, 241},
        {"wrap.fpk", wrapping, 241},
        {"prefix.fpk", rawArchive(280, 0, std::string(248, 'p'), 280), 243},
    };
    for (Case& c : cases) {
        FIXwrite(dir, c.name, c.data);
        // Cleared for each case, or a code left by the case before could satisfy the check. All
        // cases can share slot 0 because a refused mount leaves it empty.
        FileError = 0;
        EXPECT_EQ(FPKmount(c.name, 0), 0) << c.name;
        EXPECT_EQ(FileError, c.error) << c.name;
        EXPECT_FALSE(FPKslots[0].mounted) << c.name;
    }
    // A prefix of 247 bytes is still taken: with a 12-byte name it fills 259 bytes.
    FIXwrite(dir, "p247.fpk", rawArchive(280, 0, std::string(247, 'p'), 280));
    EXPECT_EQ(FPKmount("p247.fpk", 0), 1);
    FileError = 0;
    EXPECT_EQ(FPKmount("missing.fpk", 0), 0);
    EXPECT_EQ(FileError, 240);
}

TEST(Fpk, NestedPrefixesAccumulateWithinTheBound) {
    const std::string dir = FIXgameFolder();
    // Each level adds 100 bytes: the third level would pass 247 and fails the mount.
    const std::string p(99, 'q');
    const Bytes l3 = FIXarchive(p + "\\", {entry("x", "3")});
    const Bytes l2 = FIXarchive(p + "\\", {nested("l3.fpk", l3)});
    FIXwrite(dir, "two.fpk", FIXarchive(p + "\\", {entry("y", "2")}));
    // The prefixes grow to 100, 200 and then 300 bytes. The outer two levels would fit, but one
    // failure inside refuses the whole mount, so the result is 0 and not 2.
    FIXwrite(dir, "three.fpk", FIXarchive(p + "\\", {nested("l2.fpk", l2)}));
    EXPECT_EQ(FPKmount("two.fpk", 0), 1);
    FileError = 0;
    EXPECT_EQ(FPKmount("three.fpk", 1), 0);
    EXPECT_EQ(FileError, 243);
}

TEST(Fpk, SelfNestingArchiveStopsAtTheLastSlot) {
    const std::string dir = FIXgameFolder();
    // An archive whose one entry is an archive at offset 0: itself.
    Bytes self = FIXarchive("", {entry("me.fpk", "")});
    // Offset 0 and the full file size make the entry span the archive that holds it, so each
    // mounted slot yields one more. Running out of slots ends the chain without failing: from slot
    // 10 it fills 10 to 63, 54 in all.
    WRu32(&self[24 + 4], 0);
    WRu32(&self[24 + 8], (uint32_t)self.size());
    FIXwrite(dir, "self.fpk", self);
    EXPECT_EQ(FPKmount("self.fpk", 10), FPK_SLOTS - 10);
    EXPECT_TRUE(FPKslots[63].mounted);
    FIXwrite(dir, "later.fpk", FIXarchive("", {entry("l", "l")}));
    FileError = 0;
    EXPECT_EQ(FPKmount("later.fpk", 64), 0);
    EXPECT_EQ(FPKmount("later.fpk", -1), 0);
    FPKreset();
    for (const FPKMountSlot& s : FPKslots) EXPECT_FALSE(s.mounted);
    EXPECT_EQ(FPKexists("me.fpk"), 0);
}

TEST(Fpk, AlternateFolderServesArchivesAndLooseFiles) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "Alt/alt.fpk", FIXarchive("", {entry("inalt.txt", "alt entry")}));
    FIXwrite(dir, "Alt/loose2.txt", FIXbytes("alt loose"));
    FileError = 0;
    // The alternate folder is not set yet, so the archive counts as missing, with the same code as
    // a file that does not exist.
    EXPECT_EQ(FPKmount("alt.fpk", 0), 0);
    EXPECT_EQ(FileError, 240);
    std::strcpy(FILEaltFolder, "Alt");
    ASSERT_EQ(FPKmount("alt.fpk", 0), 1);
    EXPECT_EQ(loaded("inalt.txt"), "alt entry");
    EXPECT_EQ(FPKlastFolder, 0);
    EXPECT_EQ(loaded("loose2.txt"), "alt loose");
    EXPECT_EQ(FPKlastFolder, 0);
    EXPECT_EQ(FPKlastFromArchive, 0);
}

TEST(Fpk, EntryOfAVanishedArchiveFallsThroughToLaterSlots) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "first.fpk", FIXarchive("", {entry("n.txt", "first")}));
    FIXwrite(dir, "second.fpk", FIXarchive("", {entry("n.txt", "second")}));
    ASSERT_EQ(FPKmount("first.fpk", 0), 1);
    ASSERT_EQ(FPKmount("second.fpk", 1), 1);
    // The slot keeps its directory in memory, so the name still matches in slot 0 and the failure
    // shows up when the data is read. The load must then go on to slot 1 rather than give up at
    // the first match.
    std::filesystem::remove(dir + "/first.fpk");
    EXPECT_EQ(loaded("n.txt"), "second");
}

TEST(Fpk, TimeOfAnEntryIsTheArchiveFilesTime) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "t.fpk", FIXarchive("", {entry("e.txt", "e")}));
    ASSERT_EQ(FPKmount("t.fpk", 0), 1);
    uint64_t entryTime = 0, fileTime = 0;
    // The entry's name is resolved through the slots and the second name as a loose file, yet both
    // must reach the same file's time.
    EXPECT_EQ(FILEgetTime(&entryTime, "e.txt"), 1);
    EXPECT_EQ(FILEgetTime(&fileTime, "t.fpk"), 1);
    EXPECT_EQ(entryTime, fileTime);
    EXPECT_GT(fileTime, 116444736000000000ull);  // after 1970 in 100 ns units from 1601
    EXPECT_EQ(FILEgetTime(&fileTime, "none"), 0);
    EXPECT_EQ(FileError, 32);
}
