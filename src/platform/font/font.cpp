// Fonts over fontconfig and FreeType: the Japanese fixed-pitch outline faces of the
// machine, fonts made by cell height, half-width advance and weight, and bi-level
// glyphs drawn one character at a time. The only place these libraries are included.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include "platform/platform.h"
#include "platform/text.h"
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One style of a family: the file that holds it and its weight (OpenType scale).
struct Style {
    std::string file;
    int index = 0;
    int weight = 400;
    FT_Face face = nullptr;  // opened on first use, shared by every font of the style
};
struct Family {
    std::vector<Style> styles;
};

// A run of set pixels in one row of a glyph.
struct Span {
    int16_t y, x0, x1;
};
// The union of a glyph's set pixels placed at each of a list of offsets: an outline
// drawn in one pass.
struct Outline {
    std::vector<int16_t> offsets;  // dx, dy pairs
    std::vector<Span> spans;
};
struct Glyph {
    int left = 0, top = 0, advance = 0;
    std::vector<Span> spans;
    std::vector<Outline> outlines;  // made on first use, one for each offset list
};

struct Font {
    Style* style = nullptr;  // null: a font without glyphs
    FT_F26Dot6 ppemX = 0, ppemY = 0;
    bool fakeBold = false;
    PLTfontMetrics metrics{};
    std::unordered_map<uint32_t, Glyph> glyphs;  // by code page 932 code
};

FT_Library g_ft = nullptr;
bool g_listed = false;
std::vector<PLTfontFace> g_faces;
std::map<std::string, std::shared_ptr<Family>> g_families;  // by code page 932 name
std::vector<std::unique_ptr<Font>> g_fonts;                 // handle h is g_fonts[h - 1]

// A name that converts to code page 932 without loss.
bool toCp932(const char* utf8, char* out, size_t cap) {
    const std::string s = SJISfromUtf8(utf8);
    if (s.empty() || s.size() >= cap || SJIStoUtf8(s.c_str()) != utf8) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

void listFaces() {
    if (g_listed) return;
    g_listed = true;
    if (!FcInit()) return;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_LANG, FC_FILE, FC_INDEX, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!set) return;
    for (int i = 0; i < set->nfont; i++) {
        FcPattern* p = set->fonts[i];
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        if (spacing != FC_MONO && spacing != FC_DUAL) continue;
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) != FcResultMatch ||
            FcLangSetHasLang(langs, (const FcChar8*)"ja") != FcLangEqual)
            continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        Style style{(const char*)file, index, (int)FcWeightToOpenType(weight), nullptr};
        // Every localised name of the family names the same styles.
        std::shared_ptr<Family> family;
        std::vector<std::string> names;
        FcChar8* name = nullptr;
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; k++) {
            char cp[kPLTfaceNameSize];
            if (!toCp932((const char*)name, cp, sizeof cp) || cp[0] == '@') continue;
            names.push_back(cp);
            auto it = g_families.find(cp);
            if (it != g_families.end()) family = it->second;
        }
        if (names.empty()) continue;
        if (!family) family = std::make_shared<Family>();
        family->styles.push_back(style);
        for (const std::string& n : names) g_families.emplace(n, family);
    }
    FcFontSetDestroy(set);
    for (const auto& [name, family] : g_families) {
        // Regular styles first, so that equal weights pick the same file on every machine.
        std::sort(family->styles.begin(), family->styles.end(), [](const Style& a, const Style& b) {
            return a.weight != b.weight ? a.weight < b.weight : a.file != b.file ? a.file < b.file : a.index < b.index;
        });
        PLTfontFace f{};
        std::memcpy(f.name, name.c_str(), name.size() + 1);
        f.charset = 128;
        f.pitchAndFamily = 0x31;  // fixed pitch, modern family
        f.outline = 1;
        g_faces.push_back(f);
    }
}

FT_Face openStyle(Style* s) {
    if (s->face) return s->face;
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) {
        g_ft = nullptr;
        return nullptr;
    }
    if (FT_New_Face(g_ft, s->file.c_str(), s->index, &s->face) != 0) s->face = nullptr;
    return s->face;
}

int sysFaces(PLTfontFace* out, int max) {
    listFaces();
    const int n = (int)g_faces.size();
    for (int i = 0; i < n && i < max; i++) out[i] = g_faces[i];
    return n;
}

Font* fontOf(int h) { return h > 0 && (size_t)h <= g_fonts.size() ? g_fonts[h - 1].get() : nullptr; }

