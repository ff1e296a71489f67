/*
 * Turns a picture file in memory into top-down 32-bit rows in two steps. PICinspect tries PNG
 * first and then BMP headers, and fills a PicInfo from which the caller sizes its rows; PICdecode
 * takes that record back and either hands the file to libpng or picks a row converter from a
 * table. Both steps check sizes and offsets against the file, so decoding does not depend on the
 * record being unchanged. The converters share one loop and differ in how a source pixel is read
 * and how many bytes are stored.
 */
#include "graphics/picdecode.h"
#include <png.h>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "base/checked.h"
#include "base/work.h"

// Limits the decoded size at 4 bytes a pixel: 8192 x 8192 just fits, while 32767 x 32767 passes
// the side limit and fails here.
constexpr int64_t kPicMaxBytes = 256ll << 20;

// The sides are tested before the product, so w * h * 4 cannot overflow 64 bits.
static bool sizeAllowed(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kPicMaxSide && h <= kPicMaxSide && w * h * 4 <= kPicMaxBytes;
}

// ------------------------------------------------------------------ PNG
// libpng reports errors by longjmp: the functions below keep no C++ object alive
// across setjmp, and every read stays inside the file image.
namespace {
// A read cursor over the file image, which it does not own. pos never passes size, so size - pos
// cannot wrap.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void pngMemRead(png_structp png, png_bytep out, size_t n) {
    PngSource* src = (PngSource*)png_get_io_ptr(png);
    // n is compared with what remains, because pos + n could overflow. png_error does not return,
    // so the copy is never reached on a short file.
    if (!src || n > src->size - src->pos) png_error(png, "read past the end of the image");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}
// libpng requires that an error handler not return; this one drops the message and jumps to the
// setjmp of the calling function.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// libpng keeps the src pointer, so the source must outlive the returned struct. On null nothing is
// left for the caller to destroy.
png_structp pngOpen(PngSource* src, png_infop* info) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return nullptr;
    *info = png_create_info_struct(png);
    if (!*info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, src, pngMemRead);
    // Larger sides make png_read_info fail through the error jump, before any row is read.
    png_set_user_limits(png, kPicMaxSide, kPicMaxSide);
    return png;
}
}  // namespace

int PNGgetInfo(const uint8_t* buffer, size_t size, int* bitsPerPixel, int* width, int* height) {
    if (!buffer || size < 8 || png_sig_cmp(buffer, 0, 8) != 0) return 0;
    PngSource src{buffer, size, 0};
    png_infop info = nullptr;
    png_structp png = pngOpen(&src, &info);
    if (!png) return 0;
    png_uint_32 w = 0, h = 0;
    // Returns 0 when first passed and 1 after a libpng error, which then has to release the
    // structs here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!sizeAllowed(w, h)) return 0;
    // The depth of the decoded rows, not of the file: PNGdecode expands every PNG to 4 bytes a
    // pixel.
    if (bitsPerPixel) *bitsPerPixel = 32;
    if (width) *width = (int)w;
    if (height) *height = (int)h;
    return 1;
}

