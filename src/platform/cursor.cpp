/*
 * Decodes icon, cursor and animated cursor files from memory into RGBA frames and timed steps,
 * then hands both to the platform. CURparse picks the format from the first four bytes. parseAni
 * gathers its chunks first and then sends the bytes of each frame to parseDirectory, which ranks
 * the images by their own headers and decodes them, best first, until one works. Offsets and sizes
 * read from the file are compared with the bytes left before they are used. A failed parse leaves
 * the CursorFile empty, and CURcreate answers 0 for an empty one.
 */
#include "platform/cursor.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace {

// Counts decoded RGBA bytes, so 32 MB is 8388608 pixels. parseAni adds a frame after decoding it,
// so memory can pass the limit by one frame.
constexpr size_t kMaxPixelBytes = 32u << 20;  // all frames of one file together
constexpr size_t kMaxDecodeTries = 16;         // images of one directory decoded before giving up

// These readers assemble little-endian values byte by byte, so host byte order and alignment do
// not matter. They check no bounds: the caller must.
uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
bool tag(const uint8_t* p, const char* t) { return std::memcmp(p, t, 4) == 0; }

// The size and colour depth an image claims, read without decoding it.
struct ImageInfo {
    bool png;
    int width, height, bits;
};

// Reads only headers, so a directory can be ranked without decoding its images. A PNG counts as 32
// bits because decodePng produces RGBA from it.
bool peekImage(const uint8_t* d, size_t n, ImageInfo* info) {
    static const uint8_t kPngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 24 && std::memcmp(d, kPngSig, 8) == 0) {
        // PNG stores its sizes big-endian, after 8 bytes of signature and 8 of chunk header. They
        // are capped before the cast to int, where a huge value would turn negative.
        uint32_t w = (uint32_t)d[16] << 24 | (uint32_t)d[17] << 16 | (uint32_t)d[18] << 8 | d[19];
        uint32_t h = (uint32_t)d[20] << 24 | (uint32_t)d[21] << 16 | (uint32_t)d[22] << 8 | d[23];
        *info = ImageInfo{true, (int)std::min<uint32_t>(w, 1u << 20), (int)std::min<uint32_t>(h, 1u << 20), 32};
        return true;
    }
    if (n < 40) return false;
    // The height is halved because it counts the mask too. Clamping to -1 keeps bad sizes
    // recognisable for parseDirectory to skip, and the cap of 1048576 keeps its score within an
    // int.
    int32_t w = (int32_t)rd32(d + 4), h2 = (int32_t)rd32(d + 8);
    *info = ImageInfo{false, std::clamp(w, -1, 1 << 20), std::clamp(h2 / 2, -1, 1 << 20), rd16(d + 14)};
    return true;
}

CursorError decodePng(const uint8_t* d, size_t n, CursorImage* img) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&pi, d, n)) {
        png_image_free(&pi);
        return CUR_BADFORMAT;
    }
    // The header is known here but no pixels are allocated yet, so an oversized image costs no
    // memory.
    if (pi.width == 0 || pi.height == 0 || pi.width > (unsigned)kCursorMaxSide || pi.height > (unsigned)kCursorMaxSide) {
        png_image_free(&pi);
        return CUR_TOOBIG;
    }
    pi.format = PNG_FORMAT_RGBA;
    img->width = (int)pi.width;
    img->height = (int)pi.height;
    // Four bytes a pixel without row padding: 32 x 32 takes 4096 bytes. The row stride 0 passed
    // below asks libpng for the same packed layout.
    img->rgba.assign(PNG_IMAGE_SIZE(pi), 0);
    if (!png_image_finish_read(&pi, nullptr, img->rgba.data(), 0, nullptr)) {
        png_image_free(&pi);
        img->rgba.clear();
        return CUR_BADFORMAT;
    }
    png_image_free(&pi);
    return CUR_OK;
}

