// The text renderer through the recording font backend: pen steps, columns, outline
// passes, emphasis, extent boxes, name plates and printed text.
#include "fontrec.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "platform/text.h"
#include "script/format.h"
#include "script/vars.h"
#include "scripts.h"
#include "text/font.h"
#include "text/msgblock.h"
#include "text/msgwin.h"
#include "text/render.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

std::string sj(const char* utf8) { return SJISfromUtf8(utf8); }

constexpr int32_t kCell = 5, kSurf = 3;

class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        DXGLfreeAll();
        CELLfreeAll();
        MSWreset();
        TXTreset();
        RecordingFonts::addFace(sj("ＭＳ ゴシック").c_str());
        FNTsetup();
        ASSERT_EQ(DXGLcreateSurf(kSurf, 400, 200, 0), 1);
        DXGLfillRect(kSurf, nullptr, kTextKeyColour);
        cell = CELLallocContext(kCell);
        cell->srcSurface = kSurf;
        cell->srcX = 10;
        cell->srcY = 20;
        cell->colourKey = kTextKeyColour;
        win = &MsgWinTable[0];
        win->id = kCell;
        win->font = 9;  // 12/6
        win->advance = 12;
        win->lineH = 16;
        win->colour = 15;
        win->backColour = -1;
        win->rubyFont = 3;  // 8/4
        win->rubyAdvance = 8;
        win->rubyLineH = 10;
        CurMsgWin = win;
        CurMsgWinId = kCell;
        RecordingFonts::draws.clear();
    }
    void TearDown() override {
        FNTrelease();
        CELLfreeAll();
        DXGLfreeAll();
    }
    void smooth() {
        cell->extMode = 18;
        SmoothOff = 0;
    }
    RecordingFonts rec;
    CellRec* cell = nullptr;
    MsgWin* win = nullptr;
};

