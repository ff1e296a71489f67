// The style, layout, ruby, face, name and voice tags run by the command table: colour
// slots by mask, ruby layouts, indents, font resets, name copies cut at whole
// characters, the face fall-back to the default sheet and voices in skip mode.
#include "textfix.h"

#include "cmdcall.h"
#include "vm/celltask.h"
#include "script/modeflags.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/voice.h"
#include "text/facetags.h"
#include "text/msgblock.h"
#include "text/pagewait.h"

#include <cstring>

namespace {

class Tags : public TextWindow {
protected:
    void SetUp() override {
        start(":Start\nWait 1\n:I\nWait 1\nJump \"I\"\n");
        tick();
        VmRunningContext = kMainContext;
    }
    // The x of each glyph drawn since the last call, relative to the window cell.
    std::vector<int> xs() {
        std::vector<int> v;
        for (const DrawCall& d : RecordingFonts::draws) v.push_back(d.x);
        RecordingFonts::draws.clear();
        return v;
    }
};

TEST_F(Tags, ColourSlotsByMask) {
    struct Case {
        int32_t mask;
        std::vector<int32_t> values;
        int32_t defColour, colour, defBack, back, defRuby, ruby, defRubyBack, rubyBack;
    } cases[] = {
        {0x41, {5}, 5, 2, 1, 2, 1, 2, 1, 2},         // bit 6: the current slot is kept
        {0x1, {-2}, 1, 1, 1, 2, 1, 2, 1, 2},         // below -1: the default value
        {0x81, {-1}, 1, -1, 1, 2, 1, 2, 1, 2},       // bit 7: the default slot is kept
        {0x8302, {6, 4, 9}, 1, 2, 4, 4, 1, 6, 1, 9}, // ruby 0, body 1, ruby 1 in turn; bit 15 keeps ruby defaults
    };
    for (const Case& c : cases) {
        for (int32_t* p : {&win->defColour, &win->defBackColour, &win->defRubyColour, &win->defRubyBackColour}) *p = 1;
        for (int32_t* p : {&win->colour, &win->backColour, &win->rubyColour, &win->rubyBackColour}) *p = 2;
        const std::vector<int32_t>& v = c.values;
        if (v.size() == 1) CALLcmd("\\ColF(", {c.mask, v[0]});
        else CALLcmd("\\ColF(", {c.mask, v[0], v[1], v[2]});
        const int32_t got[8] = {win->defColour, win->colour, win->defBackColour, win->backColour,
                                win->defRubyColour, win->rubyColour, win->defRubyBackColour, win->rubyBackColour};
        const int32_t want[8] = {c.defColour, c.colour, c.defBack, c.back, c.defRuby, c.ruby, c.defRubyBack, c.rubyBack};
        for (int i = 0; i < 8; i++) EXPECT_EQ(got[i], want[i]) << std::hex << c.mask << " word " << i;
    }
}

TEST_F(Tags, RubyLayouts) {
    const int32_t rubyRise = FNTslot(3)->height;
    struct Case {
        const char* base;
        const char* ruby;
        std::vector<int> rubyX, baseX;
        int32_t width;
    } cases[] = {
        // A one-character base under a four-character reading is centred: (32 - 12) / 2.
        {"あ", "あいうえ", {0, 8, 16, 24}, {10}, 32},
        // Three bytes of base under it are spread: advance (32 - 12) * 2 / 1 = 40, a
        // half-width step of 20.
        {"abc", "あいうえ", {0, 8, 16, 24}, {0, 20, 40}, 32},
        // A reading narrower than the base is centred with no advance: (36 - 8) / 2.
        {"あいう", "か", {14}, {0, 12, 24}, 36},
        // Three bytes of reading over a wider base are spread: (36 - 8) * 2 / 1 = 56.
        {"あいう", "abc", {0, 28, 56}, {0, 12, 24}, 36},
    };
    for (const Case& c : cases) {
        win->penX = 100;
        win->penY = 50;
        RecordingFonts::draws.clear();
        CALLcmd("\\R(", {SJISfromUtf8(c.base).c_str(), SJISfromUtf8(c.ruby).c_str()});
        std::vector<int> rx, bx;
        for (const DrawCall& d : RecordingFonts::draws) (d.y == 50 - rubyRise ? rx : bx).push_back(d.x - 100);
        EXPECT_EQ(rx, c.rubyX) << c.base;
        EXPECT_EQ(bx, c.baseX) << c.base;
        EXPECT_EQ(win->penX, 100 + c.width);
        EXPECT_EQ(win->advance, 12);
    }
}

TEST_F(Tags, IndentsNewLinesAndFontResets) {
    win->column = 3;
    win->advance = 24;
    win->penX = 100;
    CALLcmd("\\x", {});
    EXPECT_EQ(win->penX, 112);
    EXPECT_EQ(win->lineStartCol, 4);
    win->penX = 300;
    win->penY = 10;
    win->lineH = 16;
    CALLcmd("\\n", {});
    EXPECT_EQ(win->penX, 112);  // back to the indented line start
    EXPECT_EQ(win->penY, 26);
    EXPECT_EQ(win->column, 4);
    win->colour = 7;
    CALLcmd("\\m", {});
    EXPECT_EQ(win->colour, 7);
    EXPECT_EQ(win->font, 9);
    EXPECT_EQ(win->advance, FNTslot(9)->width);
    EXPECT_EQ(win->lineH, FNTslot(9)->height);
    // \md with only a colour keeps the font and fixes the current sizes as defaults.
    win->defFontW = 0;
    win->fontW = 11;
    CALLcmd("\\md", {4});
    EXPECT_EQ(win->defColour, 4);
    EXPECT_EQ(win->colour, 4);
    EXPECT_EQ(win->defFontW, 11);
    // \$ with two line feeds draws three lines.
    win->lineCount = 0;
    CALLcmd("\\$", {"a\nb\nc"});
    EXPECT_EQ(win->lineCount, 2);
    EXPECT_EQ(drawn().substr(drawn().size() - 3), "abc");
    // \xi in a replay shifts the line start by the replay offsets, not the column.
    ReplayOffsetA[0] = 5;
    ReplayOffsetB[0] = 7;
    ReplayContext = kMainContext;
    VmModeFlags |= MF_REPLAY;
    CALLcmd("\\xi", {2, 10});
    EXPECT_EQ(win->lineStartX, 22);
    EXPECT_EQ(win->lineStartCol, 2);
}

// \ms and \msr take their omitted arguments from the running context's own window,
// not from the window another context's tag left current.
TEST_F(Tags, CurrentStyleDefaultsComeFromTheContextsOwnWindow) {
    MsgWin& other = MsgWinTable[1];
    other.id = 6;
    other.colour = 4;
    other.font = 12;
    other.rubyColour = 11;
    other.rubyFont = 6;
    win->rubyColour = 2;
    struct Case {
        const char* tag;
        bool withColour;
        int32_t colour, font, rubyColour, rubyFont;
    } cases[] = {
        {"\\ms", false, 15, 9, 2, 3},
        {"\\ms", true, 7, 9, 2, 3},
        {"\\msr", false, 15, 9, 2, 3},
        {"\\msr", true, 15, 9, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.withColour ? " with a colour" : ""));
        win->colour = 15;
        win->font = 9;
        win->rubyColour = 2;
        win->rubyFont = 3;
        CurMsgWin = &other;
        CurMsgWinId = other.id;
        if (c.withColour) CALLcmd(c.tag, {7});
        else CALLcmd(c.tag, {});
        EXPECT_EQ(CurMsgWin, win);
        EXPECT_EQ(win->colour, c.colour);
        EXPECT_EQ(win->font, c.font);
        EXPECT_EQ(win->rubyColour, c.rubyColour);
        EXPECT_EQ(win->rubyFont, c.rubyFont);
        EXPECT_EQ(other.colour, 4);
        EXPECT_EQ(other.font, 12);
    }
}

