#include "text/render.h"

#include <algorithm>
#include <cstring>

#include "input/textedit.h"
#include "base/checked.h"
#include "graphics/fill.h"
#include "graphics/cell.h"
#include "graphics/drawcell.h"
#include "platform/text.h"
#include "script/format.h"
#include "script/modeflags.h"
#include "script/vmstack.h"
#include "text/font.h"
#include "text/msgblock.h"
#include "text/msgwin.h"

uint32_t TextPalette[kTextPalettes][256];
const uint32_t* TextPaletteActive = TextPalette[0];
Rectangle TextExtentBoxes[4];
int32_t ReplayOffsetB[2];

const int8_t TXToutlineOffsets[kOutlineOffsets][2] = {
    {1, 1}, {1, 0},  {0, 1},  {1, -1}, {-1, 1}, {0, -1}, {-1, 0}, {-1, -1}, {2, 2},  {2, 1},   {1, 2},   {2, 0},
    {0, 2}, {2, -1}, {-1, 2}, {2, -2}, {-2, 2}, {1, -2}, {-2, 1}, {0, -2},  {-2, 0}, {-1, -2}, {-2, -1}, {-2, -2},
};

namespace {

constexpr uint32_t kNormal[18] = {0xFF000000, 0xFFA00000, 0xFFC8A000, 0xFF007000, 0xFF000060, 0xFFFF20A0,
                                  0xFF8C3CA0, 0xFF28FFFF, 0xFF0000FF, 0xFFE050FF, 0xFFFF90F0, 0xFFFF0000,
                                  0xFFFFA000, 0xFFFFFF00, 0xFF00F800, 0xFFFFFFFF, 0xFF808080, 0xFF404040};
constexpr uint32_t kDimmed[18] = {0xFF000000, 0xFF780000, 0xFFA07800, 0xFF004800, 0xFF000038, 0xFFD80078,
                                  0xFF641478, 0xFF14D8D8, 0xFF0000D8, 0xFFB832D8, 0xFFD868C8, 0xFFD80000,
                                  0xFF882800, 0xFFD8D800, 0xFF00D800, 0xFFD8D8D8, 0xFF585858, 0xFF181818};
constexpr uint32_t kEntry12[kTextPalettes] = {0xFFFFA000, 0xFF882800, 0xFFFF90F0, 0xFF882800,
                                              0xFFEC8C00, 0xFF882800, 0xFFEC8C00};

// Where the glyphs go: the pixels of the window cell's source surface, or nowhere (the
// pen still moves, so the layout stays the same).
struct Target {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0, width = 0, height = 0;
};

// A colour index of the active table as a pixel; false outside the table.
bool pixelOf(int32_t index, uint32_t* out) {
    if (index < 0 || index > 255) return false;
    *out = (TextPaletteActive[index] & 0xFFFFFFu) | (kTextPixelAlpha << 24);
    return true;
}

void drawGlyph(const Target& t, int font, const char* glyph, int len, int64_t x, int64_t y, int32_t colour,
               int32_t back) {
    uint32_t fg, bg = 0;
    if (!t.pixels || !font || !pixelOf(colour, &fg)) return;
    // Far outside the surface nothing can show; keeps the coordinates in range.
    if (x < -4096 || y < -4096 || x > (int64_t)t.width + 4096 || y > (int64_t)t.height + 4096) return;
    const bool opaque = pixelOf(back, &bg);
    PLTfontDraw(font, glyph, len, t.pixels, t.pitch, t.width, t.height, (int)x, (int)y, fg, opaque, bg);
}

// The shadow and outline passes of one character: its glyph at every offset of the run,
// all in the shadow colour. Where nothing is painted behind the glyphs the passes leave
// the union of the placed glyphs, which the font layer draws in one go; a background, or
// a character far enough out that some placements are skipped, takes the passes one by one.
struct OutlineRun {
    int16_t offsets[2 * kOutlineOffsets];
    int32_t n = 0;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;  // the reach of the offsets
};
OutlineRun outlineRun(int32_t first, int32_t last, int32_t s) {
    OutlineRun r;
    for (int32_t i = first; i <= last; i++) {
        const int64_t dx = (int64_t)TXToutlineOffsets[i][0] * s, dy = (int64_t)TXToutlineOffsets[i][1] * s;
        r.offsets[2 * r.n] = (int16_t)dx;
        r.offsets[2 * r.n + 1] = (int16_t)dy;
        r.minX = r.n ? std::min(r.minX, dx) : dx;
        r.maxX = r.n ? std::max(r.maxX, dx) : dx;
        r.minY = r.n ? std::min(r.minY, dy) : dy;
        r.maxY = r.n ? std::max(r.maxY, dy) : dy;
        r.n++;
    }
    return r;
}
// Draws the run's union of one glyph whose unshifted cell is at (x, y); false when that
// is not the pixels of the passes one by one, and nothing was drawn.
bool drawUnion(const Target& t, int font, const char* glyph, int len, int64_t x, int64_t y, const OutlineRun& r,
               uint32_t fg) {
    if (x + r.minX < -4096 || y + r.minY < -4096 || x + r.maxX > (int64_t)t.width + 4096 ||
        y + r.maxY > (int64_t)t.height + 4096)
        return false;
    return PLTfontDrawUnion(font, glyph, len, t.pixels, t.pitch, t.width, t.height, (int)x, (int)y, fg, r.offsets,
                            r.n) != 0;
}

// One character of message text: "#" and a byte draw that byte full-width, "\" and a
// byte half-width; the NUL after them or after a lead byte is never consumed.
struct Char {
    const char* glyph;
    int32_t len, cols, bytes;
};
Char decode(const char* p) {
    const uint8_t c = (uint8_t)p[0];
    if ((c == '#' || c == '\\') && p[1]) return Char{p + 1, 1, c == '#' ? 2 : 1, 2};
    if (SJISisLead(c) && p[1]) return Char{p, 2, 2, 2};
    return Char{p, 1, 1, 1};
}

Target targetOf(const CellRec* cell) {
    Target t;
    if (!cell) return t;
    DXGLSurface* s = DXGLsurf(cell->srcSurface);
    if (!s) return t;
    if (!DXGLisDibKind(s->kind)) {
        // Text goes into DIB sections: the surface is made one, cleared to the key.
        if (!DXGLcreateSurf((uint32_t)cell->srcSurface & 0xFFFFFFu, s->width, s->height, 0)) return t;
        DXGLfillRect(cell->srcSurface, nullptr, cell->colourKey);
        s = DXGLsurf(cell->srcSurface);
        if (!s) return t;
    }
    if (!s->pixels) return t;
    t.pixels = (uint32_t*)s->pixels;
    t.pitch = s->pitch / 4;
    t.width = s->width;
    t.height = s->height;
    return t;
}

inline int32_t div32(int64_t v, int32_t s) { return (int32_t)(v / s); }

void growStart(int32_t px, int32_t py, int32_t top) {
    for (int b = 0; b < 4; b += 2) {
        Rectangle& e = TextExtentBoxes[b];
        Rectangle& p = TextExtentBoxes[b + 1];
        if (top < e.top) e.top = top;
        if (px < e.left) e.left = px;
        if (py < p.top || (py == p.top && px < p.left)) {
            p.left = px;
            p.top = py;
        }
    }
}

void growEnd(int32_t px, int32_t py) {
    for (int b = 0; b < 4; b += 2) {
        Rectangle& e = TextExtentBoxes[b];
        Rectangle& p = TextExtentBoxes[b + 1];
        if (px > e.right) e.right = px;
        if (py > e.bottom) e.bottom = py;
        if (py > p.bottom || (py == p.bottom && px > p.right)) {
            p.right = px;
            p.bottom = py;
        }
    }
}

// The length of a character string measured as the name plate measures it.
struct Measure {
    int64_t width;
    int32_t bytes, last;
};
Measure measure(const char* text, int32_t advance, int32_t s) {
    Measure m{0, 0, 0};
    for (const char* p = text; *p;) {
        const char* n = SJISnext(p);
        m.last = (int32_t)(n - p);
        m.width += (m.last == 2 ? (int64_t)advance : ((int64_t)advance + 1) / 2) * s;
        p = n;
    }
    m.bytes = (int32_t)std::strlen(text);
    return m;
}

}  // namespace

