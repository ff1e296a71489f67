/*
 * Compiles short scripts and compares the results with expected token lists, block and label
 * entries, or error messages. CMPcompile leaves its output in the global Compiler, which
 * compiled() turns into one line of text through listing(). Tests that look at Compiler.blocks,
 * labels or errorLine therefore do so right after the compile they refer to, before another one
 * replaces the contents.
 */
#include "script/cmdtable.h"
#include "script/compiler.h"
#include "scripts.h"

#include <gtest/gtest.h>

namespace {
// The compiler's code as text: "int:7", "var:10", "str:abc", "Wait/1" (command/argc).
std::string listing(const std::vector<VmToken>& code, const std::vector<char>& pool) {
    // Operands come before the command that takes them. An operator's left operand is not part of
    // its count, so @1 = 2 is listed as var:1 int:2 =/1.
    std::string s;
    for (const VmToken& t : code) {
        if (!s.empty()) s += ' ';
        switch (t.kind) {
            case OK_INT: s += "int:" + std::to_string((int32_t)t.value); break;
            case OK_VAR: s += "var:" + std::to_string(t.value); break;
            case OK_LOCAL: s += "local:" + std::to_string(t.value); break;
            // The value is a byte offset into the pool; one beyond its end prints "?" instead of
            // being read.
            case OK_STRING: s += "str:" + std::string(t.value < pool.size() ? &pool[t.value] : "?"); break;
            default: s += std::string(CmdTable[t.kind].name) + "/" + std::to_string(t.argc); break;
        }
    }
    return s;
}
std::string compiled(const std::string& src) {
    // The ERROR prefix lets a test tell a failure from a listing by looking at position 0.
    if (!CMPcompile(0, src.data(), src.size())) return "ERROR " + Compiler.error;
    return listing(Compiler.code, Compiler.pool);
}
}  // namespace

// A comma separates arguments where a bare minus joins them: CTone 1, -2 keeps 1 and -2, while
// PcmStop 1 -2 folds to -1. Constant parts fold beside variables, so @2 + 3 * 4 leaves var:2,
// int:12 and one +. A literal ends at the first digit its base lacks, which makes 08 the two
// numbers 0 and 8, and 4294967296 saturates to 0xFFFFFFFF, shown as -1.
TEST(Compiler, GoldenTokenLists) {
    struct Case {
        const char* source;
        const char* code;
    } cases[] = {
        {"Wait(10)\n", "int:10 Wait/1 ;/0"},
        {"@10 = 2 * 3 + 1\n", "var:10 int:7 =/1 ;/0"},
        {"Wait 10\n", "int:10 Wait/1 ;/0"},
        {"CTone 1 2\n", "int:1 int:2 CTone/2 ;/0"},
        {"CTone 1, 2\n", "int:1 int:2 CTone/2 ;/0"},
        {"CTone 1, -2\n", "int:1 int:-2 CTone/2 ;/0"},
        {"PcmStop 1 -2\n", "int:-1 PcmStop/1 ;/0"},
        {"@1 = @2 = 3\n", "var:1 var:2 int:3 =/1 =/1 ;/0"},
        {"@1 = - ~ 5\n", "var:1 int:6 =/1 ;/0"},
        {"@1 = !-0\n", "var:1 int:1 =/1 ;/0"},
        {"@1 = @2 + 3 * 4\n", "var:1 var:2 int:12 +/1 =/1 ;/0"},
        {"@1 = (1, 2, 3)\n", "var:1 int:1 =/1 ;/0"},
        {"@1 = @5[2]\n", "var:1 var:7 =/1 ;/0"},
        {"@@3 = 1\n", "local:3 int:1 =/1 ;/0"},
        {"@1 = %MouseX + 1\n", "var:1 %MouseX/0 int:1 +/1 =/1 ;/0"},
        {"@1 = %Random(6) + 1\n", "var:1 int:6 %Random(/1 int:1 +/1 =/1 ;/0"},
        {"Jump \"Start\"\n", "str:Start Jump/1 ;/0"},
        {"@1 = 7 / 0\n@2 = 0x80000000 / -1\n", "var:1 int:0 =/1 ;/0 var:2 int:-2147483648 =/1 ;/0"},
        {"@1 = 1 << 33\n@2 = -8 >> 1\n@3 = %BitSHR(-8, 1)\n",
         "var:1 int:2 =/1 ;/0 var:2 int:-4 =/1 ;/0 var:3 int:2147483644 =/1 ;/0"},
        // Literals as the 32-bit strtol / strtoul pair reads them.
        {"PcmStop 0x80000000\n", "int:-2147483648 PcmStop/1 ;/0"},
        {"PcmStop 4294967296\n", "int:-1 PcmStop/1 ;/0"},
        {"PcmStop 010\n", "int:8 PcmStop/1 ;/0"},
        {"CTone 08\n", "int:0 int:8 CTone/2 ;/0"},
        {"// comment\n  Return // trailing\n\n", "Return/0 ;/0"},
        {"Wait 1\r\n@1=2\r\n{3\r\nab\r\ncd}\r\n", "int:1 Wait/1 ;/0 var:1 int:2 =/1 ;/0 int:3 {/1 str:abcd MsgOut/1 }/0 ;/0"},
    };
    for (const Case& c : cases) EXPECT_EQ(compiled(c.source), c.code) << c.source;
}

