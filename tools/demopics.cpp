// Writes the demo game's pictures, sounds and movies, loose, into <folder>/Graph,
// <folder>/Sound and <folder>/Movie; the build packs them into the game's archives:
//   demopics <folder>
// Everything is drawn and synthesised here, the same bytes on every build: the scenes
// (a hill with a house by day, at evening and at night), the title picture, the heroine
// in three expressions and her faces, the message window, the buttons, the cursor and
// wait-icon sheet, the wipe mask, the music, the voices, the effects and the two ending
// movies.
#include "fbxenc.h"
#include "mpegwriter.h"
#include "picwriter.h"
#include "sndwriter.h"

#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace {

// ---------------------------------------------------------------- drawing
// Pictures are drawn as shapes (an inside test) filled with a colour function, with 4 x 4
// samples a pixel for smooth edges, over a canvas of premultiplied colour.
struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};
Col hex(uint32_t rgb, float a = 1) {
    return {(rgb >> 16 & 0xFF) / 255.0f, (rgb >> 8 & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}
Col mix(Col p, Col q, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}
Col scale(Col c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// A repeatable noise value in [0, 1) for a lattice point.
float hash2(int x, int y, int seed) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float)((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0f;
}
// Smooth value noise.
float noise(float x, float y, int seed) {
    const int ix = (int)std::floor(x), iy = (int)std::floor(y);
    const float fx = x - ix, fy = y - iy;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed), c = hash2(ix, iy + 1, seed),
                d = hash2(ix + 1, iy + 1, seed);
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

struct Canvas {
    int w, h;
    std::vector<Col> px;  // premultiplied
    Canvas(int w_, int h_, Col fill = {0, 0, 0, 0}) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
    Col& at(int x, int y) { return px[(size_t)y * w + x]; }
};
// The canvas pixel (x, y) shows the shape point ((x + 0.5 - ox) / s, (y + 0.5 - oy) / s).
struct View {
    float ox = 0, oy = 0, s = 1;
};
using Inside = std::function<bool(float, float)>;
using Paint = std::function<Col(float, float)>;

void blend(Col& d, Col c, float k) {
    const float a = c.a * k;
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}
// Fills the shape within the box (x0, y0)-(x1, y1) of shape space.
void fill(Canvas& cv, const View& v, float x0, float y0, float x1, float y1, const Inside& in, const Paint& paint) {
    const int px0 = std::max(0, (int)std::floor(x0 * v.s + v.ox)), py0 = std::max(0, (int)std::floor(y0 * v.s + v.oy));
    const int px1 = std::min(cv.w, (int)std::ceil(x1 * v.s + v.ox) + 1), py1 = std::min(cv.h, (int)std::ceil(y1 * v.s + v.oy) + 1);
    for (int y = py0; y < py1; y++)
        for (int x = px0; x < px1; x++) {
            int n = 0;
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++) n += in((x + (i + 0.5f) / 4 - v.ox) / v.s, (y + (j + 0.5f) / 4 - v.oy) / v.s);
            if (n == 0) continue;
            blend(cv.at(x, y), paint((x + 0.5f - v.ox) / v.s, (y + 0.5f - v.oy) / v.s), n / 16.0f);
        }
}
void fill(Canvas& cv, const View& v, float x0, float y0, float x1, float y1, const Inside& in, Col c) {
    fill(cv, v, x0, y0, x1, y1, in, [c](float, float) { return c; });
}
Inside ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}
void fillEllipse(Canvas& cv, const View& v, float cx, float cy, float rx, float ry, const Paint& p) {
    fill(cv, v, cx - rx, cy - ry, cx + rx, cy + ry, ellipse(cx, cy, rx, ry), p);
}
void fillEllipse(Canvas& cv, const View& v, float cx, float cy, float rx, float ry, Col c) {
    fill(cv, v, cx - rx, cy - ry, cx + rx, cy + ry, ellipse(cx, cy, rx, ry), c);
}
struct Pt {
    float x, y;
};
Inside polygon(std::vector<Pt> p) {
    return [p](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
        return in;
    };
}
void fillPolygon(Canvas& cv, const View& v, const std::vector<Pt>& p, const Paint& paint) {
    float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Pt& q : p) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    fill(cv, v, x0, y0, x1, y1, polygon(p), paint);
}
void fillPolygon(Canvas& cv, const View& v, const std::vector<Pt>& p, Col c) {
    fillPolygon(cv, v, p, [c](float, float) { return c; });
}
Inside roundRect(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}
// A quadratic curve through a, b, c (b the control point) as a stroke of width w,
// its ends rounded; w1 the width at the end (tapering from w).
void stroke(Canvas& cv, const View& v, Pt a, Pt b, Pt c, float w, Col col, float w1 = -1) {
    if (w1 < 0) w1 = w;
    std::vector<Pt> pts;
    for (int i = 0; i <= 24; i++) {
        const float t = i / 24.0f, u = 1 - t;
        pts.push_back({u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y});
    }
    float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Pt& q : pts) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    const float m = std::max(w, w1);
    fill(cv, v, x0 - m, y0 - m, x1 + m, y1 + m,
         [=](float x, float y) {
             for (size_t i = 0; i + 1 < pts.size(); i++) {
                 const float dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
                 const float l2 = dx * dx + dy * dy;
                 float t = l2 > 0 ? ((x - pts[i].x) * dx + (y - pts[i].y) * dy) / l2 : 0;
                 t = std::clamp(t, 0.0f, 1.0f);
                 const float ex = pts[i].x + t * dx - x, ey = pts[i].y + t * dy - y;
                 const float at = (i + t) / (pts.size() - 1), half = (w + (w1 - w) * at) / 2;
                 if (ex * ex + ey * ey <= half * half) return true;
             }
             return false;
         },
         col);
}

uint32_t packRGB(Col c) {
    const float a = c.a > 0 ? c.a : 1;
    auto ch = [&](float v) { return (uint32_t)std::lround(std::clamp(v / a, 0.0f, 1.0f) * 255); };
    return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}
// 24-bit BMP of an opaque canvas.
std::vector<uint8_t> toBMP(const Canvas& cv) {
    std::vector<uint32_t> v(cv.px.size());
    for (size_t i = 0; i < v.size(); i++) v[i] = packRGB(cv.px[i]);
    return BMPimage(cv.w, cv.h, 24, v);
}
// 32-bit BMP of shapes on a colour key, alpha 255 (so that the key can match it): a pixel
// at least half covered takes the shapes' colour, whole, any other the key exactly, so
// that no edge pixel is a blend with the key (which would show round the shapes).
std::vector<uint8_t> keyedBMP32(const Canvas& cv, uint32_t key) {
    std::vector<uint32_t> v(cv.px.size());
    for (size_t i = 0; i < v.size(); i++) v[i] = 0xFF000000u | (cv.px[i].a >= 0.5f ? packRGB(cv.px[i]) : key);
    return BMPimage(cv.w, cv.h, 32, v);
}
// RGBA PNG of a canvas with alpha.
std::vector<uint8_t> toPNG(const Canvas& cv) {
    PNGfixture p;
    p.w = cv.w;
    p.h = cv.h;
    p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    p.samples.reserve(cv.px.size() * 4);
    for (const Col& c : cv.px) {
        const uint32_t rgb = packRGB(c);
        p.samples.insert(p.samples.end(), {(uint16_t)(rgb >> 16 & 0xFF), (uint16_t)(rgb >> 8 & 0xFF), (uint16_t)(rgb & 0xFF),
                                           (uint16_t)std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255)});
    }
    return PNGimage(p);
}