void TXTresetPalette() {
    for (int32_t t = 0; t < kTextPalettes; t++) {
        std::memset(TextPalette[t], 0, sizeof TextPalette[t]);
        std::memcpy(TextPalette[t], t < 3 ? kNormal : kDimmed, sizeof kNormal);
        TextPalette[t][12] = kEntry12[t];
    }
    TextPaletteActive = TextPalette[0];
}

void TXTreset() {
    TXTresetPalette();
    std::memset(TextExtentBoxes, 0, sizeof TextExtentBoxes);
    std::memset(ReplayOffsetA, 0, sizeof ReplayOffsetA);
    std::memset(ReplayOffsetB, 0, sizeof ReplayOffsetB);
}

void TXTdraw(const char* text) {
    MsgWin* w = CurMsgWin;
    if (!w || !text) return;
    const CellRec* cell = CELLget(CurMsgWinId);
    const Target t = targetOf(cell);
    const int32_t s = MSWsizeFactor(cell);
    const int64_t srcX = cell ? cell->srcX : 0, srcY = cell ? cell->srcY : 0;
    const int body = FNTfont(w->font, s);
    char emph[sizeof w->emphasisText + 1] = {};
    std::memcpy(emph, w->emphasisText, sizeof w->emphasisText);
    const Char e = decode(emph);
    const bool hasEmph = emph[0] != 0;
    const int ruby = hasEmph ? FNTfont(w->rubyFont, s) : 0;
    const int64_t Ea = (int64_t)w->rubyAdvance * s, El = (int64_t)w->rubyLineH * s;
    auto stepOf = [&](int32_t cols) { return (int32_t)((((int64_t)w->advance * cols + 1) / 2) * s); };

    // Outline and shadow passes: the text in the shadow colour at each offset of the run.
    if ((w->flags & 1u) && w->outlineFirst >= 0) {
        const int32_t last = w->outlineLast < kOutlineOffsets - 1 ? w->outlineLast : kOutlineOffsets - 1;
        // In one pass per character when every glyph of the passes that shows is drawn
        // without a background and in one colour; else pass by pass.
        uint32_t fg = 0, rubyFg = 0, bg;
        const bool bodyShows = t.pixels && body && pixelOf(w->shadowColour, &fg);
        const bool rubyShows = t.pixels && hasEmph && ruby && pixelOf(w->rubyShadowColour, &rubyFg);
        const bool united =
            w->outlineFirst <= last && (bodyShows || rubyShows) && !(bodyShows && pixelOf(w->backColour, &bg)) &&
            !(rubyShows && pixelOf(w->rubyBackColour, &bg)) && !(bodyShows && rubyShows && fg != rubyFg);
        const OutlineRun run = united ? outlineRun(w->outlineFirst, last, s) : OutlineRun{};
        int64_t x = srcX + w->penX;
        const int64_t y = srcY + w->penY;
        for (const char* p = text; united && *p;) {
            const Char c = decode(p);
            const int32_t W = stepOf(c.cols);
            // A glyph the font layer cannot unite is drawn pass by pass; so are the rest.
            if (rubyShows && !drawUnion(t, ruby, e.glyph, e.len, x + (W - Ea) / 2, y - El, run, rubyFg))
                for (int32_t k = 0; k < run.n; k++)
                    drawGlyph(t, ruby, e.glyph, e.len, x + (W - Ea) / 2 + run.offsets[2 * k],
                              y - El + run.offsets[2 * k + 1], w->rubyShadowColour, -1);
            if (bodyShows && !drawUnion(t, body, c.glyph, c.len, x, y, run, fg))
                for (int32_t k = 0; k < run.n; k++)
                    drawGlyph(t, body, c.glyph, c.len, x + run.offsets[2 * k], y + run.offsets[2 * k + 1],
                              w->shadowColour, -1);
            x = WRAPadd((int32_t)(x - srcX), W) + srcX;
            p += c.bytes;
        }
        for (int32_t i = united ? last + 1 : w->outlineFirst; i <= last; i++) {
            const int32_t penX = w->penX, penY = w->penY, column = w->column, lines = w->lineCount;
            const int64_t y = (int64_t)TXToutlineOffsets[i][1] * s + srcY + w->penY;
            for (const char* p = text; *p;) {
                const Char c = decode(p);
                const int32_t W = stepOf(c.cols);
                const int64_t x = (int64_t)TXToutlineOffsets[i][0] * s + srcX + w->penX;
                if (hasEmph)
                    drawGlyph(t, ruby, e.glyph, e.len, x + (W - Ea) / 2, y - El, w->rubyShadowColour,
                              w->rubyBackColour);
                drawGlyph(t, body, c.glyph, c.len, x, y, w->shadowColour, w->backColour);
                w->column = WRAPadd(w->column, c.cols);
                w->penX = WRAPadd(w->penX, W);
                p += c.bytes;
            }
            w->penX = penX;
            w->penY = penY;
            w->column = column;
            w->lineCount = lines;
        }
    }

    if (!*text) return;
    growStart(div32(w->penX, s), div32(w->penY, s), div32((int64_t)w->penY - (hasEmph ? El : 0), s));
    // With outline passes the background is already painted: the main pass is clear.
    const bool clear = (w->flags & 1u) != 0;
    const int64_t y = srcY + w->penY;
    for (const char* p = text; *p;) {
        const Char c = decode(p);
        const int32_t W = stepOf(c.cols);
        const int64_t x = srcX + w->penX;
        if (hasEmph)
            drawGlyph(t, ruby, e.glyph, e.len, x + (W - Ea) / 2, y - El, w->rubyColour, clear ? -1 : w->rubyBackColour);
        drawGlyph(t, body, c.glyph, c.len, x, y, w->colour, clear ? -1 : w->backColour);
        w->column = WRAPadd(w->column, c.cols);
        w->penX = WRAPadd(w->penX, W);
        p += c.bytes;
    }
    growEnd(div32(w->penX, s), (int32_t)((int64_t)div32(w->penY, s) + w->lineH));
}