int sysCreate(const char* faceName, int height, int width, int weight) {
    listFaces();
    auto font = std::make_unique<Font>();
    Style* style = nullptr;
    if (faceName && *faceName) {
        auto it = g_families.find(faceName);
        if (it != g_families.end() && !it->second->styles.empty()) {
            // The style nearest the weight asked for; a bold request on a face without a
            // bold style is emboldened.
            int best = -1;
            for (size_t i = 0; i < it->second->styles.size(); i++) {
                const int d = std::abs(it->second->styles[i].weight - weight);
                if (best < 0 || d < std::abs(it->second->styles[best].weight - weight)) best = (int)i;
            }
            style = &it->second->styles[best];
            font->fakeBold = weight >= 600 && style->weight < 600;
        }
    }
    FT_Face face = style ? openStyle(style) : nullptr;
    if (height == 0) height = 12;
    if (face && FT_IS_SCALABLE(face)) {
        int asc = face->ascender, desc = -face->descender;
        if (const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
            os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        }
        if (asc + desc <= 0) asc = face->units_per_EM, desc = 0;
        const int64_t upem = face->units_per_EM;
        // A positive height is the cell height, a negative one the em height, as for GDI.
        const int64_t cell = height > 0 ? height : (-(int64_t)height * (asc + desc) + upem / 2) / upem;
        font->ppemY = height > 0 ? (FT_F26Dot6)((int64_t)height * 64 * upem / (asc + desc)) : -(int64_t)height * 64;
        // The width is the half-width advance: a full-width glyph spans two of it.
        font->ppemX = width > 0 ? (FT_F26Dot6)width * 128 : font->ppemY;
        // The widest glyph of a fixed-pitch Japanese face is a full-width one: the advance
        // of "あ" stands for all of them.
        int64_t maxAdv = upem;
        FT_Fixed adv = 0;
        if (const FT_UInt g = FT_Get_Char_Index(face, 0x3042);
            g && FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) == 0 && adv > 0)
            maxAdv = adv;
        font->metrics.height = (int)cell;
        font->metrics.ascent = (int)((cell * asc + (asc + desc) / 2) / (asc + desc));
        font->metrics.maxCharWidth = (int)((font->ppemX * maxAdv / upem + 32) / 64) + (font->fakeBold ? 1 : 0);
        font->style = style;
    } else {
        // No face: the cell keeps the size asked for, nothing is drawn.
        font->metrics.height = height > 0 ? height : -height;
        font->metrics.ascent = font->metrics.height * 7 / 8;
        font->metrics.maxCharWidth = width > 0 ? 2 * width : font->metrics.height;
    }
    for (size_t i = 0; i < g_fonts.size(); i++) {
        if (!g_fonts[i]) {
            g_fonts[i] = std::move(font);
            return (int)i + 1;
        }
    }
    g_fonts.push_back(std::move(font));
    return (int)g_fonts.size();
}

void sysDestroy(int h) {
    if (fontOf(h)) g_fonts[h - 1].reset();
}

int sysMetrics(int h, PLTfontMetrics* out) {
    const Font* f = fontOf(h);
    if (!f || !out) return 0;
    *out = f->metrics;
    return 1;
}

// The Unicode code point of one code page 932 character; 0 when it has none. One
// converter serves every glyph (opening one costs more than rendering a glyph).
uint32_t codePoint(const char* ch, int len) {
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == (iconv_t)-1) return 0;
    char in[2] = {ch[0], len > 1 ? ch[1] : '\0'};
    char* ip = in;
    size_t inLeft = (size_t)len;
    uint32_t out[2] = {};
    char* op = (char*)out;
    size_t outLeft = sizeof out;
    const size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (r == (size_t)-1 || inLeft != 0 || outLeft != sizeof out - 4) return 0;
    return out[0];
}