// ---------------------------------------------------------------- the scenes
enum class Time { Day, Evening, Night, Title };

struct Sky {
    Col top, mid, horizon;
};

float farHill(float x) { return 372 + 22 * std::sin(x / 90 + 1) + 12 * std::sin(x / 37 + 0.4f); }
float midHill(float x) { return 418 + 30 * std::sin(x / 140 + 2) + 10 * std::sin(x / 55); }
float nearHill(float x) { return 478 - 110 * std::exp(-((x - 610) / 230) * ((x - 610) / 230)) + 6 * std::sin(x / 33); }

// A puffy cloud: circles along a line, flat at the bottom.
void cloud(Canvas& cv, float cx, float cy, float wdt, Col lit, Col shade) {
    const View v;
    std::vector<Pt> c;
    for (int i = 0; i < 6; i++) {
        const float t = i / 5.0f;
        c.push_back({cx - wdt / 2 + wdt * t, cy - (float)(std::sin(t * M_PI) * wdt * 0.16f) - 4 * hash2(i, (int)cx, 7)});
    }
    const float r = wdt * 0.16f;
    auto in = [=](float x, float y) {
        if (y > cy + r * 0.55f) return false;
        for (const Pt& p : c)
            if ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) < r * r) return true;
        return false;
    };
    fill(cv, v, cx - wdt, cy - wdt * 0.5f, cx + wdt, cy + r, in,
         [=](float, float y) { return mix(lit, shade, (y - (cy - wdt * 0.3f)) / (wdt * 0.45f)); });
}

void house(Canvas& cv, Time t) {
    const View v;
    const bool dark = t == Time::Night, eve = t == Time::Evening;
    const Col wall = dark ? hex(0x3a4058) : eve ? hex(0xe0b090) : hex(0xf2e6cc);
    const Col wallShade = dark ? hex(0x262a40) : eve ? hex(0xa87060) : hex(0xc8b898);
    const Col roof = dark ? hex(0x2a2030) : eve ? hex(0x803040) : hex(0xa84a38);
    const Col glass = dark || eve ? hex(0xffd878) : hex(0xa8d0f0);
    // Chimney, walls (lit side and shaded side), roof, windows and door.
    fill(cv, v, 652, 250, 668, 300, [](float x, float y) { return x >= 652 && x <= 668 && y >= 252 && y <= 300; }, scale(roof, 0.85f));
    fill(cv, v, 560, 318, 692, 392, [](float x, float y) { return x >= 562 && x <= 690 && y >= 318 && y <= 392; },
         [=](float x, float) { return x > 660 ? wallShade : wall; });
    fillPolygon(cv, v, {{546, 324}, {706, 324}, {676, 272}, {576, 272}}, [=](float, float y) { return mix(roof, scale(roof, 0.7f), (y - 272) / 52); });
    for (float wx : {576.0f, 648.0f}) {
        fill(cv, v, wx - 3, 334, wx + 29, 366, [=](float x, float y) { return x >= wx - 3 && x <= wx + 29 && y >= 334 && y <= 366; },
             dark ? hex(0x1c1c28) : hex(0x5a4030));
        fill(cv, v, wx, 337, wx + 26, 363, [=](float x, float y) { return x >= wx && x <= wx + 26 && y >= 337 && y <= 363; },
             [=](float x, float y) { return mix(glass, scale(glass, 0.8f), (y - 337) / 26 + (x - wx) / 80); });
        fill(cv, v, wx, 349, wx + 26, 351, [=](float x, float y) { return x >= wx && x <= wx + 26 && y >= 349 && y <= 351; },
             hex(0x5a4030));
        if (dark || eve)  // the lit window's glow
            fill(cv, v, wx - 30, 320, wx + 56, 380, ellipse(wx + 13, 350, 44, 34),
                 [=](float x, float y) {
                     const float dx = (x - wx - 13) / 44, dy = (y - 350) / 34;
                     return Col{1.0f, 0.85f, 0.45f, 0.22f * (1 - std::sqrt(dx * dx + dy * dy))};
                 });
    }
    fill(cv, v, 612, 344, 636, 392, [](float x, float y) { return x >= 612 && x <= 636 && y >= 344 && y <= 392; }, scale(roof, 0.6f));
    // The weathervane on the ridge: a pole and a small bird turning in the wind.
    const Col iron = dark ? hex(0x101018) : hex(0x303038);
    stroke(cv, v, {626, 272}, {626, 258}, {626, 244}, 2.2f, iron);
    fillPolygon(cv, v, {{612, 244}, {630, 238}, {642, 241}, {632, 246}, {620, 247}}, iron);
    stroke(cv, v, {616, 252}, {626, 252}, {636, 252}, 1.6f, iron);
}

void tree(Canvas& cv, Time t) {
    const View v;
    const Col trunk = t == Time::Night ? hex(0x141820) : t == Time::Evening ? hex(0x3a2a28) : hex(0x6a4a32);
    const Col leaf = t == Time::Night ? hex(0x0c1a24) : t == Time::Evening ? hex(0x3a4030) : hex(0x3f8a3c);
    const Col leafLit = t == Time::Night ? hex(0x16283a) : t == Time::Evening ? hex(0xb07040) : hex(0x78b850);
    fillPolygon(cv, v, {{100, 560}, {112, 330}, {128, 330}, {144, 560}}, trunk);
    stroke(cv, v, {120, 380}, {150, 350}, {176, 330}, 9, trunk, 4);
    stroke(cv, v, {116, 400}, {90, 370}, {66, 352}, 8, trunk, 4);
    const Pt blobs[] = {{120, 270}, {70, 310}, {170, 305}, {95, 230}, {150, 225}, {40, 345}, {200, 345}, {122, 320}};
    const float radii[] = {70, 52, 56, 50, 54, 36, 36, 50};
    auto in = [&](float x, float y) {
        for (int i = 0; i < 8; i++)
            if ((x - blobs[i].x) * (x - blobs[i].x) + (y - blobs[i].y) * (y - blobs[i].y) < radii[i] * radii[i]) return true;
        return false;
    };
    fill(cv, v, -20, 150, 260, 390, in, [=](float x, float y) {
        const float n = noise(x / 14, y / 14, 3);
        const float lit = t == Time::Evening ? smooth(60, 240, x) : smooth(330, 180, y);
        return mix(leaf, leafLit, lit * 0.7f + (n - 0.5f) * 0.35f);
    });
}