TEST(Compiler, BlocksAndLabels) {
    std::string src =
        "If2 @1\n"          // entry 0 at the statement start
        "  Wait 1\n"
        "Else\n"            // entry 1 after its own statement
        "  Wait 2\n"
        "EndIf\n"           // entry 2 after its own statement
        ":After\n"
        "Wait 3\n";
    // A block command carries the index of its own entry as an added first operand, so If2 @1 has
    // two arguments and Else has one.
    ASSERT_EQ(compiled(src),
              "int:0 var:1 If2/2 ;/0 int:1 Wait/1 ;/0 int:1 Else/1 ;/0 int:2 Wait/1 ;/0 int:2 EndIf/1 ;/0 "
              "int:3 Wait/1 ;/0");
    ASSERT_EQ(Compiler.blocks.size(), 3u);
    EXPECT_EQ(Compiler.blocks[0].kind, BK_IF2);
    EXPECT_EQ(Compiler.blocks[0].code, 0u);
    EXPECT_EQ(Compiler.blocks[1].kind, BK_ELSE);
    // Offsets are in bytes, at 8 a token. If2 takes tokens 0 to 3, Wait 4 to 6 and Else 7 to 9, so
    // the Else entry points at token 10.
    EXPECT_EQ(Compiler.blocks[1].code, 10u * 8);
    EXPECT_EQ(Compiler.blocks[2].kind, BK_ENDIF);
    EXPECT_EQ(Compiler.blocks[2].code, 16u * 8);
    for (const BlockEntry& b : Compiler.blocks) EXPECT_EQ(b.depth, 1);
    ASSERT_EQ(Compiler.labels.size(), 1u);
    EXPECT_EQ(Compiler.labels[0].code, 16u * 8);  // the statement after the label
    EXPECT_STREQ(&Compiler.pool[Compiler.labels[0].name], "After");

    // Nested blocks: depth counts from 1 inside the outer block.
    ASSERT_NE(compiled("If2 1\nIf2 2\nEndIf\nEndIf\n").rfind("ERROR", 0), 0u);
    std::vector<int16_t> depths;
    for (const BlockEntry& b : Compiler.blocks) depths.push_back(b.depth);
    // An EndIf has the depth of the If2 it closes, so the inner pair gives 2, 2 between the outer
    // 1s.
    EXPECT_EQ(depths, (std::vector<int16_t>{1, 2, 2, 1}));
}

TEST(Compiler, CaseHasAnImplicitBreak) {
    std::string src = "Switch @1\nCase 5\nWait 1\nBreak\nEndSwitch\n";
    // Break adds no entry of its own. Its operand is the index of the entry that comes next: 1 for
    // the implicit Break before Case, 2 for the written one before EndSwitch.
    EXPECT_EQ(compiled(src),
              "int:0 var:1 Switch/2 ;/0 int:1 Break/1 ;/0 int:1 int:5 Case/2 ;/0 int:1 Wait/1 ;/0 "
              "int:2 Break/1 ;/0 int:2 EndSwitch/1 ;/0");
    ASSERT_EQ(Compiler.blocks.size(), 3u);
    EXPECT_EQ(Compiler.blocks[1].kind, BK_CASE);
    EXPECT_EQ(Compiler.blocks[1].code, 7u * 8);  // just after the implicit Break
    EXPECT_EQ(Compiler.blocks[2].kind, BK_ENDSWITCH);
    EXPECT_EQ(Compiler.blocks[2].code, Compiler.code.size() * 8);
}

