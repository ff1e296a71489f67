// Golden pictures of text drawn with the machine's Japanese fonts (the IPA Gothic and
// Mincho faces that scripts/deps.sh installs): printed lines through SPrintf, outlines
// and shadows, a name plate with its reading and emphasis marks, and a supersampled
// window halved by the compositor. KESTREL_UPDATE_GOLDEN=1 rewrites them.
#include "app/entry.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "graphics/picdecode.h"
#include "graphics/surface.h"
#include "golden.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/png_write.h"
#include "platform/text.h"
#include "scenepics.h"
#include "scripts.h"
#include "script/format.h"
#include "text/font.h"
#include "text/msgwin.h"
#include "text/render.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

std::string sj(const char* utf8) { return SJISfromUtf8(utf8); }

bool haveJapaneseFaces() { return PLTfontFaces(nullptr, 0) > 0; }

TEST(TextGolden, PrintedLinesInEveryFamily) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string dir = HARNtempDir();
    ASSERT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/text", dir));
    EXPECT_EQ(HARNrun(HarnessRun{dir, 10, {}}), kExitNormal);
    EXPECT_EQ(GOLDENcompare("text_printed", HLscreen().data(), HLscreenWidth(), HLscreenHeight(), HLscreenWidth()),
              "");
}

// A name-entry field left with composing off, fed a name by --input's text event from
// outside: the field shows it, and after Enter the name copied out is printed below.
// The input comes after the quiet first second, in which no script sees a key.
TEST(TextGolden, NameEntryFieldShowsTheTypedText) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    const std::string game = HARNtempDir() + "/nameentry";
    ASSERT_TRUE(SCENEcopyScripts(KESTREL_BINARY_DIR "/games/nameentry", game));
    const std::vector<uint32_t> px =
        HARNkestrelScreenshot(game, 110, "70 text Kestrel \xe9\xb7\xb9\n85 key down Return\n86 key up Return\n");
    ASSERT_EQ(px.size(), (size_t)800 * 600);
    EXPECT_EQ(GOLDENcompare("text_nameentry", px.data(), 800, 600, 800), "");
}

// The same field with smoothing switched off before it is defined: the field prints
// its text 1:1 and shows the whole name, as far to the right as the supersampled line
// printed below it in the same font and advance.
TEST(TextGolden, UnsmoothedNameEntryFieldShowsTheWholeName) {
    if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
    std::ifstream in(KESTREL_SOURCE_DIR "/tests/games/nameentry/_system.gks", std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = source.find(":Start\n");
    ASSERT_NE(start, std::string::npos);
    source.insert(start + 7, "MsgSmooth 0\n");
    std::string why;
    const std::string game = writeGame({{"_system", source}}, &why);
    ASSERT_FALSE(game.empty()) << why;
    const std::vector<uint32_t> px =
        HARNkestrelScreenshot(game, 110, "70 text Kestrel \xe9\xb7\xb9\n85 key down Return\n86 key up Return\n");
    ASSERT_EQ(px.size(), (size_t)800 * 600);
    // The rightmost pixel of a band of rows that is not the backdrop.
    auto rightmost = [&](int top, int bottom) {
        int r = -1;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < 800; x++)
                if ((px[(size_t)y * 800 + x] & 0xFFFFFFu) != 0x203040u && x > r) r = x;
        return r;
    };
    const int field = rightmost(260, 300), printed = rightmost(320, 360);
    ASSERT_GT(printed, 260);  // the printed name reaches its last character
    EXPECT_NEAR(field, printed, 2);
    EXPECT_EQ(GOLDENcompare("text_nameentry_unsmoothed", px.data(), 800, 600, 800), "");
}

class TextPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveJapaneseFaces()) GTEST_SKIP() << "no Japanese fixed-pitch face installed (scripts/deps.sh)";
        DXGLfreeAll();
        CELLfreeAll();
        MSWreset();
        TXTreset();
        FNTsetup();
    }
    void TearDown() override {
        FNTrelease();
        CELLfreeAll();
        DXGLfreeAll();
    }
    static void print(int32_t dst, int32_t x, int32_t y, int32_t font, int32_t colour, int32_t first, int32_t last,
                      int32_t shadow, int32_t back, const std::string& text) {
        FmtArgs none{nullptr, [](void*, int32_t*) { return false; }, [](void*, char*, size_t) { return false; }};
        std::string escaped;
        for (char c : text) escaped += c == '%' ? "%%" : std::string(1, c);
        TXTprint(dst, 0, 0, x, y, 390, 40, 0, font, -1, -1, 0, colour, first, last, shadow, back, escaped.c_str(),
                 none);
    }
    // Message window 0 on cell 5, the current one: the 24/28 font, colour 15 on no
    // background, outlined one pixel round (0 to 7).
    static MsgWin* outlinedWindow() {
        MsgWin* w = &MsgWinTable[0];
        w->id = 5;
        w->font = 18;
        w->advance = 24;
        w->lineH = 28;
        w->colour = 15;
        w->backColour = -1;
        w->flags = 1;
        w->outlineFirst = 0;
        w->outlineLast = 7;
        CurMsgWin = w;
        CurMsgWinId = 5;
        return w;
    }
    // Emphasis and ruby in the 12/6 gothic, colour 7 on no background; the body's shadow
    // colour 0.
    static void withRuby(MsgWin* w, int32_t rubyShadow) {
        w->rubyFont = 6;
        w->rubyFontW = 6;
        w->rubyAdvance = 12;
        w->rubyLineH = 14;
        w->rubyColour = 7;
        w->rubyBackColour = -1;
        w->shadowColour = 0;
        w->rubyShadowColour = rubyShadow;
    }
};

// Unsmoothed text copied without a key: every pixel is the key or a text colour.
TEST_F(TextPictures, OutlinesAndShadows) {
    ASSERT_EQ(DXGLcreateSurf(7, 400, 200, 0), 1);
    DXGLfillRect(7, nullptr, kTextKeyColour);
    const std::string line = sj("影と縁どり：かな漢字ｶﾀｶﾅ");
    print(7, 4, 4, 18, 15, 0, 0, 0, -1, line);   // drop shadow
    print(7, 4, 40, 19, 13, 0, 7, 0, -1, line);  // one-pixel outline
    print(7, 4, 76, 18, 15, 0, 23, 8, -1, line); // two-pixel outline
    print(7, 4, 112, 19, 0, -1, -1, 0, 15, line); // opaque background
    print(7, 4, 148, 9, 11, 0, 7, 15, 4, line);  // outline over a background
    const std::set<uint32_t> allowed = {kTextKeyColour, 0x000000, 0xFFFFFF, 0xFFFF00, 0x0000FF, 0xFF0000, 0x000060};
    const DXGLSurface* s = DXGLsurf(7);
    std::set<uint32_t> seen;
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) seen.insert(*DXGLpixel(s, x, y));
    for (uint32_t c : seen) EXPECT_TRUE(allowed.count(c)) << std::hex << c;
    EXPECT_GE(seen.size(), 6u);
    EXPECT_EQ(GOLDENcompareSurface("text_outline", 7), "");
}

// A window cell: a name plate with its reading above it, then a line with an emphasis
// mark over every character.
TEST_F(TextPictures, NamePlateAndEmphasis) {
    ASSERT_EQ(DXGLcreateSurf(3, 400, 120, 0), 1);
    DXGLfillRect(3, nullptr, kTextKeyColour);
    CellRec* cell = CELLallocContext(5);
    cell->srcSurface = 3;
    cell->colourKey = kTextKeyColour;
    MsgWin* w = outlinedWindow();
    withRuby(w, 0);
    std::strcpy(NameTable[8 * 1 + 0], sj("桜井＃一").c_str());
    std::strcpy(NameTable[8 * 1 + 1], sj("さくらいかずいち").c_str());
    MSWface(w, kFacePlateAdvance, 0) = 24;
    MSWface(w, kFacePlateLineH, 0) = 28;
    w->penX = 0;
    w->penY = 0;
    TXTdrawNamePlate(1001, 1, 1, 0, 8, 20, 18, 12, 0, 0, 0);
    std::strcpy(w->emphasisText, sj("・").c_str());
    w->penX = 8;
    w->penY = 80;
    TXTdraw(sj("強調された言葉").c_str());
    EXPECT_EQ(GOLDENcompareSurface("text_plate", 3), "");
}