void scene(Canvas& cv, Time t) {
    const View v;
    Sky sky;
    switch (t) {
        case Time::Day: sky = {hex(0x3f86d8), hex(0x86bdf0), hex(0xd8ecfa)}; break;
        case Time::Evening: sky = {hex(0x2a2a62), hex(0xc85a78), hex(0xffb868)}; break;
        case Time::Night: sky = {hex(0x050818), hex(0x0e1838), hex(0x243a6a)}; break;
        case Time::Title: sky = {hex(0x1c1a48), hex(0x9a4a78), hex(0xffa860)}; break;
    }
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            const float f = y / 420.0f;
            cv.at(x, y) = f < 0.55f ? mix(sky.top, sky.mid, f / 0.55f) : mix(sky.mid, sky.horizon, (f - 0.55f) / 0.45f);
            cv.at(x, y).a = 1;
        }
    if (t == Time::Night) {  // stars and a crescent moon
        for (int i = 0; i < 160; i++) {
            const float sx = hash2(i, 1, 11) * 800, sy = hash2(i, 2, 11) * 330, r = 0.6f + 1.1f * hash2(i, 3, 11);
            fillEllipse(cv, v, sx, sy, r, r, Col{1, 1, 0.92f, 0.5f + 0.5f * hash2(i, 4, 11)});
        }
        fillEllipse(cv, v, 650, 90, 70, 70, [](float x, float y) {
            const float d = std::hypot(x - 650, y - 90) / 70;
            return Col{0.8f, 0.85f, 1.0f, 0.12f * (1 - d)};
        });
        fill(cv, v, 620, 60, 680, 120, [](float x, float y) { return std::hypot(x - 650, y - 90) < 26 && std::hypot(x - 662, y - 82) > 22; },
             hex(0xfff4d0));
    }
    if (t == Time::Day) {
        fillEllipse(cv, v, 150, 90, 90, 90, [](float x, float y) {
            const float d = std::hypot(x - 150, y - 90) / 90;
            return Col{1, 1, 0.9f, 0.35f * (1 - d) * (1 - d)};
        });
        fillEllipse(cv, v, 150, 90, 26, 26, hex(0xfffbe8));
        cloud(cv, 380, 120, 180, hex(0xffffff), hex(0xd6e4f2));
        cloud(cv, 640, 80, 130, hex(0xffffff), hex(0xd6e4f2));
        cloud(cv, 560, 200, 90, hex(0xffffff), hex(0xdce8f4));
    }
    if (t == Time::Evening || t == Time::Title) {
        const float sx = t == Time::Title ? 400 : 470, sy = t == Time::Title ? 372 : 392;
        fillEllipse(cv, v, sx, sy, 240, 200, [=](float x, float y) {
            const float d = std::min(1.0f, std::hypot((x - sx) / 240, (y - sy) / 200));
            return Col{1, 0.75f, 0.4f, 0.45f * (1 - d) * (1 - d)};
        });
        fillEllipse(cv, v, sx, sy, 44, 44, [=](float, float y) { return mix(hex(0xfff0b0), hex(0xff9850), (y - sy + 44) / 88); });
        if (t == Time::Evening) {  // the title keeps its sky clear behind the logo
            cloud(cv, 230, 150, 200, hex(0xffb090), hex(0x804870));
            cloud(cv, 640, 110, 150, hex(0xffa890), hex(0x704070));
            cloud(cv, 420, 230, 110, hex(0xffc090), hex(0xa05870));
        }
    }
    // Far hills, middle hills and the near hill with the house; the tree in front.
    Col far = hex(0x90b8b0), midC = hex(0x6aac58), near = hex(0x5aa048), nearDark = hex(0x3e7a36);
    if (t == Time::Evening) far = hex(0x8a5a80), midC = hex(0x6a4a50), near = hex(0x5a4a3a), nearDark = hex(0x3a3028);
    if (t == Time::Night) far = hex(0x1a2646), midC = hex(0x14203a), near = hex(0x101c30), nearDark = hex(0x0a1220);
    if (t == Time::Title) far = hex(0x6a3a6a), midC = hex(0x3a2448), near = hex(0x24182e), nearDark = hex(0x160e1e);
    fill(cv, v, 0, 330, 800, 600, [](float x, float y) { return y > farHill(x); }, [=](float x, float y) {
        return mix(far, scale(far, 0.9f), (y - farHill(x)) / 80);
    });
    fill(cv, v, 0, 380, 800, 600, [](float x, float y) { return y > midHill(x); }, [=](float x, float y) {
        return mix(midC, scale(midC, 0.85f), (y - midHill(x)) / 90 + (noise(x / 40, y / 40, 5) - 0.5f) * 0.15f);
    });
    if (t != Time::Title) house(cv, t);
    fill(cv, v, 0, 360, 800, 600, [](float x, float y) { return y > nearHill(x); }, [=](float x, float y) {
        Col c = mix(near, nearDark, (y - nearHill(x)) / 160 + (noise(x / 22, y / 22, 9) - 0.5f) * 0.25f);
        if (t == Time::Evening) c = mix(c, hex(0xd08048), 0.35f * smooth(24, 0, y - nearHill(x)));  // the rim the sun lights
        return c;
    });
    // A path up to the house.
    if (t != Time::Title)
        fill(cv, v, 380, 380, 640, 600, [](float x, float y) {
            const float c = 640 - (y - 392) * 0.9f + 40 * std::sin((y - 392) / 60);
            const float half = 6 + (y - 392) * 0.12f;
            return y > 392 && y > nearHill(x) - 2 && std::fabs(x - c) < half;
        }, t == Time::Night ? hex(0x222838) : t == Time::Evening ? hex(0x9a7058) : hex(0xe0cfa0));
    if (t == Time::Day)  // flowers in the grass
        for (int i = 0; i < 90; i++) {
            const float fx = hash2(i, 5, 21) * 800, fy = 470 + hash2(i, 6, 21) * 130;
            if (fy < nearHill(fx) + 6) continue;
            fillEllipse(cv, v, fx, fy, 2.2f, 1.8f, hash2(i, 7, 21) < 0.5f ? hex(0xffffff) : hex(0xfff070));
        }
    if (t != Time::Title) tree(cv, t);
    if (t == Time::Title) {
        // Silhouettes: a lone tree on the right ridge and a kestrel hovering by the sun.
        const View tv{560, -40, 0.9f};
        const Col ink = hex(0x120a18);
        fillPolygon(cv, tv, {{96, 720}, {114, 400}, {126, 400}, {144, 720}}, ink);
        const Pt blobs[] = {{120, 350}, {80, 380}, {160, 380}, {100, 320}, {145, 322}};
        for (const Pt& b : blobs) fillEllipse(cv, tv, b.x, b.y, 42, 36, ink);
        const View bird{250, 290, 1.5f};
        fillPolygon(cv, bird, {{-44, -8}, {-16, -2}, {0, -6}, {16, -2}, {44, -8}, {14, 4}, {4, 6}, {3, 22}, {-3, 22}, {-4, 6}, {-14, 4}}, ink);
        fillEllipse(cv, bird, 0, -6, 4.5f, 4.5f, ink);
        // Darker sky behind the logo.
        fill(cv, v, 0, 0, 800, 300, [](float, float) { return true; }, [](float, float y) { return Col{0.05f, 0.04f, 0.14f, 0.45f * smooth(300, 0, y)}; });
    }
}

// The wipe mask: blue rises from 0 at the left to 255 at the right along a diagonal,
// with a ragged, feathery edge.
std::vector<uint8_t> wipeMask() {
    std::vector<uint32_t> v(800 * 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const float d = (x + (600 - y) * 0.35f) / (800 + 210.0f);
            const float n = (noise(x / 24.0f, y / 24.0f, 17) - 0.5f) * 0.08f;
            const int b = std::clamp((int)std::lround((d + n) * 255), 0, 255);
            v[(size_t)y * 800 + x] = (uint32_t)(b << 16 | b << 8 | b);
        }
    return BMPimage(800, 600, 24, v);
}