TEST_F(Renderer, PenStepsAndColumns) {
    struct Case {
        std::string text;
        bool supersample;
        int32_t penX, column;
        std::string drawn;
    } cases[] = {
        {"#A", false, 12, 2, "A"},          // a byte drawn in a full-width cell
        {"\\#", false, 6, 1, "#"},          // the number sign itself, half-width
        {sj("あ"), true, 24, 2, sj("あ")},  // s = 2, advance 12
        {"a", true, 12, 1, "a"},
        {"abc", false, 18, 3, "abc"},
        {"#", false, 6, 1, "#"},            // nothing follows: the sign is a character
        {"\\", false, 6, 1, "\\"},
        {"\x88", false, 6, 1, "\x88"},      // a lead byte before the terminator
        {sj("表") + "#", false, 18, 3, sj("表") + "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.supersample) smooth();
        else cell->extMode = 0;
        win->penX = win->column = 0;
        RecordingFonts::draws.clear();
        TXTdraw(c.text.c_str());
        EXPECT_EQ(win->penX, c.penX);
        EXPECT_EQ(win->column, c.column);
        EXPECT_EQ(RecordingFonts::drawn(), c.drawn);
        const int normal = FNTfont(9, 1), twice = FNTfont(9, 2);
        for (const DrawCall& d : RecordingFonts::draws) EXPECT_EQ(d.font, c.supersample ? twice : normal);
    }
}

TEST_F(Renderer, BoxesGrowInPagePixels) {
    smooth();
    win->penX = 40;  // page pixel 20
    win->penY = 60;  // page pixel 30
    for (Rectangle& r : TextExtentBoxes) r = Rectangle{20, 30, 20, 30};
    const std::string t = sj("あ") + "a";
    TXTdraw(t.c_str());
    EXPECT_EQ(win->penX, 40 + 24 + 12);
    for (int b : {0, 2}) {
        EXPECT_EQ(TextExtentBoxes[b].right, 20 + 12 + 6) << b;
        EXPECT_EQ(TextExtentBoxes[b].bottom, 30 + 16) << b;
        EXPECT_EQ(TextExtentBoxes[b + 1].right, 38) << b;
        EXPECT_EQ(TextExtentBoxes[b + 1].bottom, 46) << b;
    }
    // Glyphs land at the cell's source origin plus the pen.
    EXPECT_EQ(RecordingFonts::drawn(true), sj("あ") + "@50,80 a@74,80 ");
    // An empty text changes nothing.
    const Rectangle before = TextExtentBoxes[2];
    RecordingFonts::draws.clear();
    TXTdraw("");
    EXPECT_EQ(win->penX, 76);
    EXPECT_TRUE(RecordingFonts::draws.empty());
    EXPECT_EQ(std::memcmp(&before, &TextExtentBoxes[2], sizeof before), 0);
}

TEST_F(Renderer, HalfWidthTextMovesOnlyThePenAndColumn) {
    win->lineCount = 3;
    win->penY = 32;
    TXTdraw("hello");
    EXPECT_EQ(win->column, 5);
    EXPECT_EQ(win->penX, 30);
    EXPECT_EQ(win->lineCount, 3);
    EXPECT_EQ(win->penY, 32);
}

// Outline 0..7: eight offset copies in the shadow colour over the background, then the
// main pass without a background; the fields the passes move come back.
TEST_F(Renderer, OutlinePassesDrawNineTimes) {
    smooth();
    win->flags = 1;
    win->outlineFirst = 0;
    win->outlineLast = 7;
    win->shadowColour = 16;
    win->backColour = 4;
    TXTdraw("A");
    ASSERT_EQ(RecordingFonts::draws.size(), 9u);
    for (int i = 0; i < 8; i++) {
        const DrawCall& d = RecordingFonts::draws[i];
        EXPECT_EQ(d.x, 10 + 2 * TXToutlineOffsets[i][0]) << i;
        EXPECT_EQ(d.y, 20 + 2 * TXToutlineOffsets[i][1]) << i;
        EXPECT_EQ(d.fg, 0x808080u) << i;  // entry 16, alpha byte 0
        EXPECT_EQ(d.opaque, 1);
        EXPECT_EQ(d.bg, 0x000060u);
    }
    EXPECT_EQ(RecordingFonts::draws[8].fg, 0xFFFFFFu);
    EXPECT_EQ(RecordingFonts::draws[8].opaque, 0);
    EXPECT_EQ(win->penX, 12);
    EXPECT_EQ(win->column, 1);
    // A drop shadow is one pass one pixel (times s) down and right; without bit 0 none.
    RecordingFonts::draws.clear();
    win->outlineLast = 0;
    TXTdraw("B");
    ASSERT_EQ(RecordingFonts::draws.size(), 2u);
    EXPECT_EQ(RecordingFonts::draws[0].x - RecordingFonts::draws[1].x, 2);
    RecordingFonts::draws.clear();
    win->flags = 0;
    TXTdraw("C");
    ASSERT_EQ(RecordingFonts::draws.size(), 1u);
    EXPECT_EQ(RecordingFonts::draws[0].opaque, 1);
}

TEST_F(Renderer, IndexesOutsideTheirTablesAreRefused) {
    win->flags = 1;
    win->outlineFirst = 20;
    win->outlineLast = 9999;  // the run stops at offset 23
    TXTdraw("A");
    EXPECT_EQ(RecordingFonts::draws.size(), 5u);
    RecordingFonts::draws.clear();
    win->outlineFirst = -1;  // no outline
    win->colour = 256;       // no such colour: nothing drawn, the pen moves
    TXTdraw("A");
    EXPECT_TRUE(RecordingFonts::draws.empty());
    EXPECT_EQ(win->penX, 12);
    win->colour = 1;
    win->font = 39;  // no such slot
    TXTdraw("A");
    EXPECT_TRUE(RecordingFonts::draws.empty());
    EXPECT_EQ(win->penX, 18);
}

TEST_F(Renderer, MissingCellOrSurfaceDrawsNothingButKeepsTheLayout) {
    DXGLfreeSurf(kSurf);
    TXTdraw("ab");
    EXPECT_TRUE(RecordingFonts::draws.empty());
    EXPECT_EQ(win->penX, 12);
    EXPECT_EQ(win->column, 2);
    CELLfreeContext(kCell);
    TXTdraw("ab");
    EXPECT_TRUE(RecordingFonts::draws.empty());
    EXPECT_EQ(win->penX, 24);
    EXPECT_EQ(TextExtentBoxes[2].right, 24);
}

TEST_F(Renderer, NonDibSurfacesAreMadeDibAndCleared) {
    ASSERT_EQ(DXGLcreateSurf(kSurf, 50, 40, kSurfHeap), 1);
    DXGLfillRect(kSurf, nullptr, 0x12345678);
    cell->colourKey = 0xFF00FF00;
    TXTdraw("a");
    const DXGLSurface* s = DXGLsurf(kSurf);
    ASSERT_TRUE(s);
    EXPECT_TRUE(DXGLisDibKind(s->kind));
    EXPECT_EQ(s->width, 50);
    EXPECT_EQ(*DXGLpixel(s, 49, 39), 0xFF00FF00u);
    EXPECT_EQ(*DXGLpixel(s, 10, 20), 0x00FFFFFFu);  // the recording glyph's corner
}

// The emphasis character is drawn centred above every character in the ruby style.
TEST_F(Renderer, EmphasisAboveEveryCharacter) {
    std::strcpy(win->emphasisText, sj("・").c_str());
    win->rubyColour = 11;
    win->penY = 30;
    for (Rectangle& r : TextExtentBoxes) r = Rectangle{0, 30, 0, 30};
    TXTdraw(sj("あい").c_str());
    // W = 12, Ea = 8: the emphasis at x + 2, 10 above the pen.
    EXPECT_EQ(RecordingFonts::drawn(true),
              sj("・") + "@12,40 " + sj("あ") + "@10,50 " + sj("・") + "@24,40 " + sj("い") + "@22,50 ");
    EXPECT_EQ(RecordingFonts::draws[0].font, FNTfont(3, 1));
    EXPECT_EQ(RecordingFonts::draws[0].fg, 0xFF0000u);
    EXPECT_EQ(TextExtentBoxes[0].top, 20);
}

TEST_F(Renderer, NamePlateWithItsReading) {
    std::strcpy(NameTable[8 * 2 + 2], sj("山#").c_str());
    std::strcpy(NameTable[8 * 2 + 3], sj("やま").c_str());
    MSWface(win, kFacePlateAdvance, 0) = 12;
    MSWface(win, kFacePlateLineH, 0) = 16;
    win->penX = 100;
    win->penY = 50;
    win->rubyColour = 3;
    win->colour = 15;
    TXTdrawNamePlate(1001, 3, 2, 0, 4, 5, 9, 7, 0, 1, 2);
    // The name "山#" is 18 wide, the reading 12: its advance becomes 2 x (18 - 8) / 2 = 10,
    // so its characters step by 10. The reading sits the ruby slot's height (8) above.
    EXPECT_EQ(RecordingFonts::drawn(true),
              sj("や") + "@114,67 " + sj("ま") + "@124,67 " + sj("山") + "@114,75 #@126,75 ");
    for (const DrawCall& d : RecordingFonts::draws) EXPECT_EQ(d.fg, 0xFF28FFFFu & 0xFFFFFFu);
    EXPECT_EQ(RecordingFonts::draws[0].font, FNTfont(3, 1));
    EXPECT_EQ(RecordingFonts::draws[2].font, FNTfont(9, 1));
    // The record comes back, its pen moved by (1, 2).
    EXPECT_EQ(win->penX, 101);
    EXPECT_EQ(win->penY, 52);
    EXPECT_EQ(win->colour, 15);
    EXPECT_EQ(win->rubyColour, 3);
    EXPECT_EQ(cell->dirty, 1);
    // With pen mode 1 the pen stays where the name ended.
    TXTdrawNamePlate(1001, 2, 2, 0, 4, 5, 9, 7, 1, 0, 0);
    EXPECT_EQ(win->penX, 101 + 4 + 18);
}

// With flags bit 4 the plate takes its place and style from the face set's words; bit
// 24 centres it on the plate's width, bit 25 treats a narrower text as filling it.
TEST_F(Renderer, NamePlateLayouts) {
    std::strcpy(NameTable[8 * 4 + 0], sj("山").c_str());
    std::strcpy(NameTable[8 * 4 + 1], sj("やま").c_str());
    for (int32_t set = 0; set < 2; set++) {
        MSWface(win, kFaceClearX, set) = 50;
        MSWface(win, kFaceClearY, set) = 60;
        MSWface(win, kFaceClearW, set) = 40;
        MSWface(win, kFacePlateColour, set) = 12;
        MSWface(win, kFacePlateFont, set) = 9;
        MSWface(win, kFacePlateAdvance, set) = 12;
        MSWface(win, kFacePlateLineH, set) = 16;
    }
    const struct {
        uint32_t flags;
        const char* where;  // reading, then name (source origin 10, 20 added)
    } cases[] = {
        {0x10, "60,72 68,72 62,80 "},         // the name centred over the wider reading
        {0x11, "60,72 68,72 62,80 "},         // face set 1
        {0x1000010, "74,72 82,72 76,80 "},    // both moved by (40 - 12) / 2
        {0x2000010, "60,72 68,72 74,80 "},    // the reading counts as 40 wide
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        RecordingFonts::draws.clear();
        TXTdrawNamePlate(0, 1, 4, c.flags, 0, 0, 0, 0, 0, 0, 0);
        std::string where;
        for (const DrawCall& d : RecordingFonts::draws) {
            where += std::to_string(d.x) + "," + std::to_string(d.y) + " ";
            EXPECT_EQ(d.fg, 0xFFA000u);
        }
        EXPECT_EQ(where, c.where);
        ASSERT_EQ(RecordingFonts::draws.size(), 3u);
        EXPECT_EQ(RecordingFonts::draws[0].font, FNTfont(3, 1));
        EXPECT_EQ(RecordingFonts::draws[2].font, FNTfont(9, 1));
    }
    // Character and name numbers outside the table draw nothing.
    RecordingFonts::draws.clear();
    TXTdrawNamePlate(0, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    TXTdrawNamePlate(0, 1, 128, 0, 0, 0, 0, 0, 0, 0, 0);
    TXTdrawNamePlate(0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(RecordingFonts::draws.empty());
}

struct IntList {
    const int32_t* v;
    int n, i;
};
bool nextInt(void* c, int32_t* out) {
    IntList* l = (IntList*)c;
    if (l->i >= l->n) return false;
    *out = l->v[l->i++];
    return true;
}
bool noText(void*, char*, size_t) { return false; }

// Two lines, the first the longer: the copy reaches the end of the first line (the
// first-and-last-pen box would have cut it at the end of the second).
TEST_F(Renderer, PrintedLinesAreCopiedWhole) {
    ASSERT_EQ(DXGLcreateSurf(7, 200, 100, 0), 1);
    const int32_t values[] = {42};
    IntList l{values, 1, 0};
    TXTprint(7, 0, 0, 0, 0, 200, 100, 0, 9, 12, 16, 0, 15, -1, -1, 0, -1, "abcdef\r\nx%d", FmtArgs{&l, nextInt, noText});
    EXPECT_EQ(RecordingFonts::drawn(true), "a@0,0 b@6,0 c@12,0 d@18,0 e@24,0 f@30,0 x@0,16 4@6,16 2@12,16 ");
    const DXGLSurface* d = DXGLsurf(7);
    EXPECT_EQ(*DXGLpixel(d, 30, 0), 0x00FFFFFFu);
    EXPECT_EQ(*DXGLpixel(d, 12, 16), 0x00FFFFFFu);
    EXPECT_EQ(*DXGLpixel(d, 35, 0), kTextKeyColour);  // inside the extent
    EXPECT_EQ(*DXGLpixel(d, 36, 0), 0u);              // past it, untouched
    EXPECT_EQ(*DXGLpixel(d, 0, 32), 0u);
    // The window and the cell of the running command are back.
    EXPECT_EQ(CurMsgWin, win);
    EXPECT_EQ(CurMsgWinId, kCell);
}

// Unsmoothed text printed as a cell lands 1:1 and keyed: the picture equals the
// unkeyed copy of the same text with its key pixels left out, over both lines (a
// halving draw of the 1:1 work area would keep only its top-left quarter).
TEST_F(Renderer, UnsmoothedTextPrintedAsACellIsDrawnWhole) {
    constexpr uint32_t kBack = 0xFF203040u;
    constexpr int32_t kW = 200, kH = 100, kDx = 10, kDy = 5;
    ASSERT_EQ(DXGLcreateSurf(7, kW + kDx, kH + kDy, 0), 1);
    ASSERT_EQ(DXGLcreateSurf(8, kW, kH, 0), 1);
    DXGLfillRect(7, nullptr, kBack);
    DXGLfillRect(8, nullptr, kBack);
    const int32_t values[] = {42};
    IntList l{values, 1, 0};
    TXTprint(8, 0, 0, 0, 0, kW, kH, 0, 9, 12, 16, 0, 15, -1, -1, 0, -1, "abcdef\r\nx%d", FmtArgs{&l, nextInt, noText});
    l.i = 0;
    TXTprint(7, 0, 0, kDx, kDy, kW, kH, 1, 9, 12, 16, 0, 15, -1, -1, 0, -1, "abcdef\r\nx%d",
             FmtArgs{&l, nextInt, noText});
    const DXGLSurface* copy = DXGLsurf(8);
    const DXGLSurface* drawn = DXGLsurf(7);
    for (int32_t y = 0; y < kH + kDy; y++) {
        for (int32_t x = 0; x < kW + kDx; x++) {
            uint32_t expect = kBack;
            if (x >= kDx && y >= kDy) {
                const uint32_t c = *DXGLpixel(copy, x - kDx, y - kDy);
                if (c != kTextKeyColour) expect = c;
            }
            ASSERT_EQ(*DXGLpixel(drawn, x, y), expect) << "at " << x << "," << y;
        }
    }
    // The last glyph of each line arrived (f at 30,0 and 2 at 12,16 of the text).
    EXPECT_EQ(*DXGLpixel(drawn, kDx + 30, kDy), 0x00FFFFFFu);
    EXPECT_EQ(*DXGLpixel(drawn, kDx + 12, kDy + 16), 0x00FFFFFFu);
}

// Printed text starts at the pen plus both replay offsets; the next line returns to x
// without them.
TEST_F(Renderer, PrintedTextStartsAtBothReplayOffsets) {
    ASSERT_EQ(DXGLcreateSurf(7, 200, 100, 0), 1);
    struct Case {
        int32_t ax, ay, bx, by;
        const char* drawn;
    } cases[] = {
        {3, 4, 0, 0, "a@3,4 x@0,20 "},
        {0, 0, 5, 6, "a@5,6 x@0,22 "},
        {3, 4, 5, 6, "a@8,10 x@0,26 "},
    };
    for (const Case& c : cases) {
        ReplayOffsetA[0] = c.ax;
        ReplayOffsetA[1] = c.ay;
        ReplayOffsetB[0] = c.bx;
        ReplayOffsetB[1] = c.by;
        RecordingFonts::draws.clear();
        IntList l{nullptr, 0, 0};
        TXTprint(7, 0, 0, 0, 0, 200, 100, 0, 9, 12, 16, 0, 15, -1, -1, 0, -1, "a\nx", FmtArgs{&l, nextInt, noText});
        EXPECT_EQ(RecordingFonts::drawn(true), c.drawn);
    }
    ReplayOffsetA[0] = ReplayOffsetA[1] = 0;
}

// SPrintf into surface 0 draws there: the work surface lies outside the script range,
// and scripts cannot reach it.
TEST_F(Renderer, PrintingIntoSurfaceZero) {
    ASSERT_EQ(DXGLcreateSurf(0, 64, 32, 0), 1);
    std::strcpy((char*)&GlobalVars[1000], "name");
    GlobalVars[7] = 42;
    runCommands("SPrintf 0, 60, 20, 0, 0, 9, 12, 16, 15, 0 - 1, 0 - 1, 0, 0 - 1, \"%s=%04d %n%x\", 1000, @7");
    EXPECT_EQ(RecordingFonts::drawn(), "name=0042 ");  // %n writes nothing; %x had no value
    const DXGLSurface* s = DXGLsurf(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 64);
    // Supersampled: drawn at double size and halved onto the surface; the key stays out.
    EXPECT_EQ(RecordingFonts::draws[0].font, FNTfont(9, 2));
    // One glyph pixel (alpha forced to 255) and three times the cleared destination.
    EXPECT_EQ(*DXGLpixel(s, 0, 0), 0x3F3F3F3Fu);
    EXPECT_EQ(*DXGLpixel(s, 40, 20), 0u);
    EXPECT_EQ(DXGLsurf(kSurfaceTextWork), nullptr);
    EXPECT_EQ(DXGLcreateSurf((uint32_t)kSurfaceTextWork, 4, 4, 0), 0);
    // Register numbers outside the variables give no text.
    RecordingFonts::draws.clear();
    runCommands("SPrintf 0, 60, 20, 0, 0, 9, 12, 16, 15, 0 - 1, 0 - 1, 0, 0 - 1, \"[%s][%s]\", 0 - 1, 99999");
    EXPECT_EQ(RecordingFonts::drawn(), "[][]");
    // The work surface's number is no destination either.
    RecordingFonts::draws.clear();
    runCommands("SPrintf 1008, 60, 20, 0, 0, 9, 12, 16, 15, 0 - 1, 0 - 1, 0, 0 - 1, \"x\"");
    EXPECT_TRUE(RecordingFonts::draws.empty());
}

}  // namespace