void TXTdrawNamePlate(int32_t scratch, int32_t nameIndex, int32_t character, uint32_t flags, int32_t dx, int32_t dy,
                      int32_t plateFont, int32_t plateColour, int32_t penMode, int32_t penDx, int32_t penDy) {
    MsgWin* w = CurMsgWin;
    if (!w || character < 0 || character >= kNameChars || nameIndex < 0 || nameIndex > 7) return;
    CellRec* cell = CELLget(CurMsgWinId);
    const int32_t s = MSWsizeFactor(cell);
    char name[32 + 1] = {}, reading[32 + 1] = {};
    std::memcpy(name, NameTable[character * 8 + (nameIndex / 2) * 2], 32);
    std::memcpy(reading, NameTable[character * 8 + (nameIndex / 2) * 2 + 1], 32);
    const int32_t f = (int32_t)(flags & 1u);
    const MsgWin saved = *w;

    int32_t px, py;
    if (flags & 0x10u) {
        px = WRAPmul(MSWface(w, kFaceClearX, f), s);
        py = WRAPmul(MSWface(w, kFaceClearY, f), s);
        w->colour = w->rubyColour = MSWface(w, kFacePlateColour, f);
        w->font = MSWresolveFont(MSWface(w, kFacePlateFont, f));
        const uint32_t packed = (uint32_t)MSWface(w, kFacePlateShadow, f);
        w->shadowColour = (int8_t)(packed & 0xFF);
        w->outlineFirst = (int8_t)((packed >> 8) & 0xFF);
        w->outlineLast = (int8_t)((packed >> 16) & 0xFF);
    } else {
        px = WRAPadd(w->penX, WRAPmul(dx, s));
        py = WRAPadd(w->penY, WRAPmul(dy, s));
        w->font = MSWresolveFont(plateFont);
        w->colour = w->rubyColour = plateColour;
    }
    w->fontW = MSWface(w, kFacePlateFontW, f);
    w->fontH = MSWface(w, kFacePlateFontH, f);
    w->advance = MSWface(w, kFacePlateAdvance, f);
    w->lineH = MSWface(w, kFacePlateLineH, f);
    w->plateScratch = scratch;

    const Measure n = measure(name, w->advance, s), r = measure(reading, w->rubyAdvance, s);
    int64_t NW = n.width, RW = r.width;
    const int64_t P = MSWface(w, kFaceClearW, f);
    if (flags & 0x2000000u) {
        // A text narrower than the plate is taken as filling it.
        const int64_t a = w->advance, ra = w->rubyAdvance;
        if (NW >= RW && a < 2 * (((4 - n.last) * a) / 2 + P) / (n.bytes - n.last + 4)) NW = P * s;
        if (NW < RW && ra < 2 * (((4 - r.last) * ra) / 2 + P) / (r.bytes - r.last + 2)) RW = P * s;
    }
    int64_t nameAdv = w->advance, readAdv = w->rubyAdvance, nameOff = 0, readOff = 0;
    if (NW >= RW) {
        if (r.bytes >= 3)
            readAdv = 2 * (NW / s - w->rubyAdvance) / (r.bytes - 2);
        else
            readOff = (NW - (int64_t)w->rubyAdvance * s) / 2;
    } else {
        if (n.bytes >= 3)
            nameAdv = 2 * (RW / s - w->advance) / (n.bytes - 2);
        else
            nameOff = (RW - (int64_t)w->advance * s) / 2;
    }
    if (flags & 0x1000000u) {
        nameOff += (P * s - NW) / 2;
        readOff += (P * s - NW) / 2;
    }

    char escaped[sizeof name * 2];
    const MsgWin body = *w;
    if (nameIndex & 1) {
        const FontSlot* rs = FNTslot(w->rubyFont);
        w->font = w->rubyFont;
        w->fontW = w->rubyFontW;
        w->fontH = w->rubyFontH;
        w->advance = (int32_t)readAdv;
        w->lineH = w->rubyLineH;
        w->colour = w->rubyColour;
        w->penX = (int32_t)(px + readOff);
        w->penY = (int32_t)(py - (int64_t)(rs ? rs->height : 0) * s);
        EDTescapeName(escaped, sizeof escaped, reading);
        TXTdraw(escaped);
        const int32_t column = w->column;
        *w = body;
        w->column = column;
    }
    w->advance = (int32_t)nameAdv;
    w->penX = (int32_t)(px + nameOff);
    w->penY = py;
    EDTescapeName(escaped, sizeof escaped, name);
    TXTdraw(escaped);
    if (cell) cell->dirty = 1;
    const int32_t afterX = w->penX, afterY = w->penY;
    *w = saved;
    w->penX = WRAPadd(penMode & 1 ? afterX : saved.penX, penDx);
    w->penY = WRAPadd(penMode & 1 ? afterY : saved.penY, penDy);
}