int PNGdecode(uint8_t* rows, int bytesPerPixel, int32_t pitch, const uint8_t* buffer, size_t size) {
    if (!rows || !buffer || bytesPerPixel != 4 || pitch <= 0 || size < 8 || png_sig_cmp(buffer, 0, 8) != 0)
        return 0;
    PngSource src{buffer, size, 0};
    png_infop info = nullptr;
    png_structp png = pngOpen(&src, &info);
    if (!png) return 0;
    // The pointer itself is volatile because it is assigned after setjmp and read in the error
    // branch; otherwise its value there would be indeterminate. While it is still null, free does
    // nothing.
    png_bytep* volatile table = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(table);
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // The caller's rows were sized for this picture's width and height.
    if (!sizeAllowed(w, h) || (int64_t)w * 4 > pitch) png_error(png, "size");
    table = (png_bytep*)std::malloc(sizeof(png_bytep) * h);
    if (!table) png_error(png, "memory");
    // Rows are spaced by pitch, so any padding beyond width * 4 stays untouched.
    for (png_uint_32 i = 0; i < h; i++) table[i] = rows + (size_t)i * (size_t)pitch;

    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // From here the transforms bring every colour type to 8-bit B, G, R, A: palettes and grey
    // become RGB, and tRNS transparency becomes an alpha byte.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (depth == 16) png_set_strip_16(png);
    // No row transform for 2-bit samples: libpng has expanded them to 8 bits already
    // (the original registered one, which corrupted such pictures).
    png_set_bgr(png);
    // Only a picture with no transparency of its own gets the filler, which makes it opaque and
    // supplies the fourth byte.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must precede png_read_update_info, as the other transforms must; after that call the row
    // size reflects them all.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // png_read_image writes this many bytes into each row, so any other size would misplace pixels
    // or overrun the row.
    if (png_get_rowbytes(png, info) != (size_t)w * 4) png_error(png, "format");
    png_read_image(png, table);
    // A file cut off after its pixel data fails here, when rows has already been filled.
    png_read_end(png, nullptr);
    std::free(table);
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

// ------------------------------------------------------------------ row converters
namespace {
// Keeps the top five bits of each channel: r 255, g 128, b 8 become 31, 16, 1 and pack to 0x7E01.
inline uint16_t pack555(uint32_t r, uint32_t g, uint32_t b) { return (uint16_t)(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); }
// Setting the low three bits takes 31 to 255 and 1 to 15, while 0 stays black. Packing the result
// again gives back the same five bits.
inline uint8_t widen5(uint32_t c) { return c ? (uint8_t)((c << 3) | 7) : 0; }

// One converter body: Read gives B, G, R, A of source pixel x of a row; Write stores it.
template <int SrcBytes, int DstBytes, typename Read>
void convert(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t srcStride, int32_t dstStride,
             Read read) {
    for (int32_t y = 0; y < height; y++) {
        // With a negative stride src is the last row in memory and each step moves back towards
        // the first.
        const uint8_t* s = src + (int64_t)y * srcStride;
        uint8_t* d = dst + (int64_t)y * dstStride;
        for (int32_t x = 0; x < width; x++) {
            uint8_t bgra[4];
            read(s + (size_t)x * SrcBytes, bgra);
            uint8_t* o = d + (size_t)x * DstBytes;
            // A 3-byte destination drops the fourth byte; a 4-byte one keeps whatever read put
            // there.
            if constexpr (DstBytes == 2) WRu16(o, pack555(bgra[2], bgra[1], bgra[0]));
            else std::memcpy(o, bgra, DstBytes);
        }
    }
}
// Entries are 4 bytes and the index reaches 255, so palette must hold 1024 bytes and outlive the
// returned reader.
auto readPal(const uint8_t* palette) {
    return [palette](const uint8_t* p, uint8_t* o) { std::memcpy(o, palette + 4u * p[0], 4); };
}
// Bit 15 is ignored and the fourth byte is 0, unlike the 255 given to opaque PNG pixels.
inline void read16(const uint8_t* p, uint8_t* o) {
    const uint16_t v = RDu16(p);
    o[0] = widen5(v & 31);
    o[1] = widen5((v >> 5) & 31);
    o[2] = widen5((v >> 10) & 31);
    o[3] = 0;
}
inline void read24(const uint8_t* p, uint8_t* o) {
    o[0] = p[0];
    o[1] = p[1];
    o[2] = p[2];
    o[3] = 0;
}
inline void read32(const uint8_t* p, uint8_t* o) { std::memcpy(o, p, 4); }
}  // namespace

// Equal formats need no unpacking, but rows are still copied singly because the strides may differ
// in size or sign.
template <int Bytes>
static void copyRows(const uint8_t* s, int32_t w, int32_t h, uint8_t* d, int32_t ss, int32_t ds) {
    for (int32_t y = 0; y < h; y++) std::memcpy(d + (int64_t)y * ds, s + (int64_t)y * ss, (size_t)w * Bytes);
}

#define CONVERTER(name, body)                                                                                  \
    void name(const uint8_t* s, int32_t w, int32_t h, uint8_t* d, int32_t ss, int32_t ds, const uint8_t* pal) { \
        (void)pal;                                                                                             \
        body;                                                                                                  \
    }
// The extra parentheses keep the comma in convert<1, 2> from splitting the macro argument.
CONVERTER(DXGLcnvPal8To16, (convert<1, 2>(s, w, h, d, ss, ds, readPal(pal))))
CONVERTER(DXGLcnvPal8To24, (convert<1, 3>(s, w, h, d, ss, ds, readPal(pal))))
CONVERTER(DXGLcnvPal8To32, (convert<1, 4>(s, w, h, d, ss, ds, readPal(pal))))
CONVERTER(DXGLcnv16To16, copyRows<2>(s, w, h, d, ss, ds))
CONVERTER(DXGLcnv16To24, (convert<2, 3>(s, w, h, d, ss, ds, read16)))
CONVERTER(DXGLcnv16To32, (convert<2, 4>(s, w, h, d, ss, ds, read16)))
CONVERTER(DXGLcnv24To16, (convert<3, 2>(s, w, h, d, ss, ds, read24)))
CONVERTER(DXGLcnv24To24, copyRows<3>(s, w, h, d, ss, ds))
CONVERTER(DXGLcnv24To32, (convert<3, 4>(s, w, h, d, ss, ds, read24)))
CONVERTER(DXGLcnv32To16, (convert<4, 2>(s, w, h, d, ss, ds, read32)))
CONVERTER(DXGLcnv32To24, (convert<4, 3>(s, w, h, d, ss, ds, read32)))
CONVERTER(DXGLcnv32To32, copyRows<4>(s, w, h, d, ss, ds))
#undef CONVERTER

DXGLrowConverter DXGLfindConverter(int32_t fileBits, int32_t surfaceBits) {
    static const DXGLrowConverter table[4][3] = {
        {DXGLcnvPal8To16, DXGLcnvPal8To24, DXGLcnvPal8To32},
        {DXGLcnv16To16, DXGLcnv16To24, DXGLcnv16To32},
        {DXGLcnv24To16, DXGLcnv24To24, DXGLcnv24To32},
        {DXGLcnv32To16, DXGLcnv32To24, DXGLcnv32To32},
    };
    // Maps depths to table rows and columns; a depth not listed gives -1 and so a null converter.
    const int f = fileBits == 8 ? 0 : fileBits == 16 ? 1 : fileBits == 24 ? 2 : fileBits == 32 ? 3 : -1;
    const int s = surfaceBits == 16 ? 0 : surfaceBits == 24 ? 1 : surfaceBits == 32 ? 2 : -1;
    return f < 0 || s < 0 ? nullptr : table[f][s];
}

// ------------------------------------------------------------------ BMP
// No magic and no compression are read, as the game's loader did. What protects memory
// is checked: the headers inside the file, the size under the cap, and (before the
// rows are converted) every row inside the file.
static int64_t bmpRowBytes(int32_t bits, int64_t w) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16. Unknown depths give -1.
    switch (bits) {
        case 8: return (w + 3) & ~3ll;
        case 16: return (2 * w + 3) & ~3ll;
        case 24: return (3 * w + 3) & ~3ll;
        case 32: return 4 * w;
        default: return -1;
    }
}