// A device-independent bitmap as icons store it: the colour image, then a 1-bit AND
// mask, both bottom-up, rows padded to 4 bytes; the header's height counts both.
CursorError decodeDib(const uint8_t* d, size_t n, CursorImage* img) {
    if (n < 40) return CUR_TRUNCATED;
    uint32_t hdr = rd32(d);
    if (hdr < 40) return CUR_UNSUPPORTED;  // the old 12-byte header
    if (hdr > n) return CUR_TRUNCATED;
    int32_t w = (int32_t)rd32(d + 4), h2 = (int32_t)rd32(d + 8);
    int bits = rd16(d + 14);
    uint32_t compression = rd32(d + 16), used = rd32(d + 32);
    // Also refuses negative heights, which mean top-down rows, and makes sure that h is at least
    // 1.
    if (w <= 0 || h2 < 2) return CUR_BADFORMAT;
    int h = h2 / 2;
    if (w > kCursorMaxSide || h > kCursorMaxSide) return CUR_TOOBIG;
    if (compression != 0) return CUR_UNSUPPORTED;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return CUR_UNSUPPORTED;
    size_t colours = 0;
    if (bits <= 8) {
        // A count of 0 means the full palette: 16 entries at 4 bits. With 8 entries given at 4
        // bits, the indices 8 to 15 are drawn black below.
        colours = used ? used : (1u << bits);
        if (colours > (1u << bits)) return CUR_BADFORMAT;
    }
    size_t pos = hdr;
    const uint8_t* palette = d + pos;
    // pos never passes n, so the subtraction cannot wrap; the tests below rely on the same form.
    if (colours * 4 > n - pos) return CUR_TRUNCATED;
    pos += colours * 4;
    // Rows are rounded up to 32 bits. At 20 pixels and 4 bits, 80 bits make 3 words, 12 bytes; the
    // mask row needs one word, 4 bytes.
    size_t stride = (((size_t)w * bits + 31) / 32) * 4, maskStride = (((size_t)w + 31) / 32) * 4;
    if (stride * h > n - pos) return CUR_TRUNCATED;
    const uint8_t* xorBits = d + pos;
    pos += stride * h;
    // Some 32-bit images leave the mask out; their alpha says everything.
    const uint8_t* andBits = maskStride * h <= n - pos ? d + pos : nullptr;
    if (!andBits && bits != 32) return CUR_TRUNCATED;

    img->width = w;
    img->height = h;
    img->rgba.assign((size_t)w * h * 4, 0);
    bool anyAlpha = false;
    for (int y = 0; y < h; y++) {
        // The output runs top-down, so row 0 is read from the last stored row, h - 1.
        const uint8_t* row = xorBits + (size_t)(h - 1 - y) * stride;
        const uint8_t* mrow = andBits ? andBits + (size_t)(h - 1 - y) * maskStride : nullptr;
        for (int x = 0; x < w; x++) {
            uint8_t b, g, r, a = 255;
            if (bits <= 8) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 takes the upper
                // half of the byte; at 1 bit, x = 10 takes bit 5 of byte 1.
                unsigned idx;
                if (bits == 8) idx = row[x];
                else if (bits == 4) idx = (row[x / 2] >> (x & 1 ? 0 : 4)) & 0xF;
                else idx = (row[x / 8] >> (7 - (x & 7))) & 1;
                if (idx < colours) {
                    // Palette entries are stored blue, green, red and an unused byte.
                    b = palette[idx * 4], g = palette[idx * 4 + 1], r = palette[idx * 4 + 2];
                } else {
                    b = g = r = 0;  // an index past a short palette
                }
            } else if (bits == 24) {
                b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            } else {
                b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
                // Remembers whether the alpha channel carries anything; if it stays all zero, the
                // pass after the loop rebuilds it.
                anyAlpha |= a != 0;
            }
            bool masked = mrow && ((mrow[x / 8] >> (7 - (x & 7))) & 1);
            uint8_t* o = &img->rgba[((size_t)y * w + x) * 4];
            // A 32-bit image keeps its own alpha here and its mask is not applied.
            if (bits != 32) {
                if (masked) {
                    // Transparent where the colour is black; where it is not, Windows
                    // inverts the screen, which a colour cursor cannot: shown black.
                    bool invert = (b | g | r) != 0;
                    a = invert ? 255 : 0;
                    b = g = r = 0;
                }
            }
            o[0] = r, o[1] = g, o[2] = b, o[3] = a;
        }
    }
    if (bits == 32 && !anyAlpha) {
        // An old 32-bit image with its alpha bytes unused: the mask decides.
        for (int y = 0; y < h; y++) {
            const uint8_t* mrow = andBits ? andBits + (size_t)(h - 1 - y) * maskStride : nullptr;
            for (int x = 0; x < w; x++) {
                bool masked = mrow && ((mrow[x / 8] >> (7 - (x & 7))) & 1);
                // Without a mask as well, the whole image becomes opaque instead of invisible.
                img->rgba[((size_t)y * w + x) * 4 + 3] = masked ? 0 : 255;
            }
        }
    }
    return CUR_OK;
}