namespace {

constexpr int32_t kPrintCell = 0;  // the cell number the temporary window is shown by
constexpr size_t kPrintTextSize = 4096;

// Lays the formatted text out through a temporary window over the renderer's work
// surface and puts the result on dst.
int32_t printText(int32_t dst, int32_t x, int32_t y, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                  int32_t asCell, int32_t font, int32_t advance, int32_t lineH, int32_t supersample, int32_t colour,
                  int32_t outlineFirst, int32_t outlineLast, int32_t shadowColour, int32_t backColour,
                  const char* text) {
    // 1001 is the current page; the work surface is never a destination.
    dst = DXGLpageAlias(dst);
    if (dst == kSurfaceTextWork) return 0;
    const int32_t s = supersample ? 2 : 1;
    const int64_t workW = (int64_t)width * s, workH = (int64_t)height * s;
    if (workW <= 0 || workH <= 0 || workW > kSurfaceMaxSide || workH > kSurfaceMaxSide) return 0;

    // The work surface lies outside the script range (the original used surface 0 and
    // collided with scripts printing into it); it keeps the largest size asked so far.
    SurfaceTextWorkOpen++;
    const DXGLSurface* ws = DXGLsurf(kSurfaceTextWork);
    if (!ws || ws->width < workW || ws->height < workH) {
        const int32_t nw = ws && ws->width > workW ? ws->width : (int32_t)workW;
        const int32_t nh = ws && ws->height > workH ? ws->height : (int32_t)workH;
        if (!DXGLcreateSurf((uint32_t)kSurfaceTextWork, nw, nh, 0)) {
            SurfaceTextWorkOpen--;
            return 0;
        }
    }
    const Rectangle area{0, 0, (int32_t)workW, (int32_t)workH};
    DXGLfillRect(kSurfaceTextWork, &area, kTextKeyColour);

    MsgWin* const savedWin = CurMsgWin;
    const int32_t savedId = CurMsgWinId;
    CellRec* const savedCell = CellTable[kPrintCell];
    const int32_t savedSmooth = SmoothOff, savedSize = TextSize;
    SmoothOff = supersample ? 0 : 1;
    TextSize = TextSizeSetting;

    CellRec cell{};
    CELLsetDefaults(&cell);
    cell.dstSurface = dst;
    cell.posX = dstX;
    cell.posY = dstY;
    cell.srcSurface = kSurfaceTextWork;
    cell.srcW = (int32_t)workW;
    cell.srcH = (int32_t)workH;
    cell.extMode = kExtModeHalve;
    cell.colourKey = kTextKeyColour;
    cell.shown = 1;
    CellTable[kPrintCell] = &cell;

    MsgWin win{};
    win.font = MSWresolveFont(font);
    win.advance = advance < 0 ? MSWsizeWord(0, win.font, false) : advance;
    win.lineH = lineH < 0 ? MSWsizeWord(0, win.font, true) : lineH;
    win.colour = colour;
    win.shadowColour = shadowColour;
    win.backColour = backColour;
    if (outlineFirst >= 0 && outlineLast >= 0 && outlineLast >= outlineFirst) {
        win.flags = 1;
        win.outlineFirst = outlineFirst;
        win.outlineLast = outlineLast;
    }
    win.penX = WRAPmul(WRAPadd(WRAPadd(x, ReplayOffsetB[0]), ReplayOffsetA[0]), s);
    win.penY = WRAPmul(WRAPadd(WRAPadd(y, ReplayOffsetB[1]), ReplayOffsetA[1]), s);
    CurMsgWin = &win;
    CurMsgWinId = kPrintCell;

    const int32_t px = win.penX / s, py = win.penY / s;
    TextExtentBoxes[2] = TextExtentBoxes[3] = Rectangle{px, py, px, py};
    char line[kPrintTextSize];
    for (const char* p = text; *p;) {
        size_t n = 0;
        while (*p && *p != '\r' && *p != '\n') {
            const char* next = SJISnext(p);
            while (p < next) line[n++] = *p++;
        }
        line[n] = 0;
        TXTdraw(line);
        if (*p == '\r' || *p == '\n') {
            const char first = *p++;
            if ((*p == '\r' || *p == '\n') && *p != first) p++;
        } else {
            break;
        }
        win.penX = WRAPmul(x, s);
        win.penY = WRAPadd(win.penY, WRAPmul(win.lineH, s));
    }

    // The result reaches from the work area's origin to the far corner of box B's extent
    // (the original took the first and last pen positions, which cut multi-line text).
    const Rectangle& ext = TextExtentBoxes[2];
    const int64_t outW = ext.right > 0 ? ((int64_t)ext.right * s < workW ? (int64_t)ext.right * s : workW) : 0;
    const int64_t outH = ext.bottom > 0 ? ((int64_t)ext.bottom * s < workH ? (int64_t)ext.bottom * s : workH) : 0;
    if (outW > 0 && outH > 0) {
        if (asCell) {
            cell.srcW = (int32_t)outW;
            cell.srcH = (int32_t)outH;
            // Only supersampled text is halved; 1:1 text is drawn as it stands (the
            // halving mode with smoothing off would show only its top-left quarter).
            if (s == 1) cell.extMode = 0;
            FRMdrawCell(dst, kPrintCell, nullptr);
        } else {
            const Rectangle sr{0, 0, (int32_t)outW, (int32_t)outH};
            const Rectangle dr{WRAPmul(dstX, s), WRAPmul(dstY, s), (int32_t)(WRAPmul(dstX, s) + outW),
                               (int32_t)(WRAPmul(dstY, s) + outH)};
            DXGLblt(kSurfaceTextWork, &sr, dst, &dr, 0xFFFFFFu);
        }
    }

    CellTable[kPrintCell] = savedCell;
    CurMsgWin = savedWin;
    CurMsgWinId = savedId;
    SmoothOff = savedSmooth;
    TextSize = savedSize;
    SurfaceTextWorkOpen--;
    return 1;
}

}  // namespace