TEST(Compiler, MessageBlocks) {
    // Text continues over a line end; a tab is dropped, a space kept; \n is a tag
    // without an argument list; \Shadow( takes its list; \$ takes bare arguments.
    std::string src =
        "{0\n"
        "Hello\tworld, \n"
        "again\\n\\Shadow(1, 2, 3)next\\$ 5;#}\\}\n"
        "}\n";
    // Text gathers into one string until a tag or the closing brace puts it out through MsgOut.
    // After '#' a brace is plain text and the '#' stays, while a '\' before a brace is dropped, so
    // #}\} becomes #}}.
    EXPECT_EQ(compiled(src),
              "int:0 {/1 str:Helloworld, again MsgOut/1 \\n/0 int:1 int:2 int:3 \\Shadow(/3 "
              "str:next MsgOut/1 int:5 \\$/1 str:#}} MsgOut/1 }/0 ;/0");
    // A '\' or '#' at the very end of a line never takes the line end into the text.
    EXPECT_EQ(compiled("{1\nab\\\ncd#\nef}\n"), "int:1 {/1 str:abcd#ef MsgOut/1 }/0 ;/0");
    // The closing brace on the text's own line.
    EXPECT_EQ(compiled("{2\nxy}\nWait 1\n"), "int:2 {/1 str:xy MsgOut/1 }/0 ;/0 int:1 Wait/1 ;/0");
}

TEST(Compiler, ErrorsStopTheCompile) {
    struct Case {
        const char* source;
        const char* error;
        int line;
    } cases[] = {
        {"Wait 1\nNoSuchThing 3\n", "Undefined command.", 2},
        {"Wait 1 Foo\n", "Undefined command or macro.", 1},
        {"\"text\"\n", "Invalid char.", 1},
        {"5\n", "Invalid char.", 1},
        {"#include \"x.gks\"\n", "Invalid include exist.", 1},
        {"Wait\n", "Invalid right param num.", 1},
        {"Wait 1 2\n", "Invalid right param num.", 1},
        {"If2 1\nWait 1\n", "If2 or Switch block not closed.", 0},
        {"EndIf\n", "EndIf without If2.", 1},
        {"Switch 1\nEndIf\n", "EndIf without If2.", 2},
        {"Case 1\n", "Case without Switch.", 1},
        {"{0\nopen text\n", "Message block not closed.", 0},
        {"{\nx}\n", "Invalid right param num.", 1},
        {"{0\n\\Shadow(1,;\n}\n", "Invalid char.", 2},
        {"{0\n\\Shadow(1,2;\n}\n", "Invalid right param num.", 2},
    };
    for (const Case& c : cases) {
        std::string out = compiled(c.source);
        EXPECT_NE(out.find(c.error), std::string::npos) << c.source << " -> " << out;
        if (c.line) {
            EXPECT_EQ(Compiler.errorLine, c.line) << c.source;
        }
    }
    // Directives that are passed over.
    EXPECT_EQ(compiled("#define X 1\n#incdef y\nReturn\n").rfind("ERROR", 0), std::string::npos);
}

TEST(Compiler, BuildersGrowPastTheirSizingRule) {
    // Far more tokens than source bytes: a long list of short literals folding nothing.
    std::string src = "@1 = %Random(1)";
    // Each repeat adds 11 source bytes but three tokens, or 24 bytes of code. In all, 1336 bytes
    // of source give 365 tokens, which take 2920 bytes.
    for (int i = 0; i < 120; i++) src += "+%Random(1)";
    src += "\n";
    ASSERT_EQ(CMPcompile(0, src.data(), src.size()), 1) << Compiler.error;
    EXPECT_GT(Compiler.code.size() * 8, src.size());
    // Nesting deeper than the operator stack fails cleanly.
    std::string deep = "@1 = " + std::string(300, '(') + "1" + std::string(300, ')') + "\n";
    EXPECT_EQ(CMPcompile(0, deep.data(), deep.size()), 0);
    EXPECT_NE(Compiler.error.find("Expression too long"), std::string::npos);
}
