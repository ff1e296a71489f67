// shotcompare SHOT.xwd PAGE.png [X Y W H]
// shotcompare --pixel SHOT.xwd X Y [X Y ...]
// shotcompare --at OX OY SHOT.xwd PAGE.png X Y W H
// shotcompare --png SHOT.xwd OUT.png
// Compares a screenshot of an X display (xwd's format) with a page written as PNG:
// the rectangle X,Y,W,H of the screenshot (default: all of it) must show the page,
// scaled to that size: exactly by whole pixels when the page fits it a whole number of
// times; otherwise filtered, each screen pixel within the range (per colour, one either
// side for rounding) of the two by two page pixels around the point it samples.
// Prints the result; status 0 when they match.
// With --pixel, prints the colour at each X,Y of the screenshot as RRGGBB, a line each.
// With --at, the rectangle X,Y,W,H of the page must be shown unscaled, exactly, at
// OX + X, OY + Y of the screenshot (a page shown 1:1 in a window at OX,OY). With --png,
// writes the screenshot as PNG, to look at.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
}

bool readFile(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // R,G,B
};

bool readXwd(const char* path, Rgb* img) {
    std::vector<uint8_t> d;
    if (!readFile(path, &d) || d.size() < 100) return false;
    uint32_t h[25];
    for (int i = 0; i < 25; i++) h[i] = be32(&d[(size_t)i * 4]);
    uint32_t headerSize = h[0], format = h[2], width = h[4], height = h[5], byteOrder = h[7];
    uint32_t bpp = h[11], bpl = h[12], rm = h[14], gm = h[15], bm = h[16], ncolors = h[19];
    if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    uint64_t start = (uint64_t)headerSize + (uint64_t)ncolors * 12;
    if (start > d.size() || (uint64_t)bpl * height > d.size() - start || bpl < width * (bpp / 8)) return false;
    img->width = (int)width;
    img->height = (int)height;
    img->px.resize((size_t)width * height * 3);
    int rs = shiftOf(rm), gs = shiftOf(gm), bs = shiftOf(bm);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* row = &d[start + (size_t)y * bpl];
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = row + (size_t)x * (bpp / 8);
            uint32_t v = 0;
            for (uint32_t k = 0; k < bpp / 8; k++) v |= (uint32_t)p[k] << (byteOrder == 0 ? 8 * k : 8 * (bpp / 8 - 1 - k));
            uint8_t* o = &img->px[((size_t)y * width + x) * 3];
            o[0] = (uint8_t)((v & rm) >> rs), o[1] = (uint8_t)((v & gm) >> gs), o[2] = (uint8_t)((v & bm) >> bs);
        }
    }
    return true;
}

bool readPng(const char* path, Rgb* img) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path)) return false;
    pi.format = PNG_FORMAT_RGB;
    img->width = (int)pi.width;
    img->height = (int)pi.height;
    img->px.resize(PNG_IMAGE_SIZE(pi));
    bool ok = png_image_finish_read(&pi, nullptr, img->px.data(), 0, nullptr) != 0;
    png_image_free(&pi);
    return ok;
}

// The two readers, naming the file that cannot be read.
bool loadShot(const char* path, Rgb* img) {
    if (readXwd(path, img)) return true;
    std::fprintf(stderr, "shotcompare: cannot read the screenshot %s\n", path);
    return false;
}
bool loadPage(const char* path, Rgb* img) {
    if (readPng(path, img) && img->width > 0 && img->height > 0) return true;
    std::fprintf(stderr, "shotcompare: cannot read the page %s\n", path);
    return false;
}

bool writePng(const char* path, const Rgb& img) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = (png_uint_32)img.width;
    pi.height = (png_uint_32)img.height;
    pi.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&pi, path, 0, img.px.data(), 0, nullptr) != 0;
}

