// The text-entry fields: insertion at the caret within the maximum length, caret keys
// over wrapped lines, finishing keys by mode, the IMMCtrl ops, the drawn field and the
// key that commits a composition.
#include "base/appstate.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "app/engine.h"
#include "input/ime.h"
#include "cmdcall.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "golden.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/text.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "scripts.h"
#include "text/font.h"
#include "text/render.h"
#include "text/textfield.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string sj(const char* utf8) { return SJISfromUtf8(utf8); }

class Fields : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        IMEattach(AppState.mainWindow);
        IMEresetRequests(200);
        ASSERT_EQ(DXGLcreateSurf(120, 200, 48, 0), 1);
        CellRec* c = CELLallocContext(20);
        c->srcSurface = 120;
        c->posX = 100;
        c->posY = 200;
    }
    static uint32_t imm(std::initializer_list<CmdArg> args) { return CALLcmd("IMMCtrl", args); }
    // Field 0 on cell 20: maximum length, line width; 16-pixel characters.
    static void define(int32_t max, int32_t width) {
        imm({-1, 128, 0, 20, max, width, 0, 0, -1, 16, 16, -1, -1, 0});
        imm({-1, 145, 0});
        ImeRequest.enable = 1;
        IMEsync();
        IMMdrawField(0, nullptr, nullptr);  // the opening run clears the triggers
    }
    static TextEntryFieldRec& field() { return TextEntry.fields[0]; }
    static std::string text() { return field().text; }
    static int32_t press(uint32_t fast, uint32_t pressed = 0, uint32_t mode = 0) {
        InputState.cur.fastRepeat = fast;
        InputState.cur.pressed = pressed;
        return IMMdrawField(mode, nullptr, nullptr);
    }
};

TEST_F(Fields, InsertionStopsAtTheMaximumLengthByWholeCharacters) {
    define(5, 40);
    imm({-1, 144, 0, "ab"});
    IMMinsert(0, sj("かきく").c_str());
    EXPECT_EQ(text(), "ab" + sj("か"));  // き would end one byte past the maximum
    EXPECT_EQ(field().caretPos, 4);

    define(8, 40);
    imm({-1, 144, 0, "ab"});
    press(1);  // left: the caret between a and b
    IMMinsert(0, sj("かき").c_str());
    EXPECT_EQ(text(), "a" + sj("かき") + "b");
    EXPECT_EQ(field().caretPos, 5);

    // A maximum of 4,096 or more is clamped below the buffer.
    define(100000, 40);
    imm({-1, 144, 0, ""});
    IMMinsert(0, std::string(5000, 'x').c_str());
    EXPECT_EQ(text().size(), 4095u);
}

TEST_F(Fields, CaretKeysOverWrappedLines) {
    define(100, 4);
    imm({-1, 144, 0, "abcdefghij"});  // abcd / efgh / ij
    EXPECT_EQ(field().caretPos, 10);
    struct Step {
        uint32_t keys;
        int32_t pos, col, row;
    } steps[] = {
        {4, 6, 2, 1},  // up: the same column one line above
        {4, 2, 2, 0},
        {4, 0, 0, 0},  // no line above: the text start
        {2, 1, 1, 0},  // right
        {8, 5, 1, 1},  // down
        {8, 9, 1, 2},
        {8, 10, 2, 2},  // no line below: the end of the text
        {1, 9, 1, 2},   // left
    };
    for (const Step& s : steps) {
        press(s.keys);
        EXPECT_EQ(field().caretPos, s.pos) << "keys " << s.keys;
        EXPECT_EQ(field().caretCol, s.col);
        EXPECT_EQ(field().caretRow, s.row);
    }
}

TEST_F(Fields, LineNarrowerThanACharacterStillDraws) {
    for (int32_t width : {0, 1}) {
        define(100, width);
        imm({-1, 144, 0, sj("あいう").c_str()});  // one character per piece
        EXPECT_EQ(TextEntry.redraw, 1);
        IMMdrawField(0, nullptr, nullptr);  // draws and comes back
        EXPECT_EQ(TextEntry.redraw, 0);
    }
}

TEST_F(Fields, DeleteAndBackspaceTakeWholeCharacters) {
    define(100, 40);
    imm({-1, 144, 0, ("a" + sj("あ") + "b").c_str()});
    press(1);  // before b
    press(1u << 25);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(field().caretPos, 1);
    press(1u << 24);
    EXPECT_EQ(text(), "a");
    press(1u << 24);  // at the end: nothing
    EXPECT_EQ(text(), "a");
}

