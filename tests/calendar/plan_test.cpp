#include "calendar/calobj.h"
#include "calendar/plan.h"
#include "fbxenc.h"
#include "files/fpk.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Parsed {
    uint32_t kind;
    SYSTEMTIME when;
    int32_t f9, f10, f11;
    std::string title;
    bool hasText;
    std::string text;
};

std::vector<Parsed> plansOf(const CALCalendar& cal) {
    std::vector<Parsed> out;
    for (int32_t i = 0; i < cal.planCount; i++) {
        const CALPlan& p = cal.plans[i];
        out.push_back({p.kindFlags, p.when, p.field9, p.field10, p.field11, p.title, p.text != nullptr,
                       p.text ? p.text : ""});
    }
    return out;
}

std::vector<Parsed> parse(const std::string& text, uint32_t bits = 0) {
    CALCalendar cal{};
    CALparsePlans(&cal, text.c_str(), bits);
    std::vector<Parsed> out = plansOf(cal);
    CALfreePlans(&cal);
    return out;
}

const char* kRecord = "16, 2005, 3, 15, 2, 9, 30, 5, 250, 7, -8, 0x10, \"Title\", \"Some text\"";

void expectRecord(const Parsed& p) {
    EXPECT_EQ(p.kind, 16u);
    EXPECT_EQ(p.when.wYear, 2005);
    EXPECT_EQ(p.when.wMonth, 3);
    EXPECT_EQ(p.when.wDay, 15);
    EXPECT_EQ(p.when.wDayOfWeek, 2);
    EXPECT_EQ(p.when.wHour, 9);
    EXPECT_EQ(p.when.wMinute, 30);
    EXPECT_EQ(p.when.wSecond, 5);
    EXPECT_EQ(p.when.wMilliseconds, 250);
    EXPECT_EQ(p.f9, 7);
    EXPECT_EQ(p.f10, -8);
    EXPECT_EQ(p.f11, 16);
    EXPECT_EQ(p.title, "Title");
    EXPECT_EQ(p.text, "Some text");
}

// A record with the given kind text, title and text tokens, all else fixed.
std::string record(const std::string& kind, const std::string& title, const std::string& text,
                   const std::string& date = "2005 3 15") {
    return kind + " " + date + " 2 9 30 5 250 7 -8 16 " + title + " " + text + "\n";
}

}  // namespace

TEST(PlanParse, SeparatorsDoNotMatter) {
    const std::string forms[] = {
        kRecord,
        "16 2005 3 15 2 9 30 5 250 7 -8 0x10 \"Title\" \"Some text\"",
        "16, 2005, 3, 15, 2, 9, 30,\n 5, 250, 7, -8, 0x10,\r\n\"Title\", \"Some text\"\n",
        "// a comment line\n16,// after a comma\n2005 ,\t3\v,\f15 , 2, 9, 30, 5, 250, 7, -8, 0x10, Title, \"Some text\"",
        "\n\n   16,2005,3,15,2,9,30,5,250,7,-8,0x10,Title,\"Some text\"   // trailing\n",
    };
    for (const std::string& f : forms) {
        SCOPED_TRACE(f);
        const std::vector<Parsed> ps = parse(f);
        ASSERT_EQ(ps.size(), 1u);
        expectRecord(ps[0]);
    }
    // Several records on a line, one over several lines.
    const std::vector<Parsed> two = parse(std::string(kRecord) + " " + kRecord);
    ASSERT_EQ(two.size(), 2u);
    expectRecord(two[1]);
}