// \vw moves a cell to (x, y, p) and the window cell by the same distance; given the
// window's own cell, that cell ends at x + d.
TEST_F(Tags, MoveWindowShiftsTheWindowCellByTheCellsMove) {
    CellRec* other = CELLallocContext(6);
    ASSERT_NE(other, nullptr);
    struct Case {
        int32_t target;
        int32_t win[3], other[3];  // x, y, priority afterwards
    } cases[] = {
        {6, {10 + 20, 20 + 15, 3 + 2}, {30, 40, 7}},
        {kWinCell, {30 + 20, 40 + 20, 7 + 4}, {10, 25, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        cell->posX = 10;
        cell->posY = 20;
        cell->priority = 3;
        other->posX = 10;
        other->posY = 25;
        other->priority = 5;
        CALLcmd("\\vw", {c.target, 30, 40, 7});
        EXPECT_EQ(cell->posX, c.win[0]);
        EXPECT_EQ(cell->posY, c.win[1]);
        EXPECT_EQ(cell->priority, c.win[2]);
        EXPECT_EQ(other->posX, c.other[0]);
        EXPECT_EQ(other->posY, c.other[1]);
        EXPECT_EQ(other->priority, c.other[2]);
    }
}

TEST_F(Tags, OutOfRangeIndexesWriteNothing) {
    const uint32_t before = TextPalette[3][0];
    CALLcmd("\\FontCol(", {256, 1, 2, 3, 4, 5, 6, 7});
    CALLcmd("\\FontCol(", {-1, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(TextPalette[3][0], before);
    CALLcmd("\\FontCol(", {4, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(TextPalette[6][4], 7u);
    CALLcmd("\\FaceMode(", {16, 1});
    CALLcmd("\\FaceMode(", {-1, 1});
    CALLcmd("\\FaceMode(", {15, 9});
    EXPECT_EQ(PageKindFlags[15], 9u);
    CALLcmd("\\vw", {1500, 1, 2, 3});
    CALLcmd("\\FaceConv(", {2, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PlateParams[1].indentX, 28);
    CALLcmd("\\Name(", {8, 0});
    CALLcmd("\\Name(", {0, 128});
    CALLcmd("\\NameGet(", {0, 0, 5000, 2});
    CALLcmd("\\Voice(", {4, 0, 1, 100});
}

TEST_F(Tags, NameGetCutsAtWholeCharacters) {
    struct Case {
        std::string name;
        int32_t max;
        std::string want;
    } cases[] = {
        {"abcdefgh", 2, "abcdefg"},                        // 4 x 2 - 1 bytes
        {SJISfromUtf8("ああああ"), 2, SJISfromUtf8("あああ")},  // a character cut in half goes
        {"abcde" + SJISfromUtf8("ん") + "x", 2, "abcde" + SJISfromUtf8("ん")},  // a trail byte 0xF1 is no lead byte
        {"ab", 1, "ab"},
    };
    for (const Case& c : cases) {
        std::memset(NameTable[8 * 3 + 2], 0, 32);
        std::memcpy(NameTable[8 * 3 + 2], c.name.data(), c.name.size());
        CALLsetRegister(400, "zzzzzzzzzzzz");
        CALLcmd("\\NameGet(", {2, 3, 400, c.max});
        EXPECT_EQ(CALLregister(400), c.want) << c.name;
    }
    // \Name escapes "#" and the backslash and moves the pen by the measured width.
    std::strcpy(NameTable[8 * 3], "#\\a");
    win->penX = 0;
    RecordingFonts::draws.clear();
    CALLcmd("\\Name(", {0, 3});
    EXPECT_EQ(drawn(), "#\\a");
    EXPECT_EQ(win->penX, 18);
    // A trail byte 0x5C is no backslash: the name is drawn as it stands.
    std::strcpy(NameTable[8 * 3], SJISfromUtf8("表示").c_str());
    RecordingFonts::draws.clear();
    CALLcmd("\\Name(", {0, 3});
    EXPECT_EQ(drawn(), SJISfromUtf8("表示"));
    EXPECT_EQ(win->penX, 18 + 24);
}

TEST_F(Tags, FaceFallsBackToTheDefaultSheet) {
    CellRec* face = CELLallocContext(kFaceCell);
    ASSERT_EQ(DXGLcreateSurf(kFaceSurface, 100, 100, 0), 1);
    for (int32_t set = 0; set < 2; set++) {
        MSWface(win, kFaceTileW, set) = 50;
        MSWface(win, kFaceTileH, set) = 50;
        MSWface(win, kFaceTileCols, set) = 2;
        MSWface(win, kFaceTextX, set) = 40 + set;
    }
    GlobalVars[60] = 3;  // sheet 3 is loaded
    PlateState = 1;
    CALLcmd("\\Face(", {3, 1});
    EXPECT_EQ(face->srcX, 50);
    EXPECT_EQ(face->srcY, 0);
    EXPECT_EQ(GlobalVars[61], 1);
    EXPECT_EQ(win->textOriginX, 41);  // face set 1
    EXPECT_EQ(FaceChar, 3);
    // Face 7 lies beyond the sheet: tile 3 of sheet 0 with face set 0.
    CALLcmd("\\Face(", {3, 7});
    EXPECT_EQ(face->srcX, 50);
    EXPECT_EQ(face->srcY, 50);
    EXPECT_EQ(GlobalVars[61], 3);
    EXPECT_EQ(win->textOriginX, 40);
    EXPECT_EQ(FaceChar, 0);
    EXPECT_EQ(FaceNum, 3);
    EXPECT_EQ(PlateState & 0x22u, 0x22u);
}

TEST_F(Tags, VoiceInSkipModeStopsTheTaskWithoutPlaying) {
    CELLallocContext(30);
    CELLsetTask(30, "_system", 1);
    ASSERT_GE(VMtaskPosition(30), 0);
    VoiceTaskCells[0] = 30;
    VoiceFlag[2] = 40;
    SAVsetGlobalFlag(40);
    VmModeFlags |= MF_SKIP | MF_SKIPREQ;
    CALLcmd("\\Voice(", {0, 2, 15, 100});
    EXPECT_LT(VMtaskPosition(30), 0);
    EXPECT_EQ(PageVoiceSet, 0);
    // In a replay the voice is only recorded.
    ReplayContext = kMainContext;
    VmModeFlags |= MF_REPLAY;
    CALLcmd("\\Voice(", {1, 2, 16, 90});
    EXPECT_EQ(PageVoiceSet, 1);
    EXPECT_EQ(PageVoice.number, 16);
    EXPECT_EQ(PageVoice.volume, 90);
}

}  // namespace