// The page's rectangle against the screenshot's at (ox, oy) from it, pixel for pixel.
int compareAt(const Rgb& shot, const Rgb& page, int ox, int oy, int x0, int y0, int w, int h) {
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > page.width || y0 + h > page.height || ox + x0 < 0 ||
        oy + y0 < 0 || ox + x0 + w > shot.width || oy + y0 + h > shot.height) {
        std::fprintf(stderr, "shotcompare: the rectangle lies outside the page or the screenshot\n");
        return 2;
    }
    long differ = 0;
    int fx = -1, fy = -1;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            const uint8_t* a = &shot.px[((size_t)(oy + y) * shot.width + (ox + x)) * 3];
            if (std::memcmp(a, &page.px[((size_t)y * page.width + x) * 3], 3) != 0) {
                if (!differ) fx = x, fy = y;
                differ++;
            }
        }
    if (differ) {
        const uint8_t* a = &shot.px[((size_t)(oy + fy) * shot.width + (ox + fx)) * 3];
        const uint8_t* b = &page.px[((size_t)fy * page.width + fx) * 3];
        std::printf("shotcompare: %ld of %ld pixels differ; first at page (%d,%d): screen %02X%02X%02X, page %02X%02X%02X\n",
                    differ, (long)w * h, fx, fy, a[0], a[1], a[2], b[0], b[1], b[2]);
        return 1;
    }
    std::printf("shotcompare: the page's %dx%d at (%d,%d) is shown\n", w, h, x0, y0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--png")) {
        Rgb shot;
        if (!loadShot(argv[2], &shot)) return 2;
        if (!writePng(argv[3], shot)) {
            std::fprintf(stderr, "shotcompare: cannot write %s\n", argv[3]);
            return 2;
        }
        return 0;
    }
    if (argc == 10 && !std::strcmp(argv[1], "--at")) {
        Rgb shot, page;
        if (!loadShot(argv[4], &shot)) return 2;
        if (!loadPage(argv[5], &page)) return 2;
        return compareAt(shot, page, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[6]), std::atoi(argv[7]),
                         std::atoi(argv[8]), std::atoi(argv[9]));
    }
    if (argc >= 5 && argc % 2 == 1 && !std::strcmp(argv[1], "--pixel")) {
        Rgb shot;
        if (!loadShot(argv[2], &shot)) return 2;
        for (int a = 3; a < argc; a += 2) {
            const int x = std::atoi(argv[a]), y = std::atoi(argv[a + 1]);
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) {
                std::fprintf(stderr, "shotcompare: (%d,%d) lies outside the %dx%d screenshot\n", x, y, shot.width,
                             shot.height);
                return 2;
            }
            const uint8_t* p = &shot.px[((size_t)y * shot.width + x) * 3];
            std::printf("%02X%02X%02X\n", p[0], p[1], p[2]);
        }
        return 0;
    }
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: shotcompare SHOT.xwd PAGE.png [X Y W H] | --pixel SHOT.xwd X Y [X Y ...] | --at OX OY SHOT.xwd "
                             "PAGE.png X Y W H | --png SHOT.xwd OUT.png\n");
        return 2;
    }
    Rgb shot, page;
    if (!loadShot(argv[1], &shot)) return 2;
    if (!loadPage(argv[2], &page)) return 2;
    int x0 = 0, y0 = 0, w = shot.width, h = shot.height;
    if (argc == 7) x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > shot.width || y0 + h > shot.height) {
        std::fprintf(stderr, "shotcompare: the rectangle lies outside the %dx%d screenshot\n", shot.width, shot.height);
        return 2;
    }
    long differ = 0;
    int fx = -1, fy = -1;
    const bool whole = w % page.width == 0 && h % page.height == 0 && w / page.width == h / page.height;
    // The page pixel at or before the sample point (x + 0.5) * page / area - 0.5.
    auto before = [](int x, int area, int size) {
        const int64_t n = (2 * (int64_t)x + 1) * size - area;
        return n <= 0 ? 0 : (int)std::min<int64_t>(n / (2 * (int64_t)area), size - 1);
    };
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const uint8_t* a = &shot.px[((size_t)(y0 + y) * shot.width + (x0 + x)) * 3];
            bool same = true;
            if (whole) {
                int px = (int)((int64_t)x * page.width / w), py = (int)((int64_t)y * page.height / h);
                same = std::memcmp(a, &page.px[((size_t)py * page.width + px) * 3], 3) == 0;
            } else {
                const int px = before(x, w, page.width), py = before(y, h, page.height);
                const int qx = std::min(px + 1, page.width - 1), qy = std::min(py + 1, page.height - 1);
                for (int c = 0; c < 3 && same; c++) {
                    int lo = 255, hi = 0;
                    for (int sy : {py, qy})
                        for (int sx : {px, qx}) {
                            const int v = page.px[((size_t)sy * page.width + sx) * 3 + c];
                            lo = std::min(lo, v), hi = std::max(hi, v);
                        }
                    same = a[c] + 1 >= lo && a[c] <= hi + 1;
                }
            }
            if (!same) {
                if (!differ) fx = x, fy = y;
                differ++;
            }
        }
    }
    if (differ) {
        const uint8_t* a = &shot.px[((size_t)(y0 + fy) * shot.width + (x0 + fx)) * 3];
        std::printf("shotcompare: %ld of %ld pixels differ; first at (%d,%d): screen %02X%02X%02X\n", differ,
                    (long)w * h, fx, fy, a[0], a[1], a[2]);
        return 1;
    }
    std::printf("shotcompare: the %dx%d area shows the %dx%d page\n", w, h, page.width, page.height);
    return 0;
}