// ---------------------------------------------------------------- the heroine
// Drawn in a 300 x 540 box (her head at about (150, 130)); expression 0 calm, 1 smiling,
// 2 sad.
const Col kHair = hex(0x5a382c), kHairDark = hex(0x3e2620), kHairLit = hex(0x8a5a44);
const Col kSkin = hex(0xffe4d2), kSkinShade = hex(0xf2c4b0), kLine = hex(0x3a221c);

float bangsEdge(float x) {
    const float u = (x - 74) / 25.3f, f = u - std::floor(u);
    return 100 + 34 * (1 - std::fabs(f * 2 - 1)) - 10 * std::exp(-((x - 150) / 40) * ((x - 150) / 40));
}

void eyes(Canvas& cv, const View& v, int expr) {
    for (int side = -1; side <= 1; side += 2) {
        const float cx = 150 + side * 31, cy = 142;
        if (expr == 1) {  // closed, smiling
            stroke(cv, v, {cx - 15, cy + 3}, {cx, cy - 13}, {cx + 15, cy + 3}, 4.2f, kLine);
            continue;
        }
        const float drop = expr == 2 ? 3 : 0;
        auto eye = ellipse(cx, cy, 15, 18);
        fill(cv, v, cx - 16, cy - 19, cx + 16, cy + 19, [=](float x, float y) { return eye(x, y) && y > cy - 13 + drop; }, hex(0xffffff));
        auto iris = ellipse(cx + side * 1.0f, cy + 2 + drop, 11, 14.5f);
        fill(cv, v, cx - 13, cy - 14, cx + 13, cy + 19, [=](float x, float y) { return iris(x, y) && eye(x, y) && y > cy - 13 + drop; },
             [=](float, float y) { return mix(hex(0x5a2e18), hex(0xd08a48), (y - cy + 10) / 24); });
        fillEllipse(cv, v, cx + side, cy + 3 + drop, 5, 7, hex(0x24120a));
        fillEllipse(cv, v, cx - 4, cy - 4 + drop, 3.6f, 3.6f, hex(0xffffff));
        fillEllipse(cv, v, cx + 4, cy + 8 + drop, 1.8f, 1.8f, Col{1, 1, 1, 0.85f});
        // Upper lash line, thicker at the outer corner; a faint lower line.
        stroke(cv, v, {cx - side * 16, cy - 8 + drop}, {cx, cy - 17 + drop * 1.4f}, {cx + side * 17, cy - 10 + drop}, 3.2f, kLine, 4.6f);
        stroke(cv, v, {cx - 9, cy + 17}, {cx, cy + 19}, {cx + 9, cy + 17}, 1.2f, Col{0.5f, 0.3f, 0.25f, 0.6f});
    }
}

void brows(Canvas& cv, const View& v, int expr) {
    const Col c{kHairDark.r, kHairDark.g, kHairDark.b, 0.8f};
    for (int side = -1; side <= 1; side += 2) {
        const float cx = 150 + side * 31;
        if (expr == 2)  // raised at the inner end
            stroke(cv, v, {cx - side * 14, 110}, {cx, 114}, {cx + side * 14, 119}, 2.6f, c);
        else
            stroke(cv, v, {cx - side * 14, 115}, {cx, 109 - (expr == 1 ? 2.0f : 0.0f)}, {cx + side * 14, 113}, 2.6f, c);
    }
}

void mouth(Canvas& cv, const View& v, int expr) {
    const Col lip = hex(0xb04a46);
    if (expr == 1) {  // open smile
        fill(cv, v, 138, 174, 162, 190, [](float x, float y) { return y > 176 && ellipse(150, 176, 11, 10)(x, y); }, hex(0xa8383c));
        fill(cv, v, 140, 180, 160, 190, [](float x, float y) { return y > 182 && ellipse(150, 176, 11, 10)(x, y) && ellipse(150, 189, 8, 6)(x, y); },
             hex(0xf08a8a));
    } else if (expr == 2) {
        stroke(cv, v, {142, 185}, {150, 179}, {158, 185}, 2.4f, lip);
    } else {
        stroke(cv, v, {142, 179}, {150, 184}, {158, 179}, 2.4f, lip);
    }
}