TEST(PlanParse, BadFieldDropsItsLine) {
    const std::string text = record("0", "Leap", "x", "2005 2 29") + record("0", "Next", "y") +
                             record("0", "Bad", "z", "2005 13 1") + "1 2 " + record("0", "Also", "gone", "0 1 1") +
                             record("0", "Last", "w");
    const std::vector<Parsed> ps = parse(text);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].title, "Next");
    EXPECT_EQ(ps[1].title, "Last");
    // 29 February of a leap year is good.
    EXPECT_EQ(parse(record("0", "Leap", "x", "2004 2 29")).size(), 1u);
    // A bad field in the middle of a record spread over lines: the rest of that line goes,
    // and the next line starts a record at field 0.
    const std::vector<Parsed> mid = parse("0 2005 3\n15 9 9 9 9 9 9 9 9 T x\n" + record("0", "Ok", "t"));
    ASSERT_EQ(mid.size(), 1u);
    EXPECT_EQ(mid[0].title, "Ok");
    // Weekdays 0-7 are accepted, 8 is not; years 1-9999.
    EXPECT_EQ(parse("0 2005 3 15 7 0 0 0 0 0 0 0 T x").size(), 1u);
    EXPECT_EQ(parse("0 2005 3 15 8 0 0 0 0 0 0 0 T x").size(), 0u);
    EXPECT_EQ(parse("0 9999 12 31 0 0 0 0 0 0 0 0 T x").size(), 1u);
    EXPECT_EQ(parse("0 10000 1 1 0 0 0 0 0 0 0 0 T x").size(), 0u);
    EXPECT_EQ(parse("0 2005 x 15 0 0 0 0 0 0 0 0 T x").size(), 0u);
}

TEST(PlanParse, Integers) {
    struct Case {
        const char* kind;
        uint32_t value;
    } cases[] = {
        {"0x80000000", 0x80000000u}, {"0xFFFFFFFF", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}, {"010", 8},
        {"+0X1f", 0x1F},            {"4294967295", 0xFFFFFFFFu}, {"0x1FFFFFFFF", 0xFFFFFFFFu},
        {"-2147483648", 0x80000000u}, {"-2147483649", 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        const std::vector<Parsed> ps = parse(record(c.kind, "T", "x"));
        ASSERT_EQ(ps.size(), 1u) << c.kind;
        EXPECT_EQ(ps[0].kind, c.value) << c.kind;
    }
    // The low 16 bits of the time fields are stored.
    const std::vector<Parsed> t = parse("0 2005 3 15 2 65537 -1 0x12345 1000 0 0 0 T x");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].when.wHour, 1);
    EXPECT_EQ(t[0].when.wMinute, 0xFFFF);
    EXPECT_EQ(t[0].when.wSecond, 0x2345);
    // The source bits are ORed in; bit 31 of them is not.
    const std::vector<Parsed> s = parse(record("0x11", "T", "x"), 0x80000000u | (1u << 26));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, 0x11u | (1u << 26));
}

TEST(PlanParse, TitlesAreCut) {
    const std::string letters36(36, 'A');
    std::vector<Parsed> ps = parse(record("0", letters36, "x"));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].title, std::string(31, 'A'));
    EXPECT_EQ(ps[0].text, "x");
    // 30 ASCII bytes, then a double-byte character that would take bytes 31 and 32.
    ps = parse(record("0", "\"" + std::string(30, 'b') + "\x93\xFA" + "cc\"", "x"));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].title, std::string(30, 'b'));
    // 29 bytes and the double-byte character fit in 31.
    ps = parse(record("0", "\"" + std::string(29, 'b') + "\x93\xFA" + "cc\"", "x"));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].title, std::string(29, 'b') + "\x93\xFA");
    // A bare token: its first character whatever it is, then letters, digits and '_'.
    // ".rest" then reads as the text, and "x" starts a record that goes bad.
    ps = parse(record("0", "\x93\xFA" "ab_9.rest", "x"));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].title, "\x93\xFA" "ab_9");
    EXPECT_EQ(ps[0].text, ".rest");
}

