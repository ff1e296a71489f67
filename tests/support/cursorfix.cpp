/*
 * Builds cursor files byte by byte in memory, with numbers in little-endian order. FIXdib and
 * FIXpng each make the data of one image, FIXdirectory puts such images behind a table of sizes
 * and offsets, and FIXani wraps finished frames in RIFF chunks. The images come with hotspot 0, 0,
 * so a caller that wants another sets hotX and hotY before building the directory.
 */
#include "cursorfix.h"

#include <png.h>

#include <cstdio>
#include <cstring>

void FIXput16(Bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void FIXput32(Bytes& b, uint32_t v) {
    FIXput16(b, v & 0xFFFF);
    FIXput16(b, v >> 16);
}
static void putTag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

FixImage FIXdib(int w, int h, int bits, uint32_t (*colour)(int, int), bool (*masked)(int, int),
                const std::vector<uint32_t>& palette, bool withMask) {
    Bytes b;
    FIXput32(b, 40);
    FIXput32(b, (uint32_t)w);
    // The header's height counts colour rows and mask rows together, so 32 rows are stored as 64,
    // and this holds even when withMask is false.
    FIXput32(b, (uint32_t)(h * 2));
    FIXput16(b, 1);
    FIXput16(b, (uint32_t)bits);
    FIXput32(b, 0);  // BI_RGB
    FIXput32(b, 0);
    FIXput32(b, 0);
    FIXput32(b, 0);
    FIXput32(b, (uint32_t)palette.size());
    FIXput32(b, 0);
    for (uint32_t c : palette) FIXput32(b, c & 0xFFFFFF);
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    size_t stride = ((size_t)w * bits + 31) / 32 * 4, mstride = ((size_t)w + 31) / 32 * 4;
    // DIB rows are stored bottom first, while colour and masked count y from the top.
    for (int y = h - 1; y >= 0; y--) {
        Bytes row(stride, 0);
        for (int x = 0; x < w; x++) {
            uint32_t c = colour(x, y);
            switch (bits) {
            // The leftmost pixel takes the highest bit, so x = 0 sets 0x80 and x = 7 sets 0x01.
            case 1: row[x / 8] |= (uint8_t)((c & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= (uint8_t)((c & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = (uint8_t)c; break;
            case 24: row[x * 3] = (uint8_t)c, row[x * 3 + 1] = (uint8_t)(c >> 8), row[x * 3 + 2] = (uint8_t)(c >> 16); break;
            default: std::memcpy(&row[(size_t)x * 4], &c, 4); break;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    if (withMask) {
        for (int y = h - 1; y >= 0; y--) {
            Bytes row(mstride, 0);
            for (int x = 0; x < w; x++)
                if (masked(x, y)) row[x / 8] |= (uint8_t)(1 << (7 - x % 8));
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return FixImage{b, w, h, 0, 0};
}

FixImage FIXpng(int w, int h, uint32_t (*colour)(int, int)) {
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = colour(x, y);
            uint8_t* p = &rgba[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(c >> 16), p[1] = (uint8_t)(c >> 8), p[2] = (uint8_t)c, p[3] = (uint8_t)(c >> 24);
        }
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = (png_uint_32)w;
    pi.height = (png_uint_32)h;
    pi.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second one writes the picture and
    // sets size to the bytes used.
    png_image_write_to_memory(&pi, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&pi, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return FixImage{out, w, h, 0, 0};
}

Bytes FIXdirectory(const std::vector<FixImage>& images, int type) {
    Bytes b;
    FIXput16(b, 0);
    FIXput16(b, (uint32_t)type);
    FIXput16(b, (uint32_t)images.size());
    // Image data starts after the 6-byte header and one 16-byte entry per image, so at 38 for two
    // images.
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (const FixImage& im : images) {
        // The field is one byte, and 0 stands for 256.
        b.push_back((uint8_t)(im.width >= 256 ? 0 : im.width));
        b.push_back((uint8_t)(im.height >= 256 ? 0 : im.height));
        b.push_back(0);
        b.push_back(0);
        FIXput16(b, (uint32_t)im.hotX);
        FIXput16(b, (uint32_t)im.hotY);
        FIXput32(b, (uint32_t)im.data.size());
        FIXput32(b, offset);
        offset += (uint32_t)im.data.size();
    }
    for (const FixImage& im : images) b.insert(b.end(), im.data.begin(), im.data.end());
    return b;
}

static void chunk(Bytes& b, const char* t, const Bytes& body) {
    putTag(b, t);
    // The stored size leaves out the padding byte that keeps the next chunk on an even offset: a
    // 5-byte body is recorded as 5 and takes 6.
    FIXput32(b, (uint32_t)body.size());
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

Bytes FIXani(const std::vector<Bytes>& frames, uint32_t jifRate, const std::vector<uint32_t>& rate,
             const std::vector<uint32_t>& seq, uint32_t steps, uint32_t flags) {
    Bytes body;
    putTag(body, "ACON");
    Bytes anih;
    FIXput32(anih, 36);
    FIXput32(anih, (uint32_t)frames.size());
    FIXput32(anih, steps ? steps : (uint32_t)frames.size());
    for (int i = 0; i < 4; i++) FIXput32(anih, 0);
    FIXput32(anih, jifRate);
    FIXput32(anih, flags);
    chunk(body, "anih", anih);
    if (!rate.empty()) {
        Bytes r;
        for (uint32_t v : rate) FIXput32(r, v);
        chunk(body, "rate", r);
    }
    if (!seq.empty()) {
        Bytes s;
        for (uint32_t v : seq) FIXput32(s, v);
        chunk(body, "seq ", s);
    }
    Bytes list;
    putTag(list, "fram");
    for (const Bytes& f : frames) chunk(list, "icon", f);
    chunk(body, "LIST", list);
    Bytes out;
    chunk(out, "RIFF", body);
    return out;
}

bool FIXwriteFile(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The file is closed even after a short write, and a failure while flushing at close also
    // counts.
    return std::fclose(f) == 0 && ok;
}
