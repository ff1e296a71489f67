/*
 * Gives each font slot a face and two platform fonts, and hands out the handles by slot and size
 * factor. FNTsetup runs the steps in a fixed order: nominal sizes, the face list, a face for each
 * slot, then the fonts, since each step reads what the one before it left. FNTfont afterwards only
 * looks in the two handle tables. A slot borrows its face name from FontFaceList, so that list has
 * to live as long as the slots use it.
 */
#include "text/font.h"

#include <cstdlib>
#include <cstring>

#include "base/trace.h"
#include "platform/text.h"
#include "script/debug.h"

FontSlot FontSlots[kFontSlots];
FontFace* FontFaceList;
int32_t FontFaceCount;
int32_t FNTroleResult[3];

namespace {

constexpr int32_t kFontTable = 45;  // handles kept per size factor (39 used)
// Both tables are indexed by slot, and 0 stands for no font.
int FontNormal[kFontTable];
int FontDouble[kFontTable];

// Height, then width, for each size; the width is half the height. Slot 38 has size index 38 / 3 =
// 12 and so asks for 120 by 60.
constexpr int32_t kNominal[kFontSizes][2] = {{6, 3},   {8, 4},   {10, 5},  {12, 6},  {16, 8},  {20, 10}, {24, 12},
                                             {30, 15}, {40, 20}, {60, 30}, {80, 40}, {90, 45}, {120, 60}};

// Face names, code page 932.
#define MS_GOTHIC "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"  // ＭＳ ゴシック
#define GOTHIC "\x83\x53\x83\x56\x83\x62\x83\x4E"                         // ゴシック
#define MS_MINCHO "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"                  // ＭＳ 明朝
#define MINCHO "\x96\xBE\x92\xA9"                                         // 明朝
#define DF_GYOSHO "\x82\x63\x82\x65\x8D\x73\x8F\x91\x91\xCC"              // ＤＦ行書体
#define HG_GYOSHO "HG\x8D\x73\x8F\x91\x91\xCC"                            // HG行書体
#define GYOSHO "\x8D\x73\x8F\x91"                                         // 行書
#define FW_DC "\x82\x63\x82\x62"                                          // ＤＣ
#define KAGETSUKI "\x89\x65\x95\x74"                                      // 影付
#define FUKURO "\x91\xDC"                                                 // 袋

// One row for each family, in order of preference. The position of the name that matches becomes
// the role result, so reordering a row changes what FNTroleResult reports.
const char* const kIncludes[3][4] = {
    {MS_GOTHIC, GOTHIC, nullptr, nullptr},
    {MS_MINCHO, MINCHO, nullptr, nullptr},
    {DF_GYOSHO, HG_GYOSHO, GYOSHO, nullptr},
};
// Each row must keep at least one null at its end, because FNTpickFace stops there and knows no
// length.
const char* const kExcludes[3][6] = {
    {"@", "DC", FW_DC, nullptr, nullptr, nullptr},
    {"@", "DC", FW_DC, nullptr, nullptr, nullptr},
    {"@", "DC", FW_DC, KAGETSUKI, FUKURO, nullptr},
};
// Family indexes to try when a family has no face of its own: gothic falls back to mincho, then
// brush; mincho to brush, then gothic; brush to mincho, then gothic.
constexpr int32_t kFallbacks[3][2] = {{1, 2}, {2, 0}, {1, 0}};

// Searches for the widest font of the slot's face whose widest glyph is at most limit:
// the width falls by step from first; words keep the measured height (and width when
// measured is set). Each superseded font is deleted at once.
int searchWidth(FontSlot* w, int32_t height, int32_t first, int32_t step, int32_t limit, bool measured) {
    int font = 0;
    int32_t tryW = first;
    for (;;) {
        const int made = PLTfontCreate(w->faceName, height, tryW, w->weight);
        if (font) PLTfontDestroy(font);
        // After a failed creation this is 0 and the previous font is already gone, so the search
        // returns 0. If only the metrics fail, the font just made is still returned.
        font = made;
        PLTfontMetrics m{};
        if (!font || !PLTfontGetMetrics(font, &m)) break;
        // Later tries ask for the measured height instead of the requested one, so only the width
        // varies from here on.
        height = m.height;
        if (measured) {
            w->height = m.height;
            w->width = m.maxCharWidth;
        }
        // The original had no lower bound and could narrow for ever: stop at width 1.
        if (m.maxCharWidth <= limit || tryW - step < 1) break;
        tryW -= step;
    }
    return font;
}

}  // namespace