TEST(PlanParse, TextTokens) {
    std::vector<Parsed> ps = parse(record("0", "T", R"("a\nb\q\"\\\tZ")"));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].text, "a\r\nbq\"\\\tZ");
    // A double-byte character is copied whole, its trail byte never read as a backslash
    // or a quote ("表" is 0x95 0x5C).
    ps = parse(record("0", "T", "\"\x95\x5C" "\x95\x5C\""));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].text, "\x95\x5C\x95\x5C");
    // An empty quoted text: a copy of the title once appended, or none without title.
    ps = parse(record("0", "Named", "\"\""));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_TRUE(ps[0].hasText);
    EXPECT_EQ(ps[0].text, "Named");
    ps = parse(record("0", "\"\"", "\"\""));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].title, "");
    EXPECT_FALSE(ps[0].hasText);
    // A long text is kept whole.
    const std::string big(5000, 'q');
    ps = parse(record("0", "T", "\"" + big + "\""));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].text, big);
}

TEST(PlanParse, TextEndingInsideARecordOrToken) {
    // The file ends after field 7: nothing from that record, the one before stays.
    EXPECT_EQ(parse(std::string(kRecord) + "\n0 2005 3 15 2 9 30 5").size(), 1u);
    // The text ends inside a quoted text: the token ends there and the record is whole.
    std::vector<Parsed> ps = parse("0 2005 3 15 2 0 0 0 0 0 0 0 T \"open text");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].text, "open text");
    ps = parse("0 2005 3 15 2 0 0 0 0 0 0 0 T \"ab\\");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].text, "ab");
    ps = parse("0 2005 3 15 2 0 0 0 0 0 0 0 T \"ab\x93");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].text, "ab");
    EXPECT_EQ(parse("0 2005 3 15 2 0 0 0 0 0 0 0 T").size(), 0u);
}

TEST(PlanTokens, LengthAndBoundedCopies) {
    struct Case {
        const char* token;
        const char* value;
        const char* after;  // what follows the token and its separators
    } cases[] = {
        {"\"a\\nb\" , next", "a\r\nb", ", next"},
        {"word_1+rest", "word_1", "+rest"},
        {"+rest", "+rest", ""},
        {", x", ",", "x"},
        {",x", ",x", ""},
        {"\"\" // c\n y", "", "y"},
        {"\x93\xFA" "abc def", "\x93\xFA" "abc", "def"},
        {"\"q\\\"q\"", "q\"q", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const size_t n = CALtokenLength(c.token);
        EXPECT_EQ(n, std::strlen(c.value) + 1);
        std::vector<char> buf(n, '#');
        EXPECT_STREQ(CALreadToken(buf.data(), c.token), c.after);
        EXPECT_STREQ(buf.data(), c.value);
        EXPECT_STREQ(CALskipToken(c.token), c.after);
        // Every smaller size keeps to its bound and cuts at a character boundary.
        for (size_t size = 1; size < n; size++) {
            std::vector<char> small(size + 1, '#');
            CALreadTokenN(small.data(), size, c.token);
            EXPECT_EQ(small[size], '#') << size;
            const size_t len = std::strlen(small.data());
            EXPECT_LT(len, size);
            EXPECT_EQ(std::string(c.value).compare(0, len, small.data()), 0) << size;
        }
    }
    char two[2];
    CALreadTokenN(two, 2, "\x93\xFA" "abc");
    EXPECT_STREQ(two, "");  // the first character does not fit: nothing, never half of it
    char four[4];
    CALreadTokenN(four, 4, "\"a\\nb\"");
    EXPECT_STREQ(four, "a\r\n");
    CALreadTokenN(four, 4, "\"ab\\nc\"");
    EXPECT_STREQ(four, "ab");  // the line break needs two bytes; the rest is skipped
}

class PlanFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FIXgameFolder();
        CALreset();
        std::strcpy(CALdataFolder, "Dat");
    }
    void TearDown() override {
        CALfreePlans(&cal);
        FPKunmountAll();
        CALreset();
    }
    std::vector<Parsed> load(const char* name, uint32_t flags = 0, int32_t expect = 1) {
        CALfreePlans(&cal);
        EXPECT_EQ(CALloadPlanFile(&cal, name, flags), expect) << name;
        return plansOf(cal);
    }
    std::string dir;
    CALCalendar cal{};
};