void heroine(Canvas& cv, const View& v, int expr) {
    // Hair behind her, with a wavy end.
    fill(cv, v, 40, 40, 260, 380, [](float x, float y) {
        if (ellipse(150, 140, 104, 112)(x, y)) return true;
        return x > 48 + (y - 150) * 0.04f && x < 252 - (y - 150) * 0.04f && y > 140 && y < 338 + 10 * std::sin(x / 13);
    }, [](float x, float y) { return mix(kHair, kHairDark, (y - 140) / 240 + 0.3f * std::fabs(x - 150) / 110); });
    // Neck and the shadow under the chin.
    fill(cv, v, 128, 170, 172, 250, [](float x, float y) { return x > 130 && x < 170 && y > 170 && y < 250; },
         [](float, float y) { return mix(kSkinShade, kSkin, (y - 200) / 30); });
    // Arms, then the blouse over them: short sleeves, a sailor collar and a ribbon.
    for (int side = -1; side <= 1; side += 2) {
        stroke(cv, v, {150 + side * 86.0f, 280}, {150 + side * 100.0f, 400}, {150 + side * 90.0f, 520}, 30, kSkinShade, 26);
        stroke(cv, v, {150 + side * 86.0f, 280}, {150 + side * 99.0f, 400}, {150 + side * 89.0f, 520}, 24, kSkin, 21);
    }
    const Col white = hex(0xf6f7fb), whiteShade = hex(0xd4d8e6);
    fillPolygon(cv, v, {{104, 228}, {196, 228}, {244, 262}, {258, 330}, {236, 336}, {226, 540}, {74, 540}, {64, 336}, {42, 330}, {56, 262}},
                [=](float x, float y) { return mix(white, whiteShade, std::fabs(x - 150) / 130 + (y - 300) / 800); });
    stroke(cv, v, {100, 330}, {150, 344}, {200, 330}, 1.6f, Col{0.55f, 0.58f, 0.7f, 0.5f});
    const Col navy = hex(0x283c70);
    fill(cv, v, 60, 226, 240, 330, [](float x, float y) {
        const bool collar = polygon({{102, 228}, {198, 228}, {238, 266}, {150, 326}, {62, 266}})(x, y);
        const bool vee = polygon({{122, 226}, {178, 226}, {150, 292}})(x, y);
        return collar && !vee;
    }, navy);
    stroke(cv, v, {74, 268}, {110, 296}, {150, 318}, 2, hex(0xffffff));
    stroke(cv, v, {226, 268}, {190, 296}, {150, 318}, 2, hex(0xffffff));
    fill(cv, v, 120, 226, 180, 292, polygon({{124, 226}, {176, 226}, {150, 290}}), [](float, float y) { return mix(kSkinShade, kSkin, (y - 226) / 20); });
    fill(cv, v, 134, 262, 166, 292, polygon({{134, 266}, {166, 266}, {150, 292}}), white);
    const Col red = hex(0xd4384a), redDark = hex(0x98223a);
    fillPolygon(cv, v, {{150, 302}, {120, 288}, {118, 318}}, red);
    fillPolygon(cv, v, {{150, 302}, {180, 288}, {182, 318}}, red);
    fillPolygon(cv, v, {{146, 304}, {132, 350}, {142, 352}, {150, 312}}, redDark);
    fillPolygon(cv, v, {{154, 304}, {168, 350}, {158, 352}, {150, 312}}, redDark);
    fillEllipse(cv, v, 150, 303, 8, 7, red);
    // The face, its blush and nose.
    fillEllipse(cv, v, 150, 128, 66, 78, [](float x, float) { return mix(kSkin, kSkinShade, std::max(0.0f, (std::fabs(x - 150) - 40) / 30)); });
    const float blush = expr == 1 ? 0.5f : expr == 2 ? 0.18f : 0.3f;
    fillEllipse(cv, v, 112, 166, 15, 6.5f, Col{1, 0.55f, 0.6f, blush});
    fillEllipse(cv, v, 188, 166, 15, 6.5f, Col{1, 0.55f, 0.6f, blush});
    stroke(cv, v, {149, 160}, {150, 163}, {152, 164}, 1.6f, hex(0xdca08c));
    eyes(cv, v, expr);
    mouth(cv, v, expr);
    // Hair in front: the top of the head, bangs in locks and the side locks.
    fill(cv, v, 60, 10, 240, 150, [](float x, float y) {
        if (!ellipse(150, 104, 86, 88)(x, y)) return false;
        return y < bangsEdge(x) || y < 82;
    }, [](float x, float y) { return mix(kHairLit, kHair, (y - 30) / 70 + (noise(x / 6, 0.5f, 31) - 0.5f) * 0.35f); });
    for (int side = -1; side <= 1; side += 2) {
        stroke(cv, v, {150 + side * 74.0f, 96}, {150 + side * 82.0f, 170}, {150 + side * 72.0f, 238}, 26, kHair, 8);
        stroke(cv, v, {150 + side * 64.0f, 110}, {150 + side * 70.0f, 160}, {150 + side * 62.0f, 206}, 12, kHairDark, 4);
    }
    // The sheen ring on her hair and a feather pin (a kestrel's feather) over her ear.
    stroke(cv, v, {96, 62}, {150, 38}, {204, 62}, 5, Col{1, 0.9f, 0.8f, 0.35f});
    fillPolygon(cv, v, {{202, 66}, {222, 40}, {230, 44}, {212, 74}}, hex(0xc87838));
    for (int i = 0; i < 4; i++) stroke(cv, v, {206.0f + i * 5, 66.0f - i * 6}, {212.0f + i * 5, 66.0f - i * 6}, {216.0f + i * 5, 70.0f - i * 6}, 1.4f, hex(0x6a3a20));
    brows(cv, v, expr);
}

// A dark line around the figure, so that she stands out from any scene.
void outline(Canvas& cv, Col ink, int radius) {
    std::vector<float> a(cv.px.size());
    for (size_t i = 0; i < a.size(); i++) a[i] = cv.px[i].a;
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            float m = 0;
            for (int dy = -radius; dy <= radius; dy++)
                for (int dx = -radius; dx <= radius; dx++) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= cv.w || yy >= cv.h || dx * dx + dy * dy > radius * radius) continue;
                    m = std::max(m, a[(size_t)yy * cv.w + xx]);
                }
            Col& d = cv.at(x, y);
            const float under = m * (1 - d.a);  // the ink behind the figure
            d.r += ink.r * under;
            d.g += ink.g * under;
            d.b += ink.b * under;
            d.a += under;
        }
}

// sprite.png: the three expressions side by side, 300 x 540 each.
std::vector<uint8_t> spriteSheet() {
    Canvas cv(900, 540);
    for (int e = 0; e < 3; e++) {
        Canvas one(300, 540);
        heroine(one, View{}, e);
        outline(one, hex(0x3a2430), 2);
        for (int y = 0; y < 540; y++)
            for (int x = 0; x < 300; x++) cv.at(e * 300 + x, y) = one.at(x, y);
    }
    return toPNG(cv);
}

// face01.FBX: her three faces, 96 x 96 each, in a framed portrait on the window's colour.
std::vector<uint8_t> faceSheet() {
    Canvas cv(288, 96, hex(0x18203c));
    for (int e = 0; e < 3; e++) {
        const float x0 = e * 96.0f;
        fill(cv, View{}, x0 + 3, 3, x0 + 93, 93, roundRect(x0 + 3, 3, x0 + 93, 93, 10),
             [](float, float y) { return mix(hex(0xbfd8f0), hex(0xf2f6fb), y / 96); });
        Canvas face(96, 96);
        heroine(face, View{-48, -35, 0.64f}, e);
        for (int y = 0; y < 96; y++)
            for (int x = 0; x < 96; x++) {
                if (!roundRect(5, 5, 91, 91, 8)(x + 0.5f, y + 0.5f)) continue;
                const Col s = face.at(x, y);
                Col& d = cv.at(e * 96 + x, y);
                d = {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a), 1};
            }
        for (float inset : {3.0f})
            fill(cv, View{}, x0, 0, x0 + 96, 96, [=](float x, float y) {
                return roundRect(x0 + inset - 1, inset - 1, x0 + 97 - inset, 97 - inset, 11)(x, y) &&
                       !roundRect(x0 + inset + 1.5f, inset + 1.5f, x0 + 94.5f - inset, 94.5f - inset, 9)(x, y);
            }, hex(0xd8e2ff));
    }
    const std::vector<uint8_t> bmp = toBMP(cv);
    return FBXencode(bmp.data(), bmp.size(), {}, "BMP");
}

// ---------------------------------------------------------------- window and screens
// msgwin.png: the message window, 760 x 150, a deep blue glass with a light rim.
std::vector<uint8_t> messageWindow() {
    Canvas cv(760, 150);
    fill(cv, View{}, 0, 0, 760, 150, roundRect(1, 1, 759, 149, 14), Col{0.82f, 0.86f, 1.0f, 0.85f});
    fill(cv, View{}, 0, 0, 760, 150, roundRect(3, 3, 757, 147, 12), [](float, float y) {
        return mix(Col{0.07f, 0.09f, 0.20f, 0.86f}, Col{0.03f, 0.04f, 0.11f, 0.9f}, y / 150);
    });
    return toPNG(cv);
}

// plate.png: the name plate's tab, 170 x 36, over the window's top edge.
std::vector<uint8_t> namePlate() {
    Canvas cv(170, 36);
    fill(cv, View{}, 0, 0, 170, 36, roundRect(1, 1, 169, 35, 10), Col{0.82f, 0.86f, 1.0f, 0.95f});
    fill(cv, View{}, 0, 0, 170, 36, roundRect(3, 3, 167, 33, 8), [](float, float y) { return mix(hex(0x3a4a8a), hex(0x1a2450), y / 36); });
    return toPNG(cv);
}