Glyph& glyphOf(Font* f, const char* ch, int len) {
    uint32_t key = (uint8_t)ch[0];
    if (len > 1) key = key << 8 | (uint8_t)ch[1];
    auto it = f->glyphs.find(key);
    if (it != f->glyphs.end()) return it->second;
    Glyph& g = f->glyphs[key];
    const int half = (int)((f->ppemX / 2 + 32) / 64);
    g.advance = (len > 1 ? 2 * half : half) + (f->fakeBold ? 1 : 0);
    FT_Face face = f->style ? openStyle(f->style) : nullptr;
    const uint32_t cp = codePoint(ch, len);
    if (!face || cp < 0x20 || cp == 0x7F) return g;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) return g;
    if (FT_Set_Char_Size(face, f->ppemX, f->ppemY, 72, 72) != 0) return g;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && f->fakeBold) {
        // Synthetic bold: the outline grows by about a 24th of the em sideways.
        const FT_Pos strength = std::max<FT_Pos>(64, f->ppemY / 24);
        FT_Outline_EmboldenXY(&slot->outline, strength, 0);
    }
    g.advance = (int)((slot->advance.x + 32) >> 6) + (f->fakeBold ? 1 : 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.rows > 4096 || b.width > 4096) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // Runs of set pixels, 64 pixels of a row at a time: the bytes of the bitmap put in one
    // word with pixel 0 in the top bit, the run edges found by counting leading bits.
    const int width = (int)b.width;
    g.spans.reserve((size_t)b.rows * 4);
    for (int y = 0; y < (int)b.rows; y++) {
        const uint8_t* row = b.buffer + (ptrdiff_t)y * b.pitch;
        int start = -1;
        for (int x0 = 0; x0 < width; x0 += 64) {
            const int n = std::min(64, width - x0);
            uint64_t v = 0;
            for (int k = 0; k < (n + 7) / 8; k++) v |= (uint64_t)row[x0 / 8 + k] << (56 - 8 * k);
            if (n < 64) v &= ~0ull << (64 - n);  // the bits past the width clear
            for (int x = 0; x < n;) {
                // The next edge: the first clear bit inside a run, the first set one outside.
                const uint64_t rest = (start >= 0 ? ~v : v) << x;
                const int to = rest ? x + __builtin_clzll(rest) : 64;
                if (to >= n) break;
                if (start >= 0) {
                    g.spans.push_back(Span{(int16_t)y, (int16_t)start, (int16_t)(x0 + to)});
                    start = -1;
                } else {
                    start = x0 + to;
                }
                x = to;
            }
        }
        if (start >= 0) g.spans.push_back(Span{(int16_t)y, (int16_t)start, (int16_t)width});
    }
    return g;
}

// Offsets of at most this many pixels each way: the union is formed in rows of bits.
constexpr int kOutlineReach = 32;

// The union of the glyph's spans at the n offsets, as spans again: each row a run of
// 64-bit words with the glyph's own bits placed kOutlineReach bits in, so that every
// offset shifts them to a non-negative place.
Outline outlineOf(const Glyph& g, const int16_t* offsets, int n) {
    Outline o;
    o.offsets.assign(offsets, offsets + 2 * n);
    if (g.spans.empty()) return o;
    // The reach of the offsets each way: the glyph's bits sit rx bits and ry rows in.
    int rx = 0, ry = 0;
    for (int k = 0; k < n; k++) {
        rx = std::max(rx, std::abs((int)offsets[2 * k]));
        ry = std::max(ry, std::abs((int)offsets[2 * k + 1]));
    }
    int x1 = 0;
    for (const Span& sp : g.spans) x1 = std::max<int>(x1, sp.x1);
    const int rows = g.spans.back().y + 1;
    const int words = (x1 + 2 * rx + 63) / 64;
    // Work rows kept from one glyph to the next (text is drawn on one thread).
    static std::vector<uint64_t> own, all;
    own.assign((size_t)rows * words, 0);
    for (const Span& sp : g.spans) {
        // Bits x0 to x1 - 1, a word at a time.
        for (int x = sp.x0 + rx, end = sp.x1 + rx; x < end;) {
            const int m = std::min(end - x, 64 - x % 64);
            own[(size_t)sp.y * words + x / 64] |= (m == 64 ? ~0ull : ((1ull << m) - 1)) << (x % 64);
            x += m;
        }
    }
    const int urows = rows + 2 * ry;
    all.assign((size_t)urows * words, 0);
    for (int k = 0; k < n; k++) {
        const int dx = offsets[2 * k], dy = offsets[2 * k + 1];
        for (int r = 0; r < rows; r++) {
            const uint64_t* in = &own[(size_t)r * words];
            uint64_t* out = &all[(size_t)(r + dy + ry) * words];
            for (int wd = 0; wd < words; wd++) {
                uint64_t v;
                if (dx == 0)
                    v = in[wd];
                else if (dx > 0)
                    v = in[wd] << dx | (wd > 0 ? in[wd - 1] >> (64 - dx) : 0);
                else
                    v = in[wd] >> -dx | (wd + 1 < words ? in[wd + 1] << (64 + dx) : 0);
                out[wd] |= v;
            }
        }
    }
    // Runs of set bits, found a word at a time.
    const int bits = 64 * words;
    auto bitAt = [&](const uint64_t* row, int x) { return x < bits && (row[x / 64] >> (x % 64) & 1); };
    o.spans.reserve(g.spans.size() + (size_t)urows);
    for (int r = 0; r < urows; r++) {
        const uint64_t* row = &all[(size_t)r * words];
        for (int x = 0; x < bits;) {
            const uint64_t set = row[x / 64] >> (x % 64);
            if (!(set & 1)) {
                x += set ? __builtin_ctzll(set) : 64 - x % 64;
                continue;
            }
            const int x0 = x;
            do {
                const uint64_t clear = ~(row[x / 64] >> (x % 64));
                x += clear ? __builtin_ctzll(clear) : 64 - x % 64;
            } while (bitAt(row, x));
            o.spans.push_back(Span{(int16_t)(r - ry), (int16_t)(x0 - rx), (int16_t)(x - rx)});
        }
    }
    return o;
}