int32_t TXTprint(int32_t dst, int32_t x, int32_t y, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                 int32_t asCell, int32_t font, int32_t advance, int32_t lineH, int32_t supersample, int32_t colour,
                 int32_t outlineFirst, int32_t outlineLast, int32_t shadowColour, int32_t backColour,
                 const char* format, const FmtArgs& values) {
    char text[kPrintTextSize];
    FMTformat(text, sizeof text, format ? format : "", values);
    return printText(dst, x, y, dstX, dstY, width, height, asCell, font, advance, lineH, supersample, colour,
                     outlineFirst, outlineLast, shadowColour, backColour, text);
}

int32_t TXTprintEx(int32_t dst, int32_t x, int32_t y, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                   int32_t asCell, int32_t font, int32_t advance, int32_t lineH, int32_t supersample, int32_t colour,
                   int32_t outlineFirst, int32_t outlineLast, int32_t shadowColour, int32_t backColour,
                   const char* format, const VmToken* values, int32_t count) {
    char text[kPrintTextSize];
    FMTtokens(text, sizeof text, format ? format : "", values, count);
    return printText(dst, x, y, dstX, dstY, width, height, asCell, font, advance, lineH, supersample, colour,
                     outlineFirst, outlineLast, shadowColour, backColour, text);
}

// ---------------------------------------------------------------- commands

constexpr int32_t kPrintValues = 16;

void SPrintf(VmToken* t) {
    int32_t surf = VMargIntOr(t, -1), a[12] = {};
    for (int32_t& v : a) VMargInt(t, &v);
    char format[1024] = "";
    VMargStr(t, format);
    VmToken values[kPrintValues];
    int32_t n = 0;
    while (n < kPrintValues && VMargsLeft(t)) VMargToken(t, &values[n++]);
    if (VMreplayGuard()) return;
    // The format is the script's: it goes to the engine's own bounded formatter, never
    // to the C library's.
    TXTprintEx(surf, 0, 0, a[2], a[3], a[0], a[1], 1, a[4], a[5], a[6], 1, a[7], a[8], a[9], a[10], a[11], format,
               values, n);
}
