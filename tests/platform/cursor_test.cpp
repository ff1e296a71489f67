/*
 * Checks how CURparse turns the bytes of still and animated cursors and of icons into frames of
 * RGBA pixels with hotspots and a list of timed steps. The input is built in memory: FIXdib or
 * FIXpng makes an image, FIXdirectory wraps images into a file, and FIXani wraps such files into
 * an animation. The small pixel functions both draw the input and give the expected colours.
 * Damaged input has to be refused with an empty result. Two further tests play a parsed cursor
 * through the headless platform and write sample files on request.
 */
#include "platform/cursor.h"
#include "platform/headless/headless.h"
#include "cursorfix.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

namespace {

// Repacks the bytes R, G, B, A into 0xAARRGGBB, the layout of the pixel functions, so both compare
// directly. There is no range check: x and y must lie inside the image.
uint32_t rgbAt(const CursorImage& img, int x, int y) {
    const uint8_t* p = &img.rgba[((size_t)y * img.width + x) * 4];
    return (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

// Palette images: index 1 where x > y, else 0; the mask covers the left column.
uint32_t diag(int x, int y) { return x > y ? 1 : 0; }
bool leftColumn(int x, int) { return x == 0; }
bool none(int, int) { return false; }
// With x and y up to 31 the products reach 248 and stay within their bytes. Pixel (5, 1) is
// 0x280840.
uint32_t rgb24(int x, int y) { return (uint32_t)(x * 8) << 16 | (uint32_t)(y * 8) << 8 | 0x40; }
uint32_t argb32(int x, int y) { return (x < 4 ? 0x80u : 0xFFu) << 24 | (uint32_t)(y * 8) << 8; }
// The top byte is 0 in all pixels, which marks the alpha as unused, so transparency has to come
// from the mask.
uint32_t noAlpha(int x, int) { return 0x00102030u + (uint32_t)x; }
uint32_t pngPixel(int x, int y) { return (x + y) % 2 ? 0xFF00FF00u : 0x40FF0000u; }

TEST(CursorFile, DibWithAndMaskAtEveryDepth) {
    const std::vector<uint32_t> pal2 = {0x000000, 0xFFFFFF};
    std::vector<uint32_t> pal16(16, 0), pal256(256, 0);
    pal16[1] = pal256[1] = 0xFF8000;
    struct Case {
        int bits;
        uint32_t (*colour)(int, int);
        std::vector<uint32_t> palette;
        uint32_t expectAt51;  // pixel (5, 1): index 1 for palette images
    } cases[] = {
        {1, diag, pal2, 0xFFFFFFFF},
        {4, diag, pal16, 0xFFFF8000},
        {8, diag, pal256, 0xFFFF8000},
        {24, rgb24, {}, 0xFF000000 | rgb24(5, 1)},
    };
    for (const Case& c : cases) {
        FixImage im = FIXdib(32, 32, c.bits, c.colour, leftColumn, c.palette);
        im.hotX = 3;
        im.hotY = 7;
        CursorFile f;
        ASSERT_EQ(CURparse(FIXdirectory({im}).data(), FIXdirectory({im}).size(), &f), CUR_OK) << c.bits;
        ASSERT_EQ(f.frames.size(), 1u);
        const CursorImage& img = f.frames[0];
        EXPECT_EQ(img.width, 32);
        // The header of a DIB in a cursor file counts colour and mask rows together, so the height
        // has to be halved to get 32.
        EXPECT_EQ(img.height, 32);
        EXPECT_EQ(img.hotX, 3);
        EXPECT_EQ(img.hotY, 7);
        EXPECT_EQ(rgbAt(img, 5, 1), c.expectAt51) << c.bits;
        // Masked with black colour: transparent. The mask's column at x = 0 has colour
        // index 0 (black) in the palette images.
        if (c.bits <= 8) {
            EXPECT_EQ(rgbAt(img, 0, 10) >> 24, 0u) << c.bits;
        }
        EXPECT_EQ(f.steps.size(), 1u);
    }
}

TEST(CursorFile, ThirtyTwoBitsUseAlphaOrTheMaskWhenAlphaIsUnused) {
    CursorFile f;
    Bytes withAlpha = FIXdirectory({FIXdib(16, 16, 32, argb32, leftColumn)});
    ASSERT_EQ(CURparse(withAlpha.data(), withAlpha.size(), &f), CUR_OK);
    // Pixel (0, 2) is 0x80001000 and also masked; it has to keep its alpha of 0x80 and not become
    // transparent.
    EXPECT_EQ(rgbAt(f.frames[0], 0, 2), argb32(0, 2));  // alpha wins over the mask
    EXPECT_EQ(rgbAt(f.frames[0], 9, 2), argb32(9, 2));

    Bytes noMaskAlpha = FIXdirectory({FIXdib(16, 16, 32, noAlpha, leftColumn)});
    ASSERT_EQ(CURparse(noMaskAlpha.data(), noMaskAlpha.size(), &f), CUR_OK);
    EXPECT_EQ(rgbAt(f.frames[0], 0, 0) >> 24, 0u);
    EXPECT_EQ(rgbAt(f.frames[0], 3, 0), 0xFF102033u);

    Bytes maskless = FIXdirectory({FIXdib(16, 16, 32, argb32, none, {}, false)});
    ASSERT_EQ(CURparse(maskless.data(), maskless.size(), &f), CUR_OK);
    EXPECT_EQ(rgbAt(f.frames[0], 9, 2), argb32(9, 2));
}

TEST(CursorFile, PngImageAndTheEntryNearestTheStandardSize) {
    FixImage small = FIXpng(16, 16, pngPixel), png = FIXpng(32, 32, pngPixel), big = FIXpng(48, 48, pngPixel);
    small.hotX = big.hotX = 1;
    png.hotX = 30;
    png.hotY = 2;
    // The 32 pixel image is last, neither first nor largest, so taking it shows a choice by size.
    // Its hotspot differs from the others, which shows that the hotspot comes from the same entry.
    Bytes file = FIXdirectory({small, big, png});
    CursorFile f;
    ASSERT_EQ(CURparse(file.data(), file.size(), &f), CUR_OK);
    const CursorImage& img = f.frames[0];
    EXPECT_EQ(img.width, 32);
    EXPECT_EQ(img.hotX, 30);
    EXPECT_EQ(img.hotY, 2);
    EXPECT_EQ(rgbAt(img, 0, 0), pngPixel(0, 0));
    EXPECT_EQ(rgbAt(img, 1, 0), pngPixel(1, 0));
}

TEST(CursorFile, IconDirectoryTakesTheMiddleAsHotspot) {
    Bytes file = FIXdirectory({FIXdib(32, 32, 8, diag, none, std::vector<uint32_t>(256, 0))}, 1);
    CursorFile f;
    ASSERT_EQ(CURparse(file.data(), file.size(), &f), CUR_OK);
    EXPECT_EQ(f.frames[0].hotX, 16);
    EXPECT_EQ(f.frames[0].hotY, 16);
}

// A complete one-image cursor file, the form in which FIXani takes its frames.
Bytes frame(uint32_t (*c)(int, int)) { return FIXdirectory({FIXdib(32, 32, 24, c, none)}); }
uint32_t red(int, int) { return 0xFF0000; }
uint32_t green(int, int) { return 0x00FF00; }
uint32_t blue(int, int) { return 0x0000FF; }

TEST(CursorFile, AnimatedCursorWithRatesAndSequence) {
    // Rates count sixtieths of a second: 6 is 100 ms, 12 is 200 ms and 60 is 1000 ms. The sequence
    // makes four steps out of three frames by showing frame 0 twice, while the frames themselves
    // stay in file order.
    Bytes ani = FIXani({frame(red), frame(green), frame(blue)}, 10, {6, 0, 12, 60}, {2, 0, 1, 0}, 4);
    CursorFile f;
    ASSERT_EQ(CURparse(ani.data(), ani.size(), &f), CUR_OK);
    ASSERT_EQ(f.frames.size(), 3u);
    EXPECT_EQ(rgbAt(f.frames[2], 0, 0), 0xFF0000FFu);
    ASSERT_EQ(f.steps.size(), 4u);
    const int frames[4] = {2, 0, 1, 0};
    const uint32_t delays[4] = {100, kCursorMinDelayMs, 200, 1000};  // a rate of 0 gets the minimum
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(f.steps[i].frame, frames[i]) << i;
        EXPECT_EQ(f.steps[i].delayMs, delays[i]) << i;
    }
}

TEST(CursorFile, AnimatedCursorWithoutTablesPlaysFramesInOrderAtTheHeaderRate) {
    Bytes ani = FIXani({frame(red), frame(green)}, 0, {}, {}, 0, 1);
    CursorFile f;
    ASSERT_EQ(CURparse(ani.data(), ani.size(), &f), CUR_OK);
    ASSERT_EQ(f.steps.size(), 2u);
    EXPECT_EQ(f.steps[1].frame, 1);
    EXPECT_EQ(f.steps[0].delayMs, kCursorMinDelayMs);
}

TEST(CursorFile, HostileFilesAreRefusedCleanly) {
    Bytes good = frame(red);
    Bytes ani = FIXani({frame(red), frame(green)}, 5, {}, {0, 1});
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    // Writes v with the low byte first at offset at. The file is taken by value, so the good one
    // stays unchanged for the next case; at + 3 must still lie inside it.
    auto patched = [](Bytes b, size_t at, uint32_t v) {
        b[at] = (uint8_t)v, b[at + 1] = (uint8_t)(v >> 8), b[at + 2] = (uint8_t)(v >> 16), b[at + 3] = (uint8_t)(v >> 24);
        return b;
    };
    // The directory header takes 6 bytes, and its entry holds the image size at byte 8 and the
    // offset at byte 12. Offset 0xFFFFFFF0 plus the size would wrap in 32 bits and could look like
    // a small end position.
    cases.push_back({"image offset past the end", patched(good, 6 + 12, 0xFFFFFFF0u)});
    cases.push_back({"image size past the end", patched(good, 6 + 8, 0x7FFFFFFFu)});
    cases.push_back({"entry count past the end", [&] { Bytes b = good; b[4] = 0xFF; b[5] = 0xFF; return b; }()});
    // The single entry is 16 bytes long, so the image header starts at 6 + 16 = 22, with the width
    // at 4, the height at 8, the bit count at 14 and the number of colours at 32.
    cases.push_back({"huge width", patched(good, 22 + 4, 100000)});
    cases.push_back({"negative width", patched(good, 22 + 4, 0xFFFFFFFFu)});
    cases.push_back({"huge height", patched(good, 22 + 8, 0x7FFFFFFEu)});
    cases.push_back({"bit count 7", [&] { Bytes b = good; b[22 + 14] = 7; return b; }()});
    cases.push_back({"palette larger than the depth allows",
                     patched(FIXdirectory({FIXdib(8, 8, 1, diag, none, {0, 0xFFFFFF})}), 22 + 32, 300)});
    cases.push_back({"sequence index past the frames", FIXani({frame(red), frame(green)}, 5, {}, {0, 7})});
    cases.push_back({"steps past the bound", FIXani({frame(red)}, 5, {}, {}, 1u << 20)});
    // The outer header is 12 bytes and a chunk's size follows its 4-byte name, so this is the size
    // of the first chunk.
    cases.push_back({"chunk size past the end", patched(ani, 12 + 4, 0x7FFFFFFFu)});
    cases.push_back({"frames as raw bitmaps", FIXani({frame(red)}, 5, {}, {}, 0, 0)});
    cases.push_back({"no frames", FIXani({}, 5, {}, {})});
    cases.push_back({"not a cursor", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}});
    for (const Case& c : cases) {
        CursorFile f;
        EXPECT_NE(CURparse(c.file.data(), c.file.size(), &f), CUR_OK) << c.what;
        EXPECT_TRUE(f.frames.empty() && f.steps.empty()) << c.what;
    }
    // Every cut of a good file is refused, never read past.
    for (const Bytes* file : {&good, &ani}) {
        for (size_t n = 0; n < file->size(); n++) {
            // The copy holds just n bytes, so reading beyond the cut leaves the vector instead of
            // finding the rest of the good file.
            Bytes cut(file->begin(), file->begin() + (ptrdiff_t)n);
            CursorFile f;
            EXPECT_NE(CURparse(cut.data(), cut.size(), &f), CUR_OK) << n;
        }
    }
}

TEST(CursorFile, BrokenImagesAreTriedOnlyUpToABound) {
    // Cut PNGs of the standard size sort before the good small DIB; each fails to decode.
    const Bytes whole = FIXpng(32, 32, pngPixel).data;
    // 40 bytes keep the 8-byte signature and the 25-byte header chunk of the PNG, so the image
    // still looks like one of 32 by 32 and fails later, in the decoding.
    const FixImage broken{Bytes(whole.begin(), whole.begin() + 40), 32, 32, 0, 0};
    const FixImage good = FIXdib(8, 8, 24, rgb24, none);
    // With 15 broken images the good one is the sixteenth try and is still reached; with 16 it
    // would be the seventeenth, and the file is refused.
    for (size_t brokenCount : {15u, 16u, 4000u}) {
        std::vector<FixImage> images(brokenCount, broken);
        images.push_back(good);
        const Bytes file = FIXdirectory(images);
        CursorFile f;
        const CursorError e = CURparse(file.data(), file.size(), &f);
        if (brokenCount < 16) {
            ASSERT_EQ(e, CUR_OK);
            EXPECT_EQ(f.frames[0].width, 8);
        } else {
            EXPECT_NE(e, CUR_OK) << brokenCount;
        }
    }
}

TEST(CursorFile, ParsedCursorPlaysThroughThePlatform) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    // The sequence starts with frame 2, so the check below tells the first step from the first
    // frame.
    Bytes ani = FIXani({frame(red), frame(green), frame(blue)}, 6, {}, {2, 1, 0});
    CursorFile f;
    ASSERT_EQ(CURparse(ani.data(), ani.size(), &f), CUR_OK);
    int c = CURcreate(f);
    ASSERT_GT(c, 0);
    PLTcursorSet(c);
    EXPECT_EQ(HLpointer().cursor, c);
    EXPECT_EQ(HLpointer().frame, 2);
    PLTshutdown();
}