// panel.bmp: the backdrop of the title menu, the save, load and settings screens: deep
// blue with soft light and a faint pattern of feathers.
std::vector<uint8_t> screenBackdrop() {
    Canvas cv(800, 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const float g = std::hypot((x - 400) / 700.0f, (y - 120) / 600.0f);
            Col c = mix(hex(0x24306a), hex(0x0a0e24), g);
            const float n = noise(x / 90.0f, y / 90.0f, 41);
            c = mix(c, hex(0x3a4a90), 0.18f * smooth(0.55f, 0.8f, n));
            c.a = 1;
            cv.at(x, y) = c;
        }
    for (int i = 0; i < 14; i++) {
        const float fx = hash2(i, 1, 51) * 800, fy = hash2(i, 2, 51) * 600, len = 30 + 40 * hash2(i, 3, 51);
        stroke(cv, View{}, {fx, fy}, {fx + len * 0.3f, fy - len * 0.5f}, {fx + len * 0.2f, fy - len}, 5, Col{0.6f, 0.7f, 1.0f, 0.08f}, 1);
    }
    return toBMP(cv);
}

// cur.fbx: the pointer (set 0: five frames of 32 x 32 on the first row) and the page-wait
// icons (a feather that bobs: 32 x 32 frames on the second row; 40 x 40 frames below),
// on the key colour, with hard edges.
std::vector<uint8_t> cursorSheet() {
    Canvas cv(200, 144);
    for (int f = 0; f < 5; f++) {
        const View v{f * 32.0f, 0, 1};
        const std::vector<Pt> arrow{{2, 2}, {2, 24}, {8, 19}, {12, 28}, {16, 26}, {12, 17}, {20, 17}};
        fillPolygon(cv, v, arrow, hex(0x1a1a30));
        std::vector<Pt> inner{{4, 6}, {4, 19}, {8.5f, 15}, {12.5f, 23.5f}, {13.8f, 23}, {9.8f, 14.8f}, {15.5f, 15}};
        const float glow = 0.75f + 0.25f * std::sin(f * 1.25f);
        fillPolygon(cv, v, inner, mix(hex(0xc8d8ff), hex(0xffffff), glow));
    }
    auto feather = [&](float ox, float oy, float size, float bob) {
        const View v{ox, oy + bob, size / 32.0f};
        fillPolygon(cv, v, {{16, 3}, {23, 12}, {21, 22}, {16, 27}, {11, 22}, {9, 12}}, hex(0xffe0a0));
        stroke(cv, v, {16, 5}, {16, 18}, {15, 29}, 1.6f, hex(0x8a5a30));
        for (int i = 0; i < 3; i++) stroke(cv, v, {11, 12.0f + i * 4}, {14, 14.0f + i * 4}, {16, 14.0f + i * 4}, 1, hex(0xc08850));
    };
    const float bob4[4] = {0, 2, 3, 1};
    for (int f = 0; f < 4; f++) feather(f * 32.0f, 32, 30, bob4[f]);
    for (int f = 0; f < 4; f++) feather(f * 40.0f + 4, 64, 32, bob4[f]);
    for (int f = 0; f < 5; f++) feather(f * 40.0f + 4, 104, 32, (float)(f % 3));
    const std::vector<uint8_t> bmp = keyedBMP32(cv, 0x00ff00);
    return FBXencode(bmp.data(), bmp.size(), {}, "BMP");
}

// bird.png: the kestrel hovering, four frames of 64 x 40 (wings up to down).
std::vector<uint8_t> birdSheet() {
    Canvas cv(256, 40);
    for (int f = 0; f < 4; f++) {
        const View v{f * 64.0f + 32, 20, 1};
        const float lift = std::cos(f * M_PI / 2) * 10;
        const Col back = hex(0x8a4a2a), wing = hex(0x6a3a24), tip = hex(0x2a1a18);
        fillPolygon(cv, v, {{-30, -lift - 2}, {-8, -3}, {-6, 3}, {-24, 2 - lift * 0.3f}}, wing);
        fillPolygon(cv, v, {{30, -lift - 2}, {8, -3}, {6, 3}, {24, 2 - lift * 0.3f}}, wing);
        fillPolygon(cv, v, {{-30, -lift - 2}, {-24, 2 - lift * 0.3f}, {-20, -lift * 0.6f}}, tip);
        fillPolygon(cv, v, {{30, -lift - 2}, {24, 2 - lift * 0.3f}, {20, -lift * 0.6f}}, tip);
        fillEllipse(cv, v, 0, 2, 6, 9, back);
        fillPolygon(cv, v, {{-4, 8}, {4, 8}, {6, 18}, {-6, 18}}, back);
        fillEllipse(cv, v, 0, -6, 4.5f, 4.5f, hex(0x9a8070));
    }
    return toPNG(cv);
}

// ---------------------------------------------------------------- sound
constexpr int kRate = 44100;

// A soft plucked tone: a few harmonics under a quick attack and a long decay.
void pluck(std::vector<float>& out, int channels, double start, double hz, double len, float amp, float pan, bool wrap) {
    const int n = (int)(len * kRate), at = (int)(start * kRate);
    const int frames = (int)(out.size() / channels);
    for (int i = 0; i < n; i++) {
        const double t = (double)i / kRate;
        const double env = std::min(1.0, t / 0.01) * std::exp(-t * 3.2 / len) * std::min(1.0, (len - t) / 0.05);
        const double s = std::sin(2 * M_PI * hz * t) + 0.35 * std::sin(4 * M_PI * hz * t) * std::exp(-t * 4) +
                         0.12 * std::sin(6 * M_PI * hz * t) * std::exp(-t * 6);
        int k = at + i;
        if (k >= frames) {
            if (!wrap) break;
            k %= frames;
        }
        const float v = (float)(amp * env * s);
        if (channels == 2) {
            out[(size_t)k * 2] += v * (1 - pan) * 2 / 2;
            out[(size_t)k * 2 + 1] += v * (1 + pan) * 2 / 2;
        } else {
            out[(size_t)k] += v;
        }
    }
}
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }
std::vector<int16_t> toPCM(const std::vector<float>& v, float gain) {
    std::vector<int16_t> s(v.size());
    for (size_t i = 0; i < v.size(); i++) s[i] = (int16_t)std::lround(std::clamp(v[i] * gain, -1.0f, 1.0f) * 32000);
    return s;
}

// A tune of 8 bars of 4 beats: a melody (MIDI notes, 0 = rest, each half a beat long)
// over a broken chord per bar; tails wrap round, so the music loops cleanly.
std::vector<int16_t> tune(double bpm, const std::vector<int>& melody, const std::vector<std::vector<int>>& chords, float bright) {
    const double beat = 60.0 / bpm;
    const int frames = (int)std::lround(beat * 32 * kRate);
    std::vector<float> mixv((size_t)frames * 2);
    for (size_t i = 0; i < melody.size(); i++)
        if (melody[i] > 0) pluck(mixv, 2, i * beat / 2, noteHz(melody[i]), beat * 1.8, 0.22f * bright, 0.15f, true);
    for (size_t bar = 0; bar < chords.size(); bar++)
        for (int k = 0; k < 8; k++) {
            const std::vector<int>& c = chords[bar];
            const int note = c[(size_t)(k < 4 ? k : 8 - k) % c.size()];
            pluck(mixv, 2, bar * 4 * beat + k * beat / 2, noteHz(note), beat * 2.2, 0.11f, -0.25f, true);
        }
    for (size_t bar = 0; bar < chords.size(); bar++)
        pluck(mixv, 2, bar * 4 * beat, noteHz(chords[bar][0] - 12), beat * 4, 0.16f, 0, true);
    return toPCM(mixv, 1.0f);
}