// Sets the pixels of spans placed at (ox, oy), clipped to the buffer.
void fillSpans(const std::vector<Span>& spans, uint32_t* pixels, int pitch, int w, int hgt, int64_t ox, int64_t oy,
               uint32_t fg) {
    for (const Span& sp : spans) {
        const int64_t yy = oy + sp.y;
        if (yy < 0 || yy >= hgt) continue;
        const int64_t x0 = std::max<int64_t>(ox + sp.x0, 0), x1 = std::min<int64_t>(ox + sp.x1, w);
        if (x0 < x1) std::fill(pixels + yy * pitch + x0, pixels + yy * pitch + x1, fg);
    }
}

int sysDrawUnion(int h, const char* ch, int len, uint32_t* pixels, int pitch, int w, int hgt, int x, int y, uint32_t fg,
                 const int16_t* offsets, int n) {
    Font* f = fontOf(h);
    if (!f || !ch || len < 1 || len > 2 || !offsets || n < 1) return 0;
    for (int k = 0; k < 2 * n; k++)
        if (offsets[k] < -kOutlineReach || offsets[k] > kOutlineReach) return 0;
    Glyph& g = glyphOf(f, ch, len);
    const Outline* o = nullptr;
    for (const Outline& c : g.outlines)
        if ((int)c.offsets.size() == 2 * n && std::equal(c.offsets.begin(), c.offsets.end(), offsets)) o = &c;
    if (!o) {
        g.outlines.push_back(outlineOf(g, offsets, n));
        o = &g.outlines.back();
    }
    if (pixels)
        fillSpans(o->spans, pixels, pitch, w, hgt, (int64_t)x + g.left, (int64_t)y + f->metrics.ascent - g.top, fg);
    return 1;
}

int sysDraw(int h, const char* ch, int len, uint32_t* pixels, int pitch, int w, int hgt, int x, int y, uint32_t fg,
            int opaque, uint32_t bg) {
    Font* f = fontOf(h);
    if (!f || !ch || len < 1 || len > 2) return 0;
    const Glyph& g = glyphOf(f, ch, len);
    if (!pixels) return g.advance;
    if (opaque) {
        const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>((int64_t)x + g.advance, w);
        const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>((int64_t)y + f->metrics.height, hgt);
        for (int64_t yy = y0; yy < y1; yy++)
            for (int64_t xx = x0; xx < x1; xx++) pixels[yy * pitch + xx] = bg;
    }
    fillSpans(g.spans, pixels, pitch, w, hgt, (int64_t)x + g.left, (int64_t)y + f->metrics.ascent - g.top, fg);
    return g.advance;
}

const PLTfontBackend kSystemFonts = {sysFaces, sysCreate, sysDestroy, sysMetrics, sysDraw, sysDrawUnion};
const PLTfontBackend* g_fontBackend = &kSystemFonts;

}  // namespace

void PLTfontUse(const PLTfontBackend* backend) { g_fontBackend = backend ? backend : &kSystemFonts; }
int PLTfontFaces(PLTfontFace* out, int max) { return g_fontBackend->faces(out, max); }
int PLTfontCreate(const char* face, int height, int width, int weight) {
    return g_fontBackend->create(face, height, width, weight);
}
void PLTfontDestroy(int font) { g_fontBackend->destroy(font); }
int PLTfontGetMetrics(int font, PLTfontMetrics* out) { return g_fontBackend->metrics(font, out); }
int PLTfontDraw(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y, uint32_t fg,
                int opaque, uint32_t bg) {
    return g_fontBackend->draw(font, ch, len, pixels, pitch, w, h, x, y, fg, opaque, bg);
}
int PLTfontDrawUnion(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y,
                     uint32_t fg, const int16_t* offsets, int n) {
    if (!g_fontBackend->drawUnion) return 0;
    return g_fontBackend->drawUnion(font, ch, len, pixels, pitch, w, h, x, y, fg, offsets, n);
}