// An icon or cursor directory: the image nearest the standard 32x32 size, deepest
// colour first among equals.
CursorError parseDirectory(const uint8_t* d, size_t n, CursorImage* img) {
    if (n < 6) return CUR_TRUNCATED;
    uint16_t reserved = rd16(d), type = rd16(d + 2), count = rd16(d + 4);
    // Type 1 is an icon, type 2 a cursor; both use the same directory layout.
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) return CUR_BADFORMAT;
    if (6 + (size_t)count * 16 > n) return CUR_TRUNCATED;
    struct Candidate {
        size_t offset, size;
        int hotX, hotY, score;
        bool png;
    };
    std::vector<Candidate> cands;
    for (int i = 0; i < count; i++) {
        const uint8_t* e = d + 6 + (size_t)i * 16;
        size_t size = rd32(e + 8), offset = rd32(e + 12);
        // A bad entry is skipped, not fatal, so one broken image does not cost the others.
        // Comparing with n - offset avoids a sum that could wrap.
        if (offset > n || size > n - offset || size < 8) continue;
        ImageInfo info;
        if (!peekImage(d + offset, size, &info) || info.width <= 0 || info.height <= 0) continue;
        int side = std::max(info.width, info.height);
        // Lower is better. 32 x 32 scores -32 at 32 bits and -8 at 8 bits, while 33 x 33 at 32
        // bits scores 32: one pixel of size outweighs any depth.
        int score = std::abs(side - 32) * 64 - std::min(info.bits, 32);
        // Only a cursor entry holds a hot spot at bytes 4 and 6; for an icon the centre is used.
        int hx = type == 2 ? rd16(e + 4) : info.width / 2, hy = type == 2 ? rd16(e + 6) : info.height / 2;
        cands.push_back(Candidate{offset, size, hx, hy, score, info.png});
    }
    if (cands.empty()) return CUR_TRUNCATED;
    // The sort is stable, so images with equal scores keep their order in the file.
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    CursorError err = CUR_BADFORMAT;
    // Bound added: a directory of thousands of broken images is not decoded one by one.
    for (size_t i = 0; i < cands.size() && i < kMaxDecodeTries; i++) {
        const Candidate& c = cands[i];
        err = c.png ? decodePng(d + c.offset, c.size, img) : decodeDib(d + c.offset, c.size, img);
        if (err == CUR_OK) {
            // The hot spot comes from the file and may lie outside the image. Both decoders refuse
            // empty images, so the upper bound is never below 0.
            img->hotX = std::clamp(c.hotX, 0, img->width - 1);
            img->hotY = std::clamp(c.hotY, 0, img->height - 1);
            return CUR_OK;
        }
    }
    return err;
}

uint32_t jiffiesToMs(uint32_t j) {
    // A rate of 0 would turn the animation over without end: one jiffy instead.
    if (j == 0) return kCursorMinDelayMs;
    // A jiffy is 1/60 second: 10 jiffies give 166 ms. The product is 64-bit because a large rate
    // times 1000 would overflow 32 bits; the result is capped at one minute.
    uint64_t ms = (uint64_t)j * 1000 / 60;
    return (uint32_t)std::clamp<uint64_t>(ms, 1, 60000);
}

// A view into the caller's buffer, valid only while that lives. size counts bytes for the icons
// but 4-byte entries for the rate and seq tables.
struct Chunk {
    const uint8_t* data;
    size_t size;
};