// Freeing null does nothing, so this may run when no list exists. Slots still pointing into the
// list must be cleared or given a new face by the caller.
void FNTfreeList() {
    std::free(FontFaceList);
    FontFaceList = nullptr;
    FontFaceCount = 0;
}

void FNTenumerate() {
    FNTfreeList();
    // The first call, without a buffer, only asks for the count; the second fills the array.
    const int n = PLTfontFaces(nullptr, 0);
    if (n <= 0) return;
    PLTfontFace* all = (PLTfontFace*)std::calloc((size_t)n, sizeof(PLTfontFace));
    // There is room for every face reported, so the accepted ones fit without a check in the loop.
    FontFaceList = (FontFace*)std::calloc((size_t)n, sizeof(FontFace));
    if (!all || !FontFaceList) {
        std::free(all);
        FNTfreeList();
        return;
    }
    const int got = PLTfontFaces(all, n);
    // The second call may report another number than the first; testing both keeps the reads
    // within the array and within what was filled.
    for (int i = 0; i < got && i < n; i++) {
        const PLTfontFace& f = all[i];
        // Outline faces of character set 128 and up with a fixed pitch; not the
        // vertical-writing variants.
        if (!f.outline || f.charset < 128 || (f.pitchAndFamily & 3) != 1 || f.name[0] == '@') continue;
        FontFace& d = FontFaceList[FontFaceCount++];
        std::memcpy(d.name, f.name, sizeof d.name);
        d.name[sizeof d.name - 1] = 0;
        d.charset = f.charset;
        d.pitchAndFamily = f.pitchAndFamily;
    }
    std::free(all);
}

int32_t FNTcontains(const char* text, const char* part) {
    if (!text || !part || !*text || !*part) return 0;
    // strncmp stops at the end of text, so a part longer than what remains is simply no match.
    const size_t n = std::strlen(part);
    for (const char* p = text; *p; p = SJISnext(p))
        if (std::strncmp(p, part, n) == 0) return 1;
    return 0;
}

// Charset and pitch are copied, but the name is only pointed to. An index out of range leaves the
// slot as it was.
void FNTsetFace(int32_t slot, int32_t n) {
    if (slot < 0 || slot >= kFontSlots || n < 0 || n >= FontFaceCount) return;
    FontSlots[slot].charset = FontFaceList[n].charset;
    FontSlots[slot].pitchAndFamily = FontFaceList[n].pitchAndFamily;
    FontSlots[slot].faceName = FontFaceList[n].name;
}

int32_t FNTpickFace(int32_t slot, const char* const* includes, const char* const* excludes) {
    if (!includes) return -1;
    // Names are the outer loop, so preference beats list order: a face matching only the second
    // name loses to a later one matching the first, and the result is 0.
    for (int32_t k = 0; includes[k] && *includes[k]; k++) {
        for (int32_t n = 0; n < FontFaceCount; n++) {
            const char* name = FontFaceList[n].name;
            if (!FNTcontains(name, includes[k])) continue;
            bool excluded = false;
            for (int32_t e = 0; excludes && excludes[e] && !excluded; e++) excluded = FNTcontains(name, excludes[e]);
            if (excluded) continue;
            FNTsetFace(slot, n);
            return k;
        }
    }
    return -1;
}