// The music: the day's theme in F major, bright; the evening's in A minor, slower and
// quieter. Eight bars each: the melody in eighth notes, a chord per bar.
struct Theme {
    double bpm;
    std::vector<int> melody;
    std::vector<std::vector<int>> chords;
    float bright;
};
const Theme kThemes[2] = {
    {96,
     {72, 0, 74, 76, 77, 76, 74, 72, 69, 0, 72, 74, 72, 0, 0, 0, 74, 0, 76, 77, 79, 77, 76, 74, 72, 0, 74, 76, 77, 0, 0, 0,
      81, 0, 79, 77, 76, 77, 79, 81, 79, 0, 77, 76, 74, 0, 72, 0, 74, 76, 77, 79, 77, 76, 74, 76, 72, 0, 0, 0, 0, 0, 0, 0},
     {{53, 57, 60, 65}, {50, 57, 62, 65}, {58, 62, 65, 70}, {48, 55, 60, 64}, {53, 57, 60, 65}, {50, 57, 62, 65}, {46, 53, 58, 62}, {48, 55, 60, 64}},
     1.0f},
    {72,
     {69, 0, 0, 72, 71, 0, 69, 0, 67, 0, 0, 64, 65, 0, 0, 0, 62, 0, 65, 69, 67, 0, 65, 64, 64, 0, 0, 0, 0, 0, 0, 0,
      69, 0, 72, 76, 74, 0, 72, 71, 72, 0, 71, 69, 67, 0, 0, 0, 65, 0, 64, 62, 64, 0, 0, 68, 69, 0, 0, 0, 0, 0, 0, 0},
     {{45, 52, 57, 60}, {41, 48, 53, 57}, {50, 57, 62, 65}, {40, 47, 52, 56}, {45, 52, 57, 60}, {41, 48, 53, 57}, {38, 45, 50, 53}, {40, 47, 52, 56}},
     0.85f},
};

// One spoken line of the heroine: voiced syllables on a glottal buzz through two
// formant filters per vowel, a pitch that falls through the phrase (or rises at its end
// for a question), with short pauses at the commas.
std::vector<int16_t> voice(const char* vowels, bool question, float pitch) {
    const int rate = 22050;
    const double syl = 0.14;
    const int n = (int)std::strlen(vowels);
    const int frames = (int)((n * syl + 0.25) * rate);
    std::vector<float> out((size_t)frames);
    struct Formant {
        double f1, f2;
    };
    auto formant = [](char v) -> Formant {
        switch (v) {
            case 'a': return {850, 1400};
            case 'i': return {320, 2700};
            case 'u': return {350, 1500};
            case 'e': return {500, 2200};
            default: return {500, 950};  // o
        }
    };
    double phase = 0, y1a = 0, y2a = 0, y1b = 0, y2b = 0;
    for (int i = 0; i < frames; i++) {
        const double t = (double)i / rate;
        const int k = std::min(n - 1, (int)(t / syl));
        const char v = vowels[k];
        const double within = t / syl - k;
        const double progress = t / (n * syl);
        double f0 = pitch * (1.12 - 0.22 * progress) * (1 + 0.03 * std::sin(2 * M_PI * 5.5 * t));
        if (question && progress > 0.8) f0 *= 1 + (progress - 0.8) * 1.6;
        phase += f0 / rate;
        phase -= std::floor(phase);
        double src = (phase < 0.4 ? std::sin(M_PI * phase / 0.4) : 0) - 0.25;  // a glottal pulse
        src += 0.02 * (hash2(i, 0, 61) - 0.5);
        double env = v == ' ' || t > n * syl ? 0 : smooth(0, 0.2f, (float)within) * smooth(1.0f, 0.7f, (float)within);
        if (k + 1 < n && vowels[k + 1] != ' ' && v != ' ') env = std::max(env, 0.5);  // legato inside a word
        if (v == ' ') env = 0;
        const Formant fm = formant(v == ' ' ? 'a' : v);
        auto reson = [&](double x, double f, double bw, double& y1, double& y2) {
            const double r = std::exp(-M_PI * bw / rate), c = 2 * r * std::cos(2 * M_PI * f / rate);
            const double y = (1 - r) * x + c * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return y;
        };
        const double s = reson(src, fm.f1, 90, y1a, y2a) * 1.0 + reson(src, fm.f2, 140, y1b, y2b) * 0.6;
        out[(size_t)i] = (float)(s * env);
    }
    float peak = 1e-6f;
    for (float f : out) peak = std::max(peak, std::fabs(f));
    return toPCM(out, 0.55f / peak);
}

// A short tone gliding from hz0 to hz1 with a falling envelope (the menu sounds).
std::vector<int16_t> chirp(double hz0, double hz1, int frames, int amplitude) {
    std::vector<int16_t> s((size_t)frames);
    double phase = 0;
    for (int i = 0; i < frames; i++) {
        const double t = (double)i / frames;
        phase += 2 * M_PI * (hz0 + (hz1 - hz0) * t) / 22050;
        s[(size_t)i] = (int16_t)std::lround(amplitude * (1 - t) * (1 - t) * (std::sin(phase) + 0.3 * std::sin(2 * phase)) / 1.3);
    }
    return s;
}
// The kestrel's call: three sharp "kee" notes.
std::vector<int16_t> kestrelCall() {
    const int rate = 22050, frames = rate * 9 / 10;
    std::vector<float> out((size_t)frames);
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < rate / 8; i++) {
            const double t = (double)i / rate;
            const double hz = 3000 + 500 * std::sin(M_PI * t * 8);
            const size_t at = (size_t)(k * rate * 0.22 + i);
            out[at] += (float)(std::sin(2 * M_PI * hz * t) * std::sin(M_PI * t * 8) * 0.5);
        }
    return toPCM(out, 0.8f);
}