// RIFF "ACON": an "anih" header, optional "rate" and "seq " tables, and the frames as
// "icon" chunks inside a "LIST" of type "fram".
CursorError parseAni(const uint8_t* d, size_t n, CursorFile* out) {
    if (n < 12) return CUR_TRUNCATED;
    if (!tag(d + 8, "ACON")) return CUR_BADFORMAT;
    // The RIFF size leaves out the first 8 bytes. It is capped at n, so a file cut short is read
    // as far as it goes.
    size_t end = std::min<size_t>(n, (size_t)rd32(d + 4) + 8);
    bool haveHeader = false;
    uint32_t nFrames = 0, nSteps = 0, jifRate = 0, flags = 0;
    Chunk rate{nullptr, 0}, seq{nullptr, 0};
    std::vector<Chunk> icons;
    size_t pos = 12;
    // The padding step can leave pos one past end; this test then stops the loop before end - pos
    // is computed.
    while (pos + 8 <= end) {
        const uint8_t* id = d + pos;
        size_t size = rd32(d + pos + 4);
        pos += 8;
        if (size > end - pos) return CUR_TRUNCATED;
        const uint8_t* body = d + pos;
        if (tag(id, "anih")) {
            if (size < 36) return CUR_TRUNCATED;
            nFrames = rd32(body + 4), nSteps = rd32(body + 8), jifRate = rd32(body + 28), flags = rd32(body + 32);
            haveHeader = true;
        } else if (tag(id, "rate")) {
            rate = Chunk{body, size / 4};
        } else if (tag(id, "seq ")) {
            seq = Chunk{body, size / 4};
        } else if (tag(id, "LIST") && size >= 4 && tag(body, "fram")) {
            // Starts behind the list type. Offsets in this loop are relative to body, and padding
            // works as in the outer loop.
            size_t p = 4;
            while (p + 8 <= size) {
                size_t s = rd32(body + p + 4);
                p += 8;
                if (s > size - p) return CUR_TRUNCATED;
                if (tag(body + p - 8, "icon")) {
                    if (icons.size() >= (size_t)kCursorMaxFrames) return CUR_TOOBIG;
                    icons.push_back(Chunk{body + p, s});
                }
                p += s + (s & 1);
            }
        }
        pos += size + (size & 1);  // chunks are padded to an even size
    }
    if (!haveHeader || icons.empty()) return CUR_BADFORMAT;
    if (!(flags & 1)) return CUR_UNSUPPORTED;  // raw frames instead of icons
    if (nFrames > (uint32_t)kCursorMaxFrames || nSteps > (uint32_t)kCursorMaxSteps) return CUR_TOOBIG;
    // A header claiming 8 frames over 5 icon chunks gives 5; a count of 0 takes every icon found.
    size_t frames = nFrames ? std::min<size_t>(nFrames, icons.size()) : icons.size();
    size_t pixels = 0;
    for (size_t i = 0; i < frames; i++) {
        CursorImage img;
        CursorError e = parseDirectory(icons[i].data, icons[i].size, &img);
        // One undecodable frame fails the whole file, since the steps refer to frames by index.
        if (e != CUR_OK) return e;
        pixels += img.rgba.size();
        if (pixels > kMaxPixelBytes) return CUR_TOOBIG;
        out->frames.push_back(std::move(img));
    }
    size_t steps = nSteps ? nSteps : frames;
    // The sequence needs its flag bit as well as enough entries; the rate table needs only the
    // entries. A table that is too short is ignored as a whole, not used in part.
    bool useSeq = (flags & 2) && seq.data && seq.size >= steps;
    bool useRate = rate.data && rate.size >= steps;
    for (size_t i = 0; i < steps; i++) {
        // Without a sequence step i shows frame i, so 6 steps over 4 frames fail at step 4.
        uint32_t f = useSeq ? rd32(seq.data + i * 4) : (uint32_t)i;
        if (f >= frames) return CUR_BADFORMAT;  // a step naming a frame that is not there
        uint32_t j = useRate ? rd32(rate.data + i * 4) : jifRate;
        out->steps.push_back(PLTcursorStep{(int)f, jiffiesToMs(j)});
    }
    return CUR_OK;
}

}  // namespace

CursorError CURparse(const uint8_t* data, size_t size, CursorFile* out) {
    out->frames.clear();
    out->steps.clear();
    if (!data || size < 4) return CUR_TRUNCATED;
    CursorError e;
    if (tag(data, "RIFF")) {
        e = parseAni(data, size, out);
    } else {
        CursorImage img;
        e = parseDirectory(data, size, &img);
        if (e == CUR_OK) {
            out->frames.push_back(std::move(img));
            // A still image gets one step on frame 0, so it takes the same path through CURcreate
            // as an animation.
            out->steps.push_back(PLTcursorStep{0, 1000});
        }
    }
    // parseAni may have added frames before it failed; clearing them keeps a partial animation
    // from the caller.
    if (e != CUR_OK) {
        out->frames.clear();
        out->steps.clear();
    }
    return e;
}

int CURcreate(const CursorFile& file) {
    // These entries point into the pixel buffers of file, which must stay unchanged until
    // PLTcursorCreate has returned.
    std::vector<PLTcursorFrame> frames;
    for (const CursorImage& img : file.frames)
        frames.push_back(PLTcursorFrame{img.rgba.data(), img.width, img.height, img.hotX, img.hotY});
    if (frames.empty()) return 0;
    return PLTcursorCreate(frames.data(), (int)frames.size(), file.steps.data(), (int)file.steps.size());
}
