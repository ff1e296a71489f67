/*
 * Checks how pictures become surfaces: the tests write small BMP and PNG files with known pixels
 * into a temporary game folder, load them by name and compare the surface word for word as
 * 0xAARRGGBB. Around that they check that unusable files are turned down, what each load, add,
 * creation and free leaves in the picture history, how adds blend by alpha, and the row converters
 * and name store on their own. SurfaceTable, PicHistory and the registered files outlive a test,
 * so the fixture's SetUp must run before anything is loaded. The last test only writes seed files,
 * and only when an environment variable names a folder.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <png.h>
#include <zlib.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "save/stateimage.h"
#include "savewriter.h"
#include "app/modeswitch.h"
#include "graphics/device.h"
#include "base/work.h"
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "harness.h"
#include "fixtures.h"
#include "picwriter.h"
#include "platform/platform.h"

namespace {

// Samples are listed one per channel in reading order, whatever the bit depth, so a 3 x 1 RGB
// picture needs nine. The palette is a flat run of R, G, B triples. The transparency list gives
// one alpha per palette entry from entry 0 and may be shorter than the palette.
PNGfixture pngOf(int w, int h, int type, int depth, std::vector<uint16_t> samples, std::vector<uint8_t> pal = {},
             std::vector<uint8_t> trns = {}, bool interlaced = false) {
    PNGfixture s;
    s.w = w;
    s.h = h;
    s.colourType = type;
    s.depth = depth;
    s.samples = std::move(samples);
    s.paletteRGB = std::move(pal);
    s.trnsAlpha = std::move(trns);
    s.interlaced = interlaced;
    return s;
}

// Base for the tests that go through the loader by file name. Each test gets its own folder and
// starts with no surfaces, so surface numbers such as 5 can be reused freely between tests.
class Pictures : public ::testing::Test {
protected:
    // The folder has to be set before the first load, as names are looked up in it. The rest
    // clears process-wide state that an earlier test may have left. WINswitchingMode is not reset
    // here, so a test that sets it must put it back itself.
    void SetUp() override {
        dir = HARNtempDir();
        PLTsetGameFolder(dir.c_str());
        PICresetHistory();
        DXGLfreeAll();
        SAVresetStateImage();
    }
    // Files go into the Graph folder while the tests load them by bare name, so every successful
    // load also shows that the loader looks there.
    void put(const std::string& name, const std::vector<uint8_t>& bytes) { PICputFile(dir, "Graph", name, bytes); }
    // Flattens a surface row by row from the top, left to right, the same order in which the
    // expected lists are written. The surface must exist, as the pointer is used unchecked; tests
    // therefore assert the load first.
    std::vector<uint32_t> pixels(int32_t n) {
        const DXGLSurface* s = SurfaceTable[n];
        std::vector<uint32_t> v;
        for (int y = 0; y < s->height; y++)
            for (int x = 0; x < s->width; x++) v.push_back(*DXGLpixel(s, x, y));
        return v;
    }
    // Makes a surface of one colour; the null rectangle stands for the whole surface. A failed
    // ASSERT here returns from this helper only, and the calling test goes on.
    void fill(int32_t n, int w, int h, uint32_t colour) {
        ASSERT_TRUE(DXGLcreateSurf((uint32_t)n, w, h, 0));
        DXGLfillRect(n, nullptr, colour);
    }
    std::string dir;
};

// A width of 3 makes row padding matter: BMP rows are padded to four bytes, so 3 pixels take 3 of
// 4 bytes at 8 bits, 6 of 8 at 16 and 9 of 12 at 24. Two rows of different content would show a
// picture loaded upside down.
TEST_F(Pictures, BmpFixturesDecodeExactly) {
    const std::vector<uint32_t> palette = {0x11223344, 0x80FF0000, 0x0000FF00};
    struct Case {
        int bits, infoSize;
        std::vector<uint32_t> values, expect;
    } cases[] = {
        // The palette's reserved byte becomes alpha.
        {8, 40, {0, 1, 2, 2, 1, 0}, {0x11223344, 0x80FF0000, 0x0000FF00, 0x0000FF00, 0x80FF0000, 0x11223344}},
        {8, 124, {2, 0, 1, 1, 1, 0}, {0x0000FF00, 0x11223344, 0x80FF0000, 0x80FF0000, 0x80FF0000, 0x11223344}},
        // X1R5G5B5: each non-zero field c becomes (c << 3) | 7; the X bit is ignored.
        {16, 40, {0x7C00, 0x03E0, 0x001F, 0x0421, 0x8000, 0x0000},
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0x000F0F0F, 0, 0}},
        // 24 bits: alpha 0 everywhere.
        {24, 40, {0x123456, 0xFFABCDEF, 0x000001, 0x808080, 0xFFFFFF, 0},
         {0x123456, 0xABCDEF, 0x000001, 0x808080, 0xFFFFFF, 0}},
        // 32 bits keep their fourth byte as alpha, with a 108-byte information header.
        {32, 108, {0x80123456, 0xFFABCDEF, 0x00000001, 0x7F808080, 0xFFFFFFFF, 0},
         {0x80123456, 0xFFABCDEF, 0x00000001, 0x7F808080, 0xFFFFFFFF, 0}},
    };
    for (const Case& c : cases) {
        // Folds depth and header size into one number for failure messages: 8124 is the 8-bit case
        // with the 124-byte header.
        SCOPED_TRACE(c.bits * 1000 + c.infoSize);
        put("p.bmp", BMPimage(3, 2, c.bits, c.values, palette, c.infoSize));
        // Surface 5 is loaded again for each case without being freed, so each load must replace
        // the one before it.
        ASSERT_EQ(DXGLloadSurf(5, "p.bmp", 0), 1);
        EXPECT_EQ(SurfaceTable[5]->width, 3);
        EXPECT_EQ(SurfaceTable[5]->height, 2);
        EXPECT_EQ(pixels(5), c.expect);
    }
}

// Every PNG must come out as 32-bit pixels, opaque unless the file carries alpha. Samples below 8
// bits are stretched to the full range: 2-bit grey 1 becomes 1 * 255 / 3 = 85 = 0x55. Of 16-bit
// samples the high byte is kept without rounding: 0x1234 gives 0x12 and 0x00FF gives 0. In the
// transparent palette entry 0 gets alpha 128, while entry 1, past the end of the list, stays at
// 255. Rows 5 pixels wide at 2 bits end inside a byte, and the next row must start on a fresh one.
TEST_F(Pictures, PngFixturesDecodeExactly) {
    struct Case {
        const char* what;
        PNGfixture png;
        std::vector<uint32_t> expect;
    } cases[] = {
        {"grey", pngOf(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255}), {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"grey with alpha", pngOf(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 200, 0}), {0x140A0A0A, 0x00C8C8C8}},
        {"palette with transparency",
         pngOf(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 0}, {255, 0, 0, 0, 255, 0}, {128}),
         {0x80FF0000, 0xFF00FF00, 0x80FF0000}},
        {"16 bits per sample", pngOf(2, 1, PNG_COLOR_TYPE_RGB, 16, {0x1234, 0xABCD, 0xFFFF, 0, 0x00FF, 0x8000}),
         {0xFF12ABFF, 0xFF000080}},
        {"2-bit grey", pngOf(5, 1, PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3, 1}),
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF, 0xFF555555}},
        {"2-bit palette", pngOf(5, 2, PNG_COLOR_TYPE_PALETTE, 2, {0, 1, 2, 3, 3, 3, 2, 1, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0A0B0C, 0xFF0A0B0C, 0xFF070809, 0xFF040506,
          0xFF010203, 0xFF010203}},
        {"RGBA", pngOf(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 250, 251, 252, 253}), {0x04010203, 0xFDFAFBFC}},
        {"interlaced RGB", pngOf(3, 3, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, {}, {}, true),
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112, 0xFF131415, 0xFF161718,
          0xFF191A1B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> png = PNGimage(c.png);
        // An empty result means the fixture writer failed, which would otherwise look like a
        // loader fault.
        ASSERT_FALSE(png.empty());
        int bits = 0, w = 0, h = 0;
        ASSERT_EQ(PNGgetInfo(png.data(), png.size(), &bits, &w, &h), 1);
        // The depth reported is that of the decoded pixels, not of the file: 32 even for the 2-bit
        // grey picture.
        EXPECT_EQ(bits, 32);
        EXPECT_EQ(w, c.png.w);
        EXPECT_EQ(h, c.png.h);
        put("p.png", png);
        ASSERT_EQ(DXGLloadSurf(5, "p.png", 0), 1);
        EXPECT_EQ(pixels(5), c.expect);
    }
}

// Hostile files: refused without touching memory outside the file or the surface.
TEST_F(Pictures, HostilePicturesAreRefusedCleanly) {
    // The starting point for most of the damaged files: 14 bytes of file header and 40 of
    // information header put the first pixel at byte 54, which is why cutting at 53 is "shorter
    // than the headers".
    const std::vector<uint8_t> good = BMPimage(3, 2, 24, {1, 2, 3, 4, 5, 6});
    // Copies the good file and overwrites four bytes, low byte first as BMP stores them. The
    // offsets used are 10 for the pixel offset, 14 for the information header's size, 18 for the
    // width and 22 for the height; the bit depth patched directly is at 28.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    std::vector<uint8_t> png = PNGimage(pngOf(64, 64, PNG_COLOR_TYPE_RGB, 8, std::vector<uint16_t>(64 * 64 * 3, 7)));
    // Half the file keeps the header whole, so the size is known and the surface made before the
    // pixel data runs out.
    std::vector<uint8_t> cutPng(png.begin(), png.begin() + (long)png.size() / 2);
    std::vector<uint8_t> hugePng = PNGimage(pngOf(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0}));
    // PNG numbers are stored high byte first, and the width is the first field after the header
    // chunk's length and type: 0x000186A0 = 100000.
    hugePng[16] = 0x00; hugePng[17] = 0x01; hugePng[18] = 0x86; hugePng[19] = 0xA0;  // width 100000
    // A PNG chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, stored right behind them at 29. Without the new checksum the file could be
    // refused as corrupt and the size limit would go untested.
    const uLong crc = crc32(0, hugePng.data() + 12, 17);  // a valid header chunk, refused by its size
    for (int i = 0; i < 4; i++) hugePng[29 + i] = (uint8_t)(crc >> (24 - 8 * i));
    // Two outcomes are told apart. Where inspection fails, the old surface must survive; where
    // only decoding fails, it has already been replaced. In the "size over the cap" case each side
    // is 20000, but at four bytes a pixel the whole is 1,600,000,000 bytes.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool created;  // the surface is created (zero-filled) before the failure shows
    } cases[] = {
        {"empty file", {}, false},
        {"shorter than the headers", std::vector<uint8_t>(good.begin(), good.begin() + 53), false},
        {"last row cut short", truncated, false},
        {"pixel offset past the end", with(10, 0xFFFFFFF0u), false},
        {"width over the cap", with(18, 40000), false},
        {"size over the cap", [&] { auto b = with(18, 20000); b[22] = 0x20; b[23] = 0x4E; return b; }(), false},
        {"negative height (top-down)", with(22, (uint32_t)-2), false},
        {"zero width", with(18, 0), false},
        {"information header too short", with(14, 12), false},
        {"information header past the end", with(14, 0xFFFFFFFFu), false},
        {"huge PNG header", hugePng, false},
        {"4 bits per pixel: no converter", [&] { auto b = good; b[28] = 4; return b; }(), true},
        {"PNG cut in its data", cutPng, true},
    };
    // A history slot holds the surface number plus one, so 6 ties slot 0 to surface 5. Slot and
    // file are both registered so that a successful load would be recorded; otherwise an empty
    // history would prove nothing.
    PicHistory.slots[0] = 5 + 1;
    SUPregisterFile(0, "Graph\\bad");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 7 x 7 surface cannot be confused with the fixtures' sizes, and its colour shows
        // whether a refused load touched it. Creating it also adds a history entry, so the zero
        // count expected below has to come from the failed load.
        fill(5, 7, 7, 0x12345678);
        // The PNG cases are stored under a .bmp name too: the format is found from the bytes, not
        // from the extension.
        put("bad.bmp", c.bytes);
        // Named once, with why, to the debug printer.
        const std::string out = FIXdebugOutput([] { EXPECT_EQ(DXGLloadSurf(5, "bad.bmp", 0), 0); });
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("bad.bmp] "), std::string::npos) << out;
        ASSERT_TRUE(SurfaceTable[5]);
        if (c.created) {
            // The size is taken from the new surface itself, since the two created cases differ in
            // size; what matters is that no half-decoded row is left in it.
            EXPECT_EQ(pixels(5), std::vector<uint32_t>((size_t)SurfaceTable[5]->width * SurfaceTable[5]->height, 0));
            EXPECT_EQ(PicHistory.counts[0], 0);  // a failed load records nothing
        } else {
            EXPECT_EQ(SurfaceTable[5]->width, 7);
            // The last pixel of the old surface is still readable and unchanged, so neither its
            // size nor its contents were replaced.
            EXPECT_EQ(*DXGLpixel(SurfaceTable[5], 6, 6), 0x12345678u);
        }
    }
    // A file that is not there gets a message of its own, without the reason that follows the name
    // for a damaged file.
    const std::string out = FIXdebugOutput([] { EXPECT_EQ(DXGLloadSurf(5, "missing.bmp", 0), 0); });
    EXPECT_EQ(out, "DXGLloadSurf:Surface Load Error:[missing.bmp]\n");
    EXPECT_EQ(DXGLloadSurf(5, nullptr, 0), 0);
}

// The decoder checks the size it is handed, not only what inspection found.
TEST_F(Pictures, FilesLargerThanAnyPictureAreRefusedUnread) {
    // A good 1 x 1 picture followed by 300 MiB of nothing (sparse): more than the pixels
    // of the largest surface (256 MiB) and any header.
    put("huge.bmp", BMPimage(1, 1, 32, {0xFF102030}));
    std::filesystem::resize_file(dir + "/Graph/huge.bmp", 300u << 20);
    // WorkBytes is a running count, so it is cleared just before the load to measure that load
    // alone.
    WorkBytes = 0;
    const std::string out = FIXdebugOutput([] { EXPECT_EQ(DXGLloadSurf(5, "huge.bmp", 0), 0); });
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // named once
    EXPECT_NE(out.find("huge.bmp] is larger"), std::string::npos) << out;
    EXPECT_LT(WorkBytes, 1u << 20);  // the look-ups, not the bytes
    // Surface 5 was never made in this test, so a refusal on file size comes before any surface is
    // created.
    EXPECT_FALSE(DXGLisSurf(5));
    // A file longer than its picture needs is still read.
    put("big.bmp", BMPimage(1, 1, 32, {0xFF102030}));
    std::filesystem::resize_file(dir + "/Graph/big.bmp", 8u << 20);
    ASSERT_EQ(DXGLloadSurf(5, "big.bmp", 0), 1);
    EXPECT_EQ(pixels(5), std::vector<uint32_t>{0xFF102030});
}

// Calls inspection and decoding directly, without a surface. The height is changed after a
// successful inspection, so only the decoder's own check can stop it.
TEST(PictureDecode, EmptySizeDecodesNothing) {
    const std::vector<uint8_t> bmp = BMPimage(3, 2, 24, {1, 2, 3, 4, 5, 6});
    PicInfo info;
    ASSERT_TRUE(PICinspect(bmp.data(), bmp.size(), &info));
    // Room for 3 x 2 pixels of four bytes; the 12 passed below is the length of one such row in
    // bytes.
    uint32_t rows[6] = {};
    for (int32_t h : {0, -2}) {
        PicInfo bad = info;
        bad.height = h;
        EXPECT_EQ(PICdecode(bmp.data(), bmp.size(), bad, (uint8_t*)rows, 12), 0);
    }
    // The untouched info still decodes, so the refusals above came from the height alone. Value 1
    // is the top left pixel, with alpha 0 as the file has 24 bits.
    EXPECT_EQ(PICdecode(bmp.data(), bmp.size(), info, (uint8_t*)rows, 12), 1);
    EXPECT_EQ(rows[0], 1u);
}

// Follows one slot through a chain of calls, each step relying on the history left by the one
// before, so the steps cannot be reordered.
TEST_F(Pictures, HistoryOfARegisteredSurface) {
    put("bg.bmp", BMPimage(3, 2, 24, std::vector<uint32_t>(6, 0x00FF00)));
    put("zz.bmp", BMPimage(3, 2, 24, std::vector<uint32_t>(6, 0x00FF00)));
    put("add.bmp", BMPimage(1, 1, 32, {0xFF0000FF}));
    PicHistory.slots[3] = 5 + 1;
    SUPregisterFile(1, "graph\\BG");  // compared without case and without the extension
    SUPregisterFile(2, "Graph\\add");
    ASSERT_EQ(DXGLloadSurf(5, "bg.bmp", 0), 1);
    EXPECT_EQ(PicHistory.counts[3], 1);
    // File ids are kept as the registered number plus one, leaving 0 for "no registered file": bg
    // is number 1 and gives 2, add is number 2 and gives 3 further down.
    EXPECT_EQ(PicHistory.fileIds[3][0], 2u);
    const PicHistoryEntry e = PicHistory.entries[3][0];
    // For a plain load the two words are simply the width and height. An add packs position and
    // size instead, the position in the low 16 bits and the size in the high 16.
    EXPECT_EQ(e.w0, 3u);
    EXPECT_EQ(e.w1, 2u);
    EXPECT_EQ(e.flags, kSurfDib);
    EXPECT_EQ(e.key, 0xFFFFFFu);
    // Adds append; a fifth entry is performed but not recorded.
    const int32_t at[4][2] = {{-1, -1}, {0, 0}, {0, 0}, {0, 1}};
    // With the load already recorded, the first three adds fill the four entries and the last one
    // finds them full. The first lies wholly outside at (-1, -1), yet it succeeds and is recorded.
    for (auto& p : at) ASSERT_EQ(DXGLloadSurfAdd(5, p[0], p[1], "add.bmp", 0, 0), 1);
    EXPECT_EQ(PicHistory.counts[3], 4);
    EXPECT_EQ(PicHistory.entries[3][1].w0, 0xFFFFu | (1u << 16));  // x -1 and the width
    EXPECT_EQ(PicHistory.entries[3][1].w1, 0xFFFFu | (1u << 16));
    EXPECT_EQ(PicHistory.fileIds[3][3], 3u);
    EXPECT_EQ(*DXGLpixel(SurfaceTable[5], 0, 0), 0xFF0000FFu);
    EXPECT_EQ(*DXGLpixel(SurfaceTable[5], 0, 1), 0xFF0000FFu);  // the fifth add drew
    // An unregistered picture leaves a blank entry and no count.
    ASSERT_EQ(DXGLloadSurf(5, "zz.bmp", 0), 1);
    // The plain load starts the history over: the four entries counted before are gone, even
    // though this picture leaves no entry of its own.
    EXPECT_EQ(PicHistory.counts[3], 0);
    EXPECT_EQ(PicHistory.fileIds[3][0], 0u);
    EXPECT_EQ(PicHistory.entries[3][0].key, 0xFFFFFFu);
    EXPECT_EQ(PicHistory.entries[3][0].w0, 0u);
    // With an empty history an add is a plain load: the surface takes the picture's size.
    ASSERT_EQ(DXGLloadSurfAdd(5, 1, 1, "add.bmp", 0, 0), 1);
    EXPECT_EQ(SurfaceTable[5]->width, 1);
    EXPECT_EQ(PicHistory.counts[3], 1);
    EXPECT_EQ(PicHistory.entries[3][0].w0, 1u);
    // While a display-mode switch runs the history stays untouched.
    WINswitchingMode = 1;
    ASSERT_EQ(DXGLloadSurf(5, "bg.bmp", 0), 1);
    DXGLfreeSurf(5);
    WINswitchingMode = 0;
    EXPECT_EQ(PicHistory.counts[3], 1);
    EXPECT_EQ(PicHistory.entries[3][0].w0, 1u);
    // Creation appends its entry; freeing empties the slot but keeps it assigned.
    ASSERT_TRUE(DXGLcreateSurf(5, 4, 4, 0));
    // The history had one entry, so creation adds to it rather than starting over. The new entry
    // holds the width 4 and file id 0, as no file is involved.
    EXPECT_EQ(PicHistory.counts[3], 2);
    EXPECT_EQ(PicHistory.entries[3][1].w0, 4u);
    EXPECT_EQ(PicHistory.fileIds[3][1], 0u);
    DXGLfreeSurf(5);
    EXPECT_EQ(PicHistory.counts[3], 0);
    EXPECT_EQ(PicHistory.slots[3], 6u);
}

// The blend depends on the target's alpha as well as the picture's. Half blue over opaque 0x204060
// gives red 32 * 127 / 255 = 15, green 64 * 127 / 255 = 31 and blue (96 * 127 + 255 * 128) / 255 =
// 175, rounded down, with the target's alpha kept: 0xFF0F1FAF. Over a clear target there is
// nothing to mix with, so the pixel is copied with its own alpha, 0x800000FF.
TEST_F(Pictures, AddCompositesByAlpha) {
    // Picture pixels: opaque red, clear green, half blue; placed at (-1, 0) and (1, 0).
    put("pic.bmp", BMPimage(3, 1, 32, {0xFFFF0000, 0x0000FF00, 0x800000FF}));
    struct Case {
        const char* what;
        int32_t x;
        uint32_t target;
        std::vector<uint32_t> expect;
    } cases[] = {
        {"over an opaque target", 1, 0xFF204060,
         // opaque: replaced; clear: unchanged; half: (t * 127 + p * 128) / 255.
         {0xFF204060, 0xFFFF0000, 0xFF204060, 0xFF000000 | (0x20 * 127 / 255) << 16 | (0x40 * 127 / 255) << 8 |
                                                  ((0x60 * 127 + 0xFF * 128) / 255)}},
        {"over a clear target: colours and alpha copied", 1, 0x00204060,
         {0x00204060, 0xFFFF0000, 0x00204060, 0x800000FF}},
        {"at a negative x: the part inside", -1, 0xFF204060,
         {0xFF204060, 0xFF000000 | (0x20 * 127 / 255) << 16 | (0x40 * 127 / 255) << 8 | ((0x60 * 127 + 0xFF * 128) / 255),
          0xFF204060, 0xFF204060}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Surface 6 is remade for each case, since the add draws over what is there. It is four
        // wide, so the three-pixel picture at x 1 just fits and leaves column 0 as a check.
        fill(6, 4, 1, c.target);
        ASSERT_EQ(DXGLloadSurfAdd(6, c.x, 0, "pic.bmp", 0, 0), 1);
        EXPECT_EQ(pixels(6), c.expect);
    }
    EXPECT_EQ(DXGLloadSurfAdd(6, 0, 0, "missing.bmp", 0, 0), 0);
}

// The alpha picture is smaller than the colour picture: only where both lie is written.
TEST_F(Pictures, AddWithAlphaPictureStaysInsideBothPictures) {
    put("col.bmp", BMPimage(4, 4, 32, std::vector<uint32_t>(16, 0xFFFFFFFF)));
    put("a.bmp", BMPimage(2, 2, 24, std::vector<uint32_t>(4, 0x0000FF)));  // grey 255 in blue
    fill(7, 4, 4, 0xFF000000);
    fill(8, 3, 3, 0x11000000);
    ASSERT_EQ(DXGLloadSurfAddA(7, 8, 1, 1, "col.bmp", "a.bmp", 0), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            // The 2 x 2 alpha picture placed at (1, 1) covers columns and rows 1 and 2. The colour
            // picture would reach on to column 3, but has no opacity there.
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(*DXGLpixel(SurfaceTable[7], x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            // Surface 8 is only 3 x 3, so the last row and column of surface 7 have no partner to
            // read. In it the grey is written to the three colour bytes and the top byte 0x11 is
            // kept.
            if (x < 3 && y < 3) {
                EXPECT_EQ(*DXGLpixel(SurfaceTable[8], x, y), inside ? 0x11FFFFFFu : 0x11000000u) << x << "," << y;
            }
        }
    EXPECT_EQ(DXGLloadSurfAddA(7, 9, 0, 0, "col.bmp", "a.bmp", 0), 0);  // no alpha surface
}

// Converters into 16- and 24-bit rows, walking a two-row source from its last row.
TEST(RowConverters, EveryPairOfDepths) {
    // Two entries stored as blue, green, red and a fourth byte that the results must not contain.
    // Entry 0 at 16 bits is 31 << 10 | 4 << 5 | 2 = 0x7C82, stored low byte first as 82 7C.
    const uint8_t palette[8] = {0x10, 0x20, 0xF8, 0x99, 0xFF, 0x08, 0x00, 0x01};
    struct Case {
        int fileBits, surfaceBits;
        std::vector<uint8_t> row0, row1;  // file rows, top then bottom
        std::vector<uint8_t> expect;      // the bottom row first, then the top
    } cases[] = {
        {8, 16, {0}, {1}, {0x3F, 0x00, 0x82, 0x7C}},  // (R >> 3) << 10 | (G >> 3) << 5 | B >> 3
        {8, 24, {1}, {0}, {0x10, 0x20, 0xF8, 0xFF, 0x08, 0x00}},
        {16, 16, {0x34, 0x12}, {0x78, 0x56}, {0x78, 0x56, 0x34, 0x12}},
        {16, 24, {0x00, 0x7C}, {0x21, 0x04}, {0x0F, 0x0F, 0x0F, 0x00, 0x00, 0xFF}},
        {24, 16, {0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0x00, 0x7C, 0x1F, 0x00}},
        {24, 24, {1, 2, 3}, {4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        {32, 16, {0x08, 0x10, 0x20, 0xAA}, {0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0x7F, 0x41, 0x10}},
        {32, 24, {1, 2, 3, 4}, {5, 6, 7, 8}, {5, 6, 7, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileBits * 100 + c.surfaceBits);
        // A converter is picked by file depth and surface depth; a null result means the pair is
        // not supported and must not be called.
        const DXGLrowConverter cnv = DXGLfindConverter(c.fileBits, c.surfaceBits);
        ASSERT_TRUE(cnv);
        std::vector<uint8_t> file = c.row0;
        file.insert(file.end(), c.row1.begin(), c.row1.end());
        std::vector<uint8_t> out(c.expect.size());
        const int32_t stride = (int32_t)c.row0.size(), dstStride = (int32_t)out.size() / 2;
        // The source pointer starts at the second row and the stride is negative, so the converter
        // steps backwards through the file while it writes forwards. This is how a bottom-up BMP
        // is turned over without a second pass.
        cnv(file.data() + stride, 1, 2, out.data(), -stride, dstStride, palette);
        EXPECT_EQ(out, c.expect);
    }
    // A 4-bit file has no converter, which is what makes the loader's 4-bit case above fail after
    // its surface exists. Surfaces of 8 bits are not a target either.
    EXPECT_FALSE(DXGLfindConverter(4, 32));
    EXPECT_FALSE(DXGLfindConverter(32, 8));
}

// A stored name loses everything up to the last backslash or colon, here "Graph\sub:", but is not
// shortened: all 204 characters must come back. The second index keeps separate names for one
// surface.
TEST_F(Pictures, NamesKeepWholeNames) {
    const std::string longName(200, 'n');
    PICnameSet(5, 0, ("Graph\\sub:" + longName + ".png").c_str());
    PICnameSet(5, 1, "a.png");
    EXPECT_EQ(std::string(PICnameGet(5, 0)), longName + ".png");
    EXPECT_EQ(std::string(PICnameGet(5, 1)), "a.png");
    // Storing under surface 1000 has no effect, and reading it back gives an empty string rather
    // than null, which std::string could not be built from.
    PICnameSet(1000, 0, "x");
    PICnameSet(5, 8, "x");
    EXPECT_EQ(std::string(PICnameGet(1000, 0)), "");
    PICnameClear(5);
    EXPECT_EQ(std::string(PICnameGet(5, 0)), "");
}

}  // namespace

namespace {

// KESTREL_WRITE_SEEDS=<fuzz/corpus> writes the PNG target's seeds: small pictures of
// every colour type the loader expands, and a BMP, which the loader tries when the
// bytes are no PNG.
TEST(PictureSeeds, WriteFuzzSeedsWhenAsked) {
    // Unset and empty are treated alike, and the test then reports itself as skipped, so an
    // ordinary run writes no files.
    const char* dir = std::getenv("KESTREL_WRITE_SEEDS");
    if (!dir || !*dir) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    const std::string d = std::string(dir) + "/png";
    // Makes n samples that stay within 0 to top, so they are valid for the depth or as palette
    // indexes: ramp(6, 3) gives 0, 3, 2, 1, 0, 3. Callers must pass width * height * channels as
    // n, such as 9 * 9 * 4 = 324 for the interlaced RGBA seed.
    auto ramp = [](int n, int top) {
        std::vector<uint16_t> v;
        for (int i = 0; i < n; i++) v.push_back((uint16_t)(i * 7 % (top + 1)));
        return v;
    };
    FIXwrite(d, "grey1", PNGimage(pngOf(9, 3, PNG_COLOR_TYPE_GRAY, 1, ramp(27, 1))));
    FIXwrite(d, "grey2_ramp", PNGimage(pngOf(3, 2, PNG_COLOR_TYPE_GRAY, 2, ramp(6, 3))));
    FIXwrite(d, "grey8_ramp", PNGimage(pngOf(3, 2, PNG_COLOR_TYPE_GRAY, 8, ramp(6, 255))));
    FIXwrite(d, "grey16", PNGimage(pngOf(2, 2, PNG_COLOR_TYPE_GRAY, 16, ramp(4, 65535))));
    FIXwrite(d, "greyalpha_ramp", PNGimage(pngOf(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, ramp(8, 255))));
    // The top is 2 rather than the 15 that 4 bits allow, because the palette has three entries and
    // a larger index would point past it.
    FIXwrite(d, "palette4", PNGimage(pngOf(5, 2, PNG_COLOR_TYPE_PALETTE, 4, ramp(10, 2), {255, 0, 0, 0, 255, 0, 0, 0, 255})));
    FIXwrite(d, "palette_trns_ramp",
             PNGimage(pngOf(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}, {255, 0, 0, 0, 0, 255}, {128})));
    FIXwrite(d, "rgb8", PNGimage(pngOf(2, 2, PNG_COLOR_TYPE_RGB, 8, ramp(12, 255))));
    FIXwrite(d, "rgb16_ramp", PNGimage(pngOf(2, 1, PNG_COLOR_TYPE_RGB, 16, ramp(6, 65535))));
    FIXwrite(d, "rgba_interlaced_ramp", PNGimage(pngOf(9, 9, PNG_COLOR_TYPE_RGBA, 8, ramp(324, 255), {}, {}, true)));
    FIXwrite(d, "rgba16", PNGimage(pngOf(2, 2, PNG_COLOR_TYPE_RGBA, 16, ramp(16, 65535))));
    FIXwrite(d, "bmp24", BMPimage(3, 2, 24, {1, 2, 3, 4, 5, 6}));
}

}  // namespace