TEST_F(Fields, FinishingKeysByModeMask) {
    define(100, 40);
    constexpr uint32_t kTab = 1u << 26, kEnter = 1u << 27, kEscape = 1u << 28;
    struct Case {
        uint32_t mode, pressed;
        int32_t key;
    } cases[] = {
        {0x11, kEnter, 0x10},
        {0x11, kTab, 1},
        {0x11, kEscape, 0},
        {0x10000000, kEscape, 0x10000000},
        {0x11, kTab | kEnter, 0x10},  // the last one found
        {0x80000011, kEnter, 0},      // bit 31: no keys at all
    };
    for (const Case& c : cases) EXPECT_EQ(press(0, c.pressed, c.mode), c.key) << std::hex << c.mode;
    // The keys follow the open state alone: disabled but open they act, closed they
    // do nothing.
    ImeRequest.enable = 0;
    IMEsync();
    EXPECT_EQ(press(0, kEnter, 0x11), 0x10);
    ImeRequest.open = 0;
    IMEsync();
    EXPECT_EQ(press(0, kEnter, 0x11), 0);
}

TEST_F(Fields, OpeningIgnoresTheKeyThatLedThere) {
    define(100, 40);
    imm({-1, 145, 0});
    InputState.cur.pressed = 1u << 27;
    EXPECT_EQ(imm({50, 146, 0x10, 51, 52}), 0u);
    EXPECT_EQ(GlobalVars[50], 0);
    EXPECT_EQ(InputState.cur.pressed, 0u);  // cleared once
    InputState.cur.pressed = 1u << 27;
    imm({50, 146, 0x10, 51, 52});
    EXPECT_EQ(GlobalVars[50], 0x10);
}

TEST_F(Fields, CommandOpsAndTheirBounds) {
    imm({-1, 97, 100000});
    imm({-1, 96, 50});
    EXPECT_EQ(GlobalVars[50], 4095);
    imm({-1, 33, 7});
    imm({-1, 32, 50});
    EXPECT_EQ(GlobalVars[50], 7);
    imm({-1, 0});
    imm({-1, 96, 50});
    EXPECT_EQ(GlobalVars[50], 200);

    define(100, 40);
    imm({-1, 144, 0, std::string(5000, 'y').c_str()});
    EXPECT_EQ(text().size(), 4095u);
    // Copying out near the end of the variables never writes past them.
    GlobalVars[kGlobalVarCount - 1] = 0x11111111;
    imm({-1, 148, kGlobalVarCount - 2, 0});
    EXPECT_EQ(CALLregister(kGlobalVarCount - 2), "yyyyyyy");
    imm({-1, 144, 0, "name"});
    imm({-1, 148, 300, 0});
    EXPECT_EQ(CALLregister(300), "name");
    // Op 255 forgets the definition but keeps the text.
    imm({-1, 255, -1});
    EXPECT_EQ(field().def[0], 0);
    EXPECT_EQ(text(), "name");
}