// KESTREL_WRITE_SEEDS=DIR writes the fuzz seeds of the cursor loader into DIR.
TEST(CursorFile, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("KESTREL_WRITE_SEEDS");
    if (!dir || !*dir) GTEST_SKIP() << "KESTREL_WRITE_SEEDS not set";
    std::filesystem::create_directories(dir);
    std::string d = dir;
    EXPECT_TRUE(FIXwriteFile(d + "/dib8.cur", FIXdirectory({FIXdib(8, 8, 8, diag, leftColumn, {0, 0xFF8000})})));
    EXPECT_TRUE(FIXwriteFile(d + "/dib1.cur", FIXdirectory({FIXdib(8, 8, 1, diag, leftColumn, {0, 0xFFFFFF})})));
    EXPECT_TRUE(FIXwriteFile(d + "/dib4.ico", FIXdirectory({FIXdib(8, 4, 4, diag, none)}, 1)));
    EXPECT_TRUE(FIXwriteFile(d + "/dib32.cur", FIXdirectory({FIXdib(4, 4, 32, argb32, leftColumn)})));
    EXPECT_TRUE(FIXwriteFile(d + "/png.cur", FIXdirectory({FIXpng(4, 4, pngPixel), FIXdib(2, 2, 24, rgb24, none)})));
    Bytes f1 = FIXdirectory({FIXdib(4, 4, 24, red, none)}), f2 = FIXdirectory({FIXdib(4, 4, 24, green, none)});
    // Covers both tables at once: a rate of 0 and a sequence that returns to frame 0. The file
    // after it has neither table.
    EXPECT_TRUE(FIXwriteFile(d + "/anim.ani", FIXani({f1, f2}, 6, {6, 12, 0}, {0, 1, 0}, 3)));
    EXPECT_TRUE(FIXwriteFile(d + "/plain.ani", FIXani({f1}, 0, {}, {}, 0, 1)));
}

}  // namespace