// ---------------------------------------------------------------- ending movies
// 800 x 600 at 25 pictures a second: ending 1 a kestrel flying into the setting sun over
// the hills; ending 2 the night over the house, stars twinkling and a shooting star.
std::vector<uint8_t> endingMovie(bool sunset) {
    const int w = 800, h = 600, frames = 100;
    Canvas base(w, h);
    scene(base, sunset ? Time::Evening : Time::Night);
    std::vector<uint32_t> basePx(base.px.size());
    for (size_t i = 0; i < basePx.size(); i++) basePx[i] = packRGB(base.px[i]);
    MpegMovie movie;
    movie.width = w;
    movie.height = h;
    movie.frames = frames;
    movie.bitRate = 3000000;
    movie.gop = 10;
    movie.picture = [&](int f, const MpegPicture& pic) {
        Canvas cv(w, h);
        for (size_t i = 0; i < cv.px.size(); i++) cv.px[i] = hex(basePx[i]);
        const float t = f / (float)(frames - 1);
        if (sunset) {
            // The light fades as the sun sinks; the bird crosses from the tree to the sun.
            fill(cv, View{}, 0, 0, w, h, [](float, float) { return true; }, Col{0.1f, 0.02f, 0.12f, 0.35f * t});
            const float bx = 120 + 360 * t, by = 300 - 120 * t + 14 * std::sin(t * 9);
            const float sz = 1.8f - 0.9f * t, lift = std::cos(f * 0.9f) * 12;
            const View v{bx, by, sz};
            const Col ink = hex(0x201018);
            fillPolygon(cv, v, {{-34, -lift}, {-8, -3}, {-6, 3}, {-26, 3}}, ink);
            fillPolygon(cv, v, {{34, -lift}, {8, -3}, {6, 3}, {26, 3}}, ink);
            fillEllipse(cv, v, 0, 1, 6, 9, ink);
            fillPolygon(cv, v, {{-4, 8}, {4, 8}, {7, 20}, {-7, 20}}, ink);
        } else {
            for (int i = 0; i < 40; i++) {  // twinkling
                const float sx = hash2(i, 8, 71) * 800, sy = hash2(i, 9, 71) * 320;
                const float tw = 0.5f + 0.5f * std::sin(f * 0.5f + i * 1.7f);
                fillEllipse(cv, View{}, sx, sy, 2.4f, 2.4f, Col{1, 1, 0.9f, 0.8f * tw});
            }
            if (f >= 20 && f < 60) {  // the shooting star
                const float p = (f - 20) / 40.0f;
                const Pt head{200 + 420 * p, 60 + 150 * p};
                stroke(cv, View{}, {head.x - 120, head.y - 43}, {head.x - 60, head.y - 21}, head, 0.5f, Col{1, 1, 0.95f, 0.6f * (1 - p)}, 3.5f);
                fillEllipse(cv, View{}, head.x, head.y, 3, 3, Col{1, 1, 1, 1 - p * 0.5f});
            }
        }
        std::vector<uint32_t> rgb(cv.px.size());
        for (size_t i = 0; i < rgb.size(); i++) rgb[i] = packRGB(cv.px[i]);
        MPGfillRGB(pic, 0, 0, w, h, rgb.data(), w);
    };
    // A slow chord that swells and fades, with chimes.
    movie.sound = [=](int64_t first, int n, int16_t* s) {
        const int chord[4] = {sunset ? 57 : 53, sunset ? 64 : 60, sunset ? 69 : 65, sunset ? 72 : 69};
        for (int k = 0; k < n; k++) {
            const double t = (double)(first + k) / kRate;
            const double env = std::min(1.0, t / 0.8) * std::max(0.0, std::min(1.0, (4.0 - t) / 1.2));
            double v = 0;
            for (int c = 0; c < 4; c++) v += std::sin(2 * M_PI * noteHz(chord[c]) * t) * (0.25 + 0.05 * std::sin(t * (1 + c)));
            for (int c = 0; c < 4; c++) {
                const double ct = t - 0.5 - c * 0.7;
                if (ct > 0) v += 0.5 * std::sin(2 * M_PI * noteHz(chord[c] + 24) * ct) * std::exp(-ct * 3);
            }
            const int16_t x = (int16_t)std::lround(std::clamp(v * env * 0.3, -1.0, 1.0) * 30000);
            s[2 * k] = s[2 * k + 1] = x;
        }
    };
    return MPGmovie(movie);
}

void put(const std::string& dir, const char* folder, const char* name, const std::vector<uint8_t>& bytes) {
    PICputFile(dir, folder, name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demopics <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const struct {
        const char* name;
        Time t;
    } scenes[] = {{"bg_day.bmp", Time::Day}, {"bg_eve.bmp", Time::Evening}, {"bg_night.bmp", Time::Night}, {"title.bmp", Time::Title}};
    for (const auto& s : scenes) {
        Canvas cv(800, 600);
        scene(cv, s.t);
        put(dir, "Graph", s.name, toBMP(cv));
    }
    put(dir, "Graph", "wipe.bmp", wipeMask());
    put(dir, "Graph", "panel.bmp", screenBackdrop());
    put(dir, "Graph", "sprite.png", spriteSheet());
    put(dir, "Graph", "face01.FBX", faceSheet());
    put(dir, "Graph", "msgwin.png", messageWindow());
    put(dir, "Graph", "plate.png", namePlate());
    put(dir, "Graph", "bird.png", birdSheet());
    put(dir, "Graph", "cur.fbx", cursorSheet());

    for (int i = 0; i < 2; i++) {
        const Theme& t = kThemes[i];
        put(dir, "Sound", i == 0 ? "bgm01.ogg" : "bgm02.ogg", OGGfile(2, kRate, tune(t.bpm, t.melody, t.chords, t.bright)));
    }
    put(dir, "Sound", "SEcmove.WAV", WAVfile(1, 22050, 16, chirp(1800, 2000, 700, 5000)));
    put(dir, "Sound", "SEok.WAV", WAVfile(1, 22050, 16, chirp(880, 1320, 2600, 9000)));
    put(dir, "Sound", "SEcancel.WAV", WAVfile(1, 22050, 16, chirp(990, 520, 2600, 9000)));
    put(dir, "Sound", "SEbird.WAV", WAVfile(1, 22050, 16, kestrelCall()));
    // The heroine's lines, by the vowels of their syllables (spaces: pauses).
    const struct {
        const char* vowels;
        bool question;
    } lines[] = {
        {"a aoi ia ooi o oo", false},  // 1 a, yatto kita! osoi yo, mou.
        {"ee ooeeu  ooooooo", true},   // 2 nee, oboeteru? kodomo no koro
        {"oooo iieu ao oa", false},    // 3 kotoshi mo kiteru n da yo, hora
        {"eoe ooie aiiaa", false},     // 4 demo ne, kono ie, aki ni wa
        {"aaa aioi ooiio", false},     // 5 dakara, saigo ni mou ichido
        {"ee ooao ouu", true},         // 6 nee. kono ato, dou suru?
        {"ie oa", false},              // 7 mite! tonda!
        {"aiee o aaieueu", true},      // 8 rainen mo, mata kite kureru?
        {"oa oe iaioo ooaae", false},  // 9 hora, kore! futari tomo doro darake
        {"ieaaauaeo oioeaa", false},   // 10 ie wa nakunatte mo, omoide wa
    };
    char name[32];
    for (size_t i = 0; i < sizeof lines / sizeof *lines; i++) {
        std::snprintf(name, sizeof name, "01_%05d.ogg", (int)i + 1);
        put(dir, "Sound", name, OGGfile(1, 22050, voice(lines[i].vowels, lines[i].question, 250 + 6 * (float)(i % 3))));
    }
    put(dir, "Movie", "ending1.mpg", endingMovie(true));
    put(dir, "Movie", "ending2.mpg", endingMovie(false));
    for (const char* f : {"Graph/bg_day.bmp", "Graph/sprite.png", "Graph/face01.FBX", "Graph/cur.fbx", "Sound/bgm01.ogg",
                          "Sound/01_00001.ogg", "Movie/ending1.mpg", "Movie/ending2.mpg"})
        if (!std::filesystem::exists(std::filesystem::path(dir) / f, ec) || std::filesystem::file_size(std::filesystem::path(dir) / f, ec) == 0) {
            std::fprintf(stderr, "demopics: cannot write %s into %s\n", f, dir.c_str());
            return 1;
        }
    return 0;
}