// Op 255 forgets the definition and styles of one field, or of all four with -1, which
// is also what an omitted field argument means.
TEST_F(Fields, ForgettingFieldsByNumberOrAll) {
    struct Case {
        bool given;  // whether the field argument is given
        int32_t field;
        bool forgotten[4];
    } cases[] = {
        {false, 0, {true, true, true, true}},
        {true, -1, {true, true, true, true}},
        {true, 2, {false, false, true, false}},
        {true, 0, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        for (int32_t f = 0; f < 4; f++) {
            imm({-1, 128, f, 20, 100, 40, 0, 0, -1, 16, 16, -1, -1, 0});
            imm({-1, 129, f, 1, 13, -1, -1, 0, 0});
        }
        if (c.given) imm({-1, 255, c.field});
        else imm({-1, 255});
        for (int32_t f = 0; f < 4; f++) {
            SCOPED_TRACE(std::to_string(c.given) + " " + std::to_string(c.field) + ", field " + std::to_string(f));
            EXPECT_EQ(TextEntry.fields[f].def[0], c.forgotten[f] ? 0 : 20);
            EXPECT_EQ(TextEntry.fields[f].style[1][0], c.forgotten[f] ? 0 : 13);
        }
    }
}

TEST_F(Fields, CompositionMovesTheShownCaret) {
    define(100, 40);
    ImeRequest.compose = ImeRequest.open = 1;
    IMEsync();
    imm({-1, 144, 0, "ab"});
    HLqueueComposition("かな", 2);
    PLTmsg m{};
    while (PLTpeekMessage(&m)) {
        PLTgetMessage(&m);
        PLTdispatch(&m);
    }
    int32_t x = -1, y = -1;
    IMMdrawField(0x10, &x, &y);
    EXPECT_EQ(field().shownCol, 6);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(field().caretCol, 2);  // the text itself is unchanged
    EXPECT_EQ(HLpointer().textInputRect.left, 148);  // candidates at the shown caret
}

// A field's cell far out at the top of the range: the candidate box is clamped there
// rather than wrapping round to the far left.
TEST_F(Fields, CandidateBoxAtTheTopOfTheRangeIsClamped) {
    define(100, 40);
    ImeRequest.compose = ImeRequest.open = 1;
    IMEsync();
    CellRec* cell = CELLget(20);
    ASSERT_NE(cell, nullptr);
    cell->posX = INT32_MAX - 4;
    cell->posY = INT32_MAX - 4;
    IMMdrawField(0x10, nullptr, nullptr);
    EXPECT_EQ(HLpointer().textInputRect.left, INT32_MAX - 4);
    EXPECT_EQ(HLpointer().textInputRect.right, INT32_MAX);
    EXPECT_EQ(HLpointer().textInputRect.bottom, INT32_MAX);
}

TEST_F(Fields, DrawnFieldWithComposition) {
    if (PLTfontFaces(nullptr, 0) <= 0) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    FNTsetup();
    // Lines of 12 columns, 16-pixel characters drawn smoothed through a cell; the text
    // in white with a drop shadow, the composition's converted parts in yellow and red,
    // its target in white with a blue outline.
    imm({-1, 128, 0, 20, 100, 12, 0, 1, 9, 16, 20, 0, -1, 0});
    imm({-1, 129, 0, 0, 15, 0, 0, 0, 0});
    imm({-1, 129, 0, 1, 13, -1, -1, 0, 0});
    imm({-1, 129, 0, 3, 15, 0, 7, 0, 0});
    imm({-1, 129, 0, 5, 11, -1, -1, 0, 0});
    imm({-1, 145, 0});
    ImeRequest.enable = ImeRequest.compose = 1;
    IMEsync();
    imm({-1, 144, 0, sj("名前は#ab\\").c_str()});
    HLqueueComposition("山田太郎", 4, 1, 2);
    PLTmsg m{};
    while (PLTpeekMessage(&m)) {
        PLTgetMessage(&m);
        PLTdispatch(&m);
    }
    IMMdrawField(0, nullptr, nullptr);
    EXPECT_EQ(GOLDENcompareSurface("text_field", 120), "");
    FNTrelease();
}

// The frame driver: the Enter that commits a composition reaches no field, and neither
// does the one that closes a candidate list; a later Enter finishes the entry.
TEST_F(Fields, KeyThatCommitsACompositionDoesNotFinishTheField) {
    AppState.drawing = 1;
    EngineState.quietRequest = 0;
    INPinit(AppState.mainWindow);
    VMstartup();
    FNTsetup();
    ASSERT_NE(loadSource("_system",
                         ":Start\nIMMCtrl 60, 128, 0, 20, 100, 40, 0, 0, 1, 16, 16, 0, 0\n"
                         "IMMCtrl 60, 17, 1\nIMMCtrl 60, 49, 1\nIMMCtrl 60, 145, 0\n"
                         ":L\nIMMCtrl 50, 146, 0x10, 61, 62\n@52 = @52 | @50\nWait 1\nJump \"L\"\n"),
              0);
    ASSERT_EQ(VMstartScript("_system.gks"), 1);
    auto frame = [] {
        PLTmsg m{};
        while (PLTpeekMessage(&m)) {
            PLTgetMessage(&m);
            PLTdispatch(&m);
        }
        ENGframe(1);
    };
    frame();
    frame();
    ASSERT_EQ(IMEcompositionAllowed(), 1) << ImeRequest.enable << ImeRequest.open << ImeRequest.compose << ImeState.context << ImeState.enabled << " " << AppState.drawing << GlobalVars[10];
    HLqueueKey(0x1C, 1);
    HLqueueResult("名前");
    frame();
    HLqueueKey(0x1C, 0);
    frame();
    EXPECT_EQ(text(), sj("名前"));
    EXPECT_EQ(GlobalVars[52], 0);

    PLTsendMessage(AppState.mainWindow, PLTM_IME_NOTIFY, 4, 0);  // the candidate list closes
    HLqueueKey(0x1C, 1);                                          // with this key
    frame();
    EXPECT_EQ(GlobalVars[52], 0);
    HLqueueKey(0x1C, 0);
    frame();
    HLqueueKey(0x1C, 1);
    frame();
    EXPECT_EQ(GlobalVars[52], 0x10);
}

}  // namespace