TEST_F(PlanFile, FoundInTheDataFolderAsCpdOrFbx) {
    FIXwrite(dir, "Dat/AS_PlanS.CPD", FIXbytes(kRecord));
    std::vector<Parsed> ps = load("AS_PlanS.CPD");
    ASSERT_EQ(ps.size(), 1u);
    expectRecord(ps[0]);

    // Missing as CPD, present as FBX: unpacked and read.
    FIXwrite(dir, "Dat/AS_Plan.FBX", FBXencode(FIXbytes(std::string(kRecord) + "\n" + kRecord)));
    ps = load("AS_Plan.CPD");
    ASSERT_EQ(ps.size(), 2u);
    expectRecord(ps[1]);
    // A name without extension tries .FBX and .CPD.
    EXPECT_EQ(load("AS_PlanS").size(), 1u);
    EXPECT_EQ(load("AS_Plan").size(), 2u);
    load("AS_None.CPD", 0, 0);
}

TEST_F(PlanFile, ArchivesAreNotSearched) {
    FIXwrite(dir, "a.fpk", FIXarchive("Dat\\", {{"AS_Plan.CPD", FIXbytes(kRecord), false}}));
    ASSERT_EQ(FPKmount("a.fpk", 0), 1);
    load("AS_Plan.CPD", 0, 0);
}

TEST_F(PlanFile, RootFolderAndFirstOnly) {
    FIXwrite(dir, "Dat/AS_PlanE.CPD", FIXbytes(kRecord));
    FIXwrite(dir, "Root/Dat/AS_PlanA.CPD", FIXbytes(std::string(kRecord) + kRecord));
    std::strcpy(CALrootFolder, "Root");
    // Under the root folder first; the data folder alone only without bit 31.
    EXPECT_EQ(load("AS_PlanA.CPD", CALLOAD_FIRSTONLY).size(), 2u);
    EXPECT_EQ(load("AS_PlanE.CPD").size(), 1u);
    load("AS_PlanE.CPD", CALLOAD_FIRSTONLY, 0);
    // With an empty root folder the data folder is searched whatever the flags.
    CALrootFolder[0] = 0;
    EXPECT_EQ(load("AS_PlanE.CPD", CALLOAD_FIRSTONLY).size(), 1u);
}

TEST_F(PlanFile, EmptyAndNulTerminatedFiles) {
    FIXwrite(dir, "Dat/AS_Plan.CPD", Bytes{});
    EXPECT_EQ(load("AS_Plan.CPD").size(), 0u);
    Bytes withNul = FIXbytes(std::string(kRecord) + "\n");
    withNul.push_back(0);
    withNul.push_back('9');  // after the NUL: not part of the text
    FIXwrite(dir, "Dat/AS_Plan.CPD", withNul);
    EXPECT_EQ(load("AS_Plan.CPD").size(), 1u);
}

// Mended: the array grows geometrically; the plans keep their order and indices.
TEST(PlanList, ManyAppends) {
    CALCalendar cal{};
    CALPlan p{};
    for (int32_t i = 0; i < 5000; i++) {
        p.field9 = i;
        int32_t index = -1;
        ASSERT_EQ(CALaddPlan(&index, &cal, &p), 1);
        ASSERT_EQ(index, i);
    }
    EXPECT_EQ(cal.planCount, 5000);
    EXPECT_LE(cal.planCapacity, 2 * 5000);
    for (int32_t i = 0; i < 5000; i++) ASSERT_EQ(cal.plans[i].field9, i);
    EXPECT_EQ(CALclearPlans(&cal), 1);
    EXPECT_EQ(cal.planCount, 0);
    EXPECT_EQ(cal.plans, nullptr);
}