void FNTcreateSlot(int32_t i) {
    if (i < 0 || i >= kFontSlots) return;
    FontSlot* w = &FontSlots[i];
    // Making a slot leaves the measured size in words 0 and 1: a slot made before starts
    // again from the nominal size it kept, or each making would widen it further.
    const bool madeBefore = w->nominalWidth > 0 && w->nominalHeight > 0;
    const int32_t nomW = madeBefore ? w->nominalWidth : w->width;
    const int32_t nomH = madeBefore ? w->nominalHeight : w->height;
    w->nominalWidth = nomW;
    w->nominalHeight = nomH;
    // The old handles are destroyed before the tables are overwritten, so a slot can be made again
    // without leaking fonts.
    if (FontNormal[i]) PLTfontDestroy(FontNormal[i]);
    if (FontDouble[i]) PLTfontDestroy(FontDouble[i]);
    FontNormal[i] = FontDouble[i] = 0;
    const FontSlot saved = *w;
    // For a nominal size of 6 by 3 this asks for height 12 and tries widths 18, 16, 14 and so on
    // until the widest glyph is at most 12. The 64-bit product keeps the range test from
    // overflowing.
    if ((int64_t)4 * nomW < 2048) FontDouble[i] = searchWidth(w, 2 * nomH, 2 * nomW + 12, 2, 4 * nomW, false);
    *w = saved;
    // Only this search is measured, so the slot's height and width describe the normal font. A
    // size of 12 by 6 starts at width 12 with a limit of 12.
    if ((int64_t)2 * nomW < 1024) FontNormal[i] = searchWidth(w, nomH, nomW + 6, 1, 2 * nomW, true);
}

void FNTsetup() {
    TRACE("FNTsetup");
    for (int32_t i = 0; i < kFontSlots; i++) {
        const int32_t size = i / 3;
        // The last two zeros clear the kept nominal size, which makes FNTcreateSlot take height
        // and width as nominal again.
        FontSlots[i] = FontSlot{
            kNominal[size][0], kNominal[size][1], 0, 0, size < 8 ? 600 : 900, 0, 0, 0, 128, 7, 32, 2, 0, nullptr, 0, 0};
    }
    FNTenumerate();
    if (FontFaceCount == 0) DBGprint("FONT: no Japanese fixed-pitch face installed; text is not drawn\n");
    for (int32_t i = 0; i < kFontSlots; i++) {
        const int32_t f = i % 3;
        // With no face of its own the family starts at -1. A hit in the first fallback leaves -1,
        // a miss there and a hit in the second gives -2, and two misses give -3.
        int32_t r = FNTpickFace(i, kIncludes[f], kExcludes[f]);
        for (int32_t k = 0; r < 0 && k < 2; k++) {
            const int32_t fb = kFallbacks[f][k];
            if (FNTpickFace(i, kIncludes[fb], kExcludes[fb]) >= 0) break;
            r--;
        }
        // Each size writes this again with the same value, as slots of one family search the same
        // lists.
        FNTroleResult[f] = r;
    }
    // The handles are cleared here, not destroyed, so fonts of an earlier setup must have gone
    // through FNTrelease first.
    for (int32_t i = 0; i < kFontTable; i++) FontNormal[i] = FontDouble[i] = 0;
    for (int32_t i = 0; i < kFontSlots; i++) FNTcreateSlot(i);
}

void FNTrelease() {
    TRACE("FNTrelease");
    for (int32_t i = 0; i < kFontTable; i++) {
        if (FontNormal[i]) PLTfontDestroy(FontNormal[i]);
        if (FontDouble[i]) PLTfontDestroy(FontDouble[i]);
        FontNormal[i] = FontDouble[i] = 0;
    }
    // The names point into the face list and are cleared before it is freed. Sizes and weights
    // stay until FNTreset or the next setup.
    for (FontSlot& s : FontSlots) s.faceName = nullptr;
    FNTfreeList();
}

void FNTreset() {
    // Releasing comes first because it needs the handles and the list; the slot words are wiped
    // only afterwards.
    FNTrelease();
    for (FontSlot& s : FontSlots) s = FontSlot{};
    for (int32_t& r : FNTroleResult) r = 0;
}

const FontSlot* FNTslot(int32_t slot) { return slot >= 0 && slot < kFontSlots ? &FontSlots[slot] : nullptr; }

int FNTfont(int32_t slot, int32_t s) {
    if (slot < 0 || slot >= kFontSlots) return 0;
    // Any factor other than 2 gives the normal font.
    return s == 2 ? FontDouble[slot] : FontNormal[slot];
}