// Only a return of 1 makes info usable; a BMP refused for its row extent leaves the fields filled
// in.
int PICinspect(const uint8_t* image, size_t size, PicInfo* info) {
    if (!image || !info) return 0;
    *info = PicInfo{};
    int bpp = 0, w = 0, h = 0;
    if (PNGgetInfo(image, size, &bpp, &w, &h)) {
        *info = PicInfo{1, w, h, 32, 0, 0};
        return 1;
    }
    // 54 is the 14-byte file header plus the smallest information header, which covers every fixed
    // offset read below.
    if (size < 54) return 0;
    const uint32_t infoSize = RDu32(image + 14);
    // Information headers of 40 bytes or more (108 and 124 are common); the palette
    // follows the information header.
    if (infoSize < 40 || infoSize > size - 14) return 0;
    const int32_t width = RDi32(image + 18), height = RDi32(image + 22);
    // Top-down pictures (negative height) are refused, a deliberate difference from the
    // original, which read them from outside the file.
    if (!sizeAllowed(width, height)) return 0;
    *info = PicInfo{0, width, height, RDu16(image + 28), RDu32(image + 10), 14 + infoSize};
    // Rows outside the file refuse the picture before any surface is touched. A depth
    // without a converter passes here and fails when the rows would be converted.
    const int64_t rowBytes = bmpRowBytes(info->bitsPerPixel, width);
    // Summed in 64 bits so that large header values cannot wrap: two 16-byte rows at offset 54
    // need a file of 86 bytes.
    if (rowBytes >= 0 && (uint64_t)info->pixelOffset + (uint64_t)rowBytes * (uint64_t)height > size) return 0;
    return 1;
}

int PICdecode(const uint8_t* image, size_t size, const PicInfo& info, uint8_t* rows, int32_t pitch) {
    if (!image || !rows) return 0;
    // Charged by output bytes before decoding, so a picture that then fails is charged too.
    WORKcharge((uint64_t)(info.height > 0 ? info.height : 0) * (uint64_t)(pitch > 0 ? pitch : 0));
    if (info.isPng) return PNGdecode(rows, 4, pitch, image, size);
    const DXGLrowConverter cnv = DXGLfindConverter(info.bitsPerPixel, 32);
    const int64_t rowBytes = bmpRowBytes(info.bitsPerPixel, info.width);
    if (!cnv || rowBytes < 0 || !sizeAllowed(info.width, info.height) || (int64_t)info.width * 4 > pitch) return 0;
    if ((uint64_t)info.pixelOffset + (uint64_t)rowBytes * (uint64_t)info.height > size) return 0;
    // A palette shorter than 256 entries (or cut by the end of the file) reads zeros.
    uint8_t palette[1024] = {};
    // Copies at most 1024 bytes and never past the end of the file.
    if (info.paletteOffset < size) {
        const size_t n = size - info.paletteOffset < sizeof palette ? size - info.paletteOffset : sizeof palette;
        std::memcpy(palette, image + info.paletteOffset, n);
    }
    // BMP rows are stored bottom-up, so the top row is the last: with 3 rows of 16 bytes the walk
    // starts 32 bytes in and steps back by 16.
    const uint8_t* last = image + info.pixelOffset + (size_t)rowBytes * (size_t)(info.height - 1);
    cnv(last, info.width, info.height, rows, (int32_t)-rowBytes, pitch, palette);
    return 1;
}