// Double-size text with outlines in a window cell drawn through the halving kernel.
TEST_F(TextPictures, SupersampledWindowHalved) {
    ASSERT_EQ(DXGLcreateSurf(3, 800, 200, 0), 1);
    DXGLfillRect(3, nullptr, kTextKeyColour);
    ASSERT_EQ(DXGLcreateSurf(8, 400, 100, 0), 1);
    DXGLfillRect(8, nullptr, 0xFF406080u);
    CellRec* cell = CELLallocContext(5);
    cell->srcSurface = 3;
    cell->srcW = 800;
    cell->srcH = 200;
    cell->extMode = 18;
    cell->colourKey = kTextKeyColour;
    cell->shown = 1;
    SmoothOff = 0;
    MsgWin* w = outlinedWindow();
    w->penX = 16;
    w->penY = 16;
    TXTdraw(sj("なめらかな文字：漢字ｶﾀｶﾅ").c_str());
    w->font = 19;
    w->penX = 16;
    w->penY = 16 + 2 * 32;
    TXTdraw(sj("明朝体もなめらかに。").c_str());
    FRMdrawCellInBounds(8, 5);
    EXPECT_EQ(GOLDENcompareSurface("text_halved", 8), "");
}

// The machine's fonts without the outline in one pass: each call goes to the system
// font layer, which is put back in place for the call.
struct PassByPassFonts {
    static int faces(PLTfontFace* out, int max) {
        return through([&] { return PLTfontFaces(out, max); });
    }
    static int create(const char* face, int h, int w, int weight) {
        return through([&] { return PLTfontCreate(face, h, w, weight); });
    }
    static void destroy(int font) {
        through([&] {
            PLTfontDestroy(font);
            return 0;
        });
    }
    static int metrics(int font, PLTfontMetrics* out) {
        return through([&] { return PLTfontGetMetrics(font, out); });
    }
    static int draw(int font, const char* ch, int len, uint32_t* px, int pitch, int w, int h, int x, int y, uint32_t fg,
                    int opaque, uint32_t bg) {
        return through([&] { return PLTfontDraw(font, ch, len, px, pitch, w, h, x, y, fg, opaque, bg); });
    }
    template <class F>
    static int through(F f) {
        PLTfontUse(nullptr);
        const int r = f();
        PLTfontUse(&kBackend);
        return r;
    }
    static constexpr PLTfontBackend kBackend = {faces, create, destroy, metrics, draw, nullptr};
};

// Outlines and shadows drawn a character at a time as the union of the glyph's offsets
// are the passes drawn one by one: runs at single and double size, with emphasis marks
// in the body's shadow colour and in another, clipped at the surface's edges.
TEST_F(TextPictures, OutlinesInOnePassAreThePassesOneByOne) {
    struct Case {
        int32_t first, last, s, rubyShadow, penX, penY;
    };
    const Case cases[] = {
        {0, 23, 1, -1, 0, 0},    // two pixels round at the top-left corner: offsets clipped
        {0, 7, 2, 0, 8, 30},     // double size, emphasis in the same shadow colour
        {8, 23, 2, 4, 20, 36},   // the outer ring only, emphasis in another colour
        {0, 0, 1, 0, 330, 178},  // a drop shadow running off the right and bottom edges
        {3, 5, 2, 0, -10, 40},   // part of a ring, starting left of the surface
    };
    const std::string line = sj("縁どり：かな漢字ｶﾀｶﾅ＃#A");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first * 100 + k.last);
        std::vector<uint32_t> pictures[2];
        for (int way = 0; way < 2; way++) {
            ASSERT_EQ(DXGLcreateSurf(3, 400, 200, 0), 1);
            DXGLfillRect(3, nullptr, kTextKeyColour);
            CellRec* cell = CELLallocContext(5);
            cell->srcSurface = 3;
            cell->extMode = k.s == 2 ? 18 : 0;
            cell->colourKey = kTextKeyColour;
            SmoothOff = 0;
            MsgWin* w = outlinedWindow();
            w->outlineFirst = k.first;
            w->outlineLast = k.last;
            withRuby(w, k.rubyShadow);
            std::memset(w->emphasisText, 0, sizeof w->emphasisText);
            if (k.rubyShadow >= 0) std::strcpy(w->emphasisText, sj("・").c_str());
            w->penX = k.penX;
            w->penY = k.penY;
            if (way == 1) PLTfontUse(&PassByPassFonts::kBackend);
            TXTdraw(line.c_str());
            PLTfontUse(nullptr);
            const DXGLSurface* sf = DXGLsurf(3);
            for (int y = 0; y < sf->height; y++)
                for (int x = 0; x < sf->width; x++) pictures[way].push_back(*DXGLpixel(sf, x, y));
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
        EXPECT_GT(std::set<uint32_t>(pictures[0].begin(), pictures[0].end()).size(), 2u);
    }
}

}  // namespace
