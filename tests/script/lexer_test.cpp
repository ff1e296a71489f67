/*
 * Feeds literal text to the script lexer, from blanks and whole lines to tokens, command names,
 * hashes and symbol lookups. Tables of input and expected result drive the longer checks, and a
 * failure prints the text that caused it. The symbol checks share one table, so its adds, lookups
 * and final free must stay in order.
 */
#include "script/cmdtable.h"
#include "script/lexer.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(Lexer, BlanksCommentsAndLines) {
    EXPECT_STREQ(CMPskipBlank("// note\r\nWait", 0x1E), "Wait");
    EXPECT_STREQ(CMPskipBlank("/ x", 0x1E), "/ x");  // one slash is no comment
    EXPECT_STREQ(CMPskipBlank(", ,x", 0x1F), "x");
    // Only bit 0 of the mask differs from the call above: set, commas are skipped like blanks;
    // clear, the comma ends the scan.
    EXPECT_STREQ(CMPskipBlank(", x", 0x1E), ", x");
    EXPECT_STREQ(CMPskipBlank("// ab\x82", 0x1E), "");  // a lead byte never steps over the NUL

    // The name must end where the directive does: "#Include x" is an include, "#includex" a plain
    // directive. Leading blanks and the line end are not copied.
    struct Case {
        const char* text;
        int32_t kind;
        const char* line;
    } cases[] = {
        {"#Include x\n", LK_INCLUDE, "#Include x"}, {"#includex\n", LK_DIRECTIVE, "#includex"},
        {"#incdef\ty", LK_INCDEF, "#incdef\ty"},    {"#DEFINE A 1", LK_DEFINE, "#DEFINE A 1"},
        {"  :Label\r\n", LK_LABEL, ":Label"},       {"@1 = 2", LK_AT, "@1 = 2"},
        {"{0", LK_BRACE, "{0"},                     {"Wait 1", LK_OTHER, "Wait 1"},
        {"\n\n  // only\n", LK_END, ""},            {"#\x88\x9finclude x", LK_DIRECTIVE, "#\x88\x9finclude x"},
    };
    for (const Case& c : cases) {
        char line[64];
        int32_t kind = -1;
        CMPreadLine(c.text, line, sizeof line, &kind);
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_STREQ(line, c.line) << c.text;
    }
    // Lines longer than the buffer are cut, and the next line is still found.
    std::string longLine(100, 'a');
    longLine += "\r\nnext";
    char small[16];
    int32_t kind;
    // Of the 100 letters 15 fit beside the NUL; the other 85 and the CR LF are passed over before
    // the pointer is returned.
    const char* next = CMPreadLine(longLine.c_str(), small, sizeof small, &kind);
    EXPECT_EQ(std::strlen(small), 15u);
    EXPECT_STREQ(next, "next");
}

TEST(Lexer, TokenLengthsAndCommandRecognition) {
    // An opening parenthesis touching the name belongs to the token, so "Wait(10)" gives 5 and
    // "Wait 10" gives 4.
    struct Case {
        const char* text;
        int32_t length;
    } lengths[] = {{"Wait(10)", 5}, {"Wait 10", 4}, {"<=5", 2}, {"%Random2(5)", 9}, {"\\Shadow(1", 8},
                   {"\\n abc", 2},  {"9abc", 0},    {" x", 0},  {"\x82\xa0", 0},  {"_a1 ", 3}};
    for (const Case& c : lengths) EXPECT_EQ(CMPtokenLength(c.text), c.length) << c.text;

    // No word boundary is needed after a match, so "IfX" finds "If", yet the longer name wins for
    // "If2 1".
    struct Find {
        const char* text;
        uint32_t state;
        const char* name;  // null: not found
    } finds[] = {
        {"Wait(10)", CS_STATEMENT, "Wait"},     {"wait 1", CS_STATEMENT, "Wait"},
        {"<=5", CS_AFTER, "<="},                {"<5", CS_AFTER, "<"},
        {"%Random2(5)", CS_EXPECT, "%Random2("}, {"%Random(5)", CS_EXPECT, "%Random("},
        {"-1", CS_EXPECT, "-"},                  {"-1", CS_AFTER, "-"},
        {"Wait 1", CS_EXPECT, nullptr},          {"\\name", CS_MSGTEXT, "\\n"},
        {"\\Name(1", CS_MSGLINE, "\\Name("},     {"\\Name", CS_MSGLINE, "\\n"},
        {"IfX", CS_STATEMENT, "If"},             {"If2 1", CS_STATEMENT, "If2"},
    };
    for (const Find& f : finds) {
        int32_t index = -1;
        bool found = CMPfindCommand(&index, f.state, f.text);
        EXPECT_EQ(found, f.name != nullptr) << f.text;
        if (found && f.name) {
            EXPECT_STREQ(CmdTable[index].name, f.name) << f.text;
        }
    }
    int32_t index;
    // Both entries are named "-", so the comparison by name above cannot tell them apart; the
    // index can.
    ASSERT_TRUE(CMPfindCommand(&index, CS_EXPECT, "-1"));
    EXPECT_EQ(index, 13);  // unary minus where an operand is expected
    ASSERT_TRUE(CMPfindCommand(&index, CS_AFTER, "-1"));
    EXPECT_EQ(index, 20);  // binary minus after an operand
}

TEST(Lexer, IdentifiersHashAndSymbols) {
    EXPECT_EQ(CMPidentLength("Start)"), 5);
    EXPECT_EQ(CMPidentLength("\x88\x9f_1 x"), 4);
    EXPECT_EQ(CMPidentLength("(x"), 0);
    EXPECT_EQ(CMPhash("", 0), 0u);
    EXPECT_EQ(CMPhash("A", 1), 65u);
    EXPECT_EQ(CMPhash("AB", 2), (65u * 137 + 66) % 4014);
    // Bytes count as signed whatever char is: 0x82 adds -126.
    EXPECT_EQ(CMPhash("\x82", 1), (uint32_t)(0u - 126u) % 4014u);

    // The names start at offsets 0, 6 and 12. The table has room for three, and the repeated Start
    // takes an entry of its own, so the fourth add fails.
    const char* text = "Start\0Other\0start\0";
    SymbolTable t;
    ASSERT_TRUE(SYMinit(&t, 3, 4096));
    ASSERT_TRUE(SYMadd(&t, text, 10));
    ASSERT_TRUE(SYMadd(&t, text + 6, 20));
    ASSERT_TRUE(SYMadd(&t, text, 30));  // a later label of the same name hides the first
    EXPECT_FALSE(SYMadd(&t, text + 12, 40));  // full
    ASSERT_NE(SYMfind(&t, "Start"), nullptr);
    EXPECT_EQ(SYMfind(&t, "Start")->value, 30);
    EXPECT_EQ(SYMfind(&t, "Start) rest")->value, 30);  // the identifier part only
    EXPECT_EQ(SYMfind(&t, "Other")->value, 20);
    EXPECT_EQ(SYMfind(&t, "Missing"), nullptr);
    // Another case is found only through the same bucket: here it is not.
    EXPECT_EQ(SYMfind(&t, "START"), nullptr);
    SYMfree(&t);
    EXPECT_EQ(SYMfind(&t, "Start"), nullptr);
    int32_t v;
    EXPECT_FALSE(CMPfindSymbol(&v, 0, "Anything"));
}
