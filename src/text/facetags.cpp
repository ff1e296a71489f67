/*
 * Carries out the message tags for ruby, emphasis, faces, names and voices on the current message
 * window. Each handler reads its arguments first, then calls MSWbeginTag, also when the arguments
 * turn out unusable. TagFaceInit fills one of two face parameter sets, which TagFace later reads
 * to pick a tile from a sheet, draw the speaker's plate and set the text defaults. Names are
 * escaped before they are drawn, and both ruby tags share MSWdrawRuby. During a page replay
 * TagFace just sets the layout and TagVoice just records.
 */
#include "text/facetags.h"

#include <cstdio>
#include <cstring>

#include "input/textedit.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "vm/celltask.h"
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "platform/text.h"
#include "input/globalsave.h"
#include "text/pagestate.h"
#include "script/modeflags.h"
#include "vm/interp.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"
#include "sound/voice.h"
#include "text/font.h"
#include "text/msgblock.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/pagewait.h"
#include "text/render.h"

namespace {


struct Width {
    int64_t width;
    int32_t bytes;
};
// The width is in scaled units: a two-byte character counts a full advance, a one-byte one half,
// rounded up. With advance 25 and factor 2 they add 50 and 26.
Width measure(const char* text, int32_t advance, int32_t s) {
    Width m{0, 0};
    for (const char* p = text; *p;) {
        const char* n = SJISnext(p);
        m.width += (n - p == 2 ? (int64_t)advance : ((int64_t)advance + 1) / 2) * s;
        p = n;
    }
    m.bytes = (int32_t)std::strlen(text);
    return m;
}

// Name k of character c (k + 8c), or null when either lies outside the table.
const char* nameOf(int32_t k, int32_t c) {
    if (k < 0 || k >= kNamesPerChar || c < 0 || c >= kVoiceChars) return nullptr;
    return VOCname(c * kNamesPerChar + k);
}

// A name as plain characters: the renderer's "#" and backslash are escaped.
void drawName(const char* name) {
    char plain[kNameBytes + 1] = {}, escaped[2 * kNameBytes + 2];
    std::memcpy(plain, name, kNameBytes);
    EDTescapeName(escaped, sizeof escaped, plain);
    MsgWin* w = CurMsgWin;
    // Measured on the unescaped text, as the escapes would count as characters. The pen is then
    // set from this width, whatever TXTdraw did to it.
    const Width m = measure(plain, w->advance, MSWcurFactor());
    const int32_t x = w->penX, advance = w->advance;
    TXTdraw(escaped);
    w->penX = WRAPadd(x, (int32_t)m.width);
    w->advance = advance;
    MSWmarkDirty();
}

void stopVoiceSlot(int32_t slot) {
    if (slot >= 0 && slot < kVoiceSlots) SNDstopChannel(SEKWaitChannels[slot]);
}

}  // namespace

// Draws ruby over base so that both fit the wider of the two widths, and leaves the pen at that
// width's end. The ruby is drawn first under borrowed styles, then the window is restored for the
// base.
void MSWdrawRuby(const char* base, const char* ruby) {
    MsgWin* w = CurMsgWin;
    if (!w) return;
    const int32_t s = MSWcurFactor();
    const Width b = measure(base, w->advance, s), r = measure(ruby, w->rubyAdvance, s);
    const int64_t W = b.width > r.width ? b.width : r.width;
    int64_t baseOff = 0, baseAdv = w->advance, rubyOff = 0, rubyAdv = w->rubyAdvance;
    // Under 3 bytes means one two-byte character or two one-byte ones at most, placed as one
    // centred character: at factor 1, 24 wide under a ruby of 60 starts at 18. Longer text is
    // stretched so its last character ends flush: advance 24, 4 bytes and a ruby of 72 give (72 -
    // 24) * 2 / 2 = 48, so characters start at 0 and 48.
    if (r.width > b.width) {
        if (b.bytes < 3) baseOff = (r.width - (int64_t)w->advance * s) / 2;
        else baseAdv = ((r.width / s - w->advance) * 2) / (b.bytes - 2);
    } else {
        // The same rule for the ruby; the test also keeps the divisor r.bytes - 2 at 1 or more.
        if (r.bytes < 3) {
            rubyOff = (b.width - (int64_t)w->rubyAdvance * s) / 2;
            rubyAdv = 0;
        } else {
            rubyAdv = ((b.width / s - w->rubyAdvance) * 2) / (r.bytes - 2);
        }
    }
    const MsgWin kept = *w;
    const FontSlot* rs = FNTslot(w->rubyFont);
    w->penX = (int32_t)(kept.penX + rubyOff);
    w->penY = (int32_t)(kept.penY - (int64_t)(rs ? rs->height : 0) * s);
    w->font = kept.rubyFont;
    w->fontW = kept.rubyFontW;
    w->fontH = kept.rubyFontH;
    w->advance = (int32_t)rubyAdv;
    w->lineH = kept.rubyLineH;
    w->colour = kept.rubyColour;
    w->backColour = kept.rubyBackColour;
    w->shadowColour = kept.rubyShadowColour;
    w->outlineFirst = kept.rubyOutlineFirst;
    w->outlineLast = kept.rubyOutlineLast;
    TXTdraw(ruby);
    // The one field taken over from the ruby's drawing; the rest of the window goes back to the
    // copy.
    const int32_t column = w->column;
    *w = kept;
    w->column = column;
    w->penX = (int32_t)(kept.penX + baseOff);
    w->advance = (int32_t)baseAdv;
    TXTdraw(base);
    w->penX = (int32_t)(kept.penX + W);
    w->advance = kept.advance;
    MSWmarkDirty();
}

void TagRuby(VmToken* t) {
    char base[1024] = {}, ruby[1024] = {};
    VMargStr(VMargStr(t, base), ruby);
    MSWbeginTag();
    MSWdrawRuby(base, ruby);
}

void TagEmphasis(VmToken* t) {
    char text[1024] = {};
    VMargStr(t, text);
    MsgWin* w = MSWbeginTag();
    std::memset(w->emphasisText, 0, sizeof w->emphasisText);
    const size_t n = (size_t)(SJISnext(text) - text);
    std::memcpy(w->emphasisText, text, n);
}

void TagFaceInit(VmToken* t) {
    // The argument order of the tag, as face parameter numbers.
    static const int32_t kOrder[kFaceParams] = {
        kFaceTileW,       kFaceTileH,        kFaceTileCols,     kFaceOriginX,     kFaceOriginY,     kFaceTextX,
        kFaceTextY,       kFaceColour,       kFaceFont,         kFaceFontW,       kFaceFontH,       kFaceAdvance,
        kFaceLineH,       kFaceRubyColour,   kFaceRubyFont,     kFaceRubyFontW,   kFaceRubyFontH,   kFaceRubyAdvance,
        kFaceRubyLineH,   kFacePlateFlags,   kFaceClearX,       kFaceClearY,      kFaceClearW,      kFaceClearH,
        kFacePlateColour, kFacePlateFont,    kFacePlateFontW,   kFacePlateFontH,  kFacePlateAdvance, kFacePlateLineH,
        kFacePlateShadow};
    const int32_t set = VMargIntOr(t) != 0 ? 1 : 0;
    int32_t v[kFaceParams];
    // The first seven, tile geometry and text origin, default to 0; for the others -1 stands for
    // not given, which TagFace's take skips where its minimum is 0.
    for (int32_t i = 0; i < kFaceParams; i++) v[i] = VMargIntOr(t, i < 7 ? 0 : -1);
    MsgWin* w = MSWbeginTag();
    for (int32_t i = 0; i < kFaceParams; i++) MSWface(w, kOrder[i], set) = v[i];
}

void TagFaceConv(VmToken* t) {
    const int32_t i = VMargIntOr(t);
    int32_t v[6];
    for (int32_t& x : v) x = VMargIntOr(t);
    MSWbeginTag();
    if (i != 0 && i != 1) return;  // two entries only
    PlateParams[i] = PlateParamsRec{v[0], v[1], v[2], v[3], v[4], v[5]};
}

void TagFace(VmToken* t) {
    int32_t a = VMargIntOr(t), b = VMargIntOr(t);
    MsgWin* w = MSWbeginTag();
    CellRec* win = CELLget(CurMsgWinId);
    const int32_t s = MSWcurFactor();
    const bool replay = MSWinReplay();
    // Set 0 goes with sheet 0, set 1 with the others. Chosen here too because a replay skips the
    // loop.
    int32_t set = a != 0 ? 1 : 0;
    for (int32_t attempt = 0; !replay && attempt < 2; attempt++) {
        set = a != 0 ? 1 : 0;
        if (PlateState != 0 && win) {
            const int64_t x = (int64_t)MSWface(w, kFaceClearX, set) * s, y = (int64_t)MSWface(w, kFaceClearY, set) * s;
            MSWfillKey(win, x, y, x + (int64_t)MSWface(w, kFaceClearW, set) * s,
                       y + (int64_t)MSWface(w, kFaceClearH, set) * s);
            win->dirty = 1;
        }
        CellRec* face = CELLget(kFaceCell);
        const int32_t cols = MSWface(w, kFaceTileCols, set);
        if (!face || cols < 1 || (MSWpageKindFlags(PageKind) & 0x80u)) break;
        // GlobalVars[60] names the sheet held; here it changes on a successful load alone, so a
        // failed one is tried again by the next tag.
        if (GlobalVars[60] != a) {
            char name[32];
            std::snprintf(name, sizeof name, "face%02d.FBX", a);
            if (DXGLloadSurf(kFaceSurface, name, 0)) GlobalVars[60] = a;
        }
        const int32_t tw = MSWface(w, kFaceTileW, set), th = MSWface(w, kFaceTileH, set);
        // Tile 7 with 4 columns of 96 x 120 lies at (3 * 96, 1 * 120) = (288, 120).
        const int64_t sx = (int64_t)(b % cols) * tw, sy = (int64_t)(b / cols) * th;
        const DXGLSurface* sheet = DXGLsurf(kFaceSurface);
        const bool inside = sheet && b >= 0 && tw > 0 && th > 0 && sx + tw <= sheet->width && sy + th <= sheet->height;
        if (inside) {
            face->srcX = (int32_t)sx;
            face->srcY = (int32_t)sy;
            face->srcW = tw;
            face->srcH = th;
            face->originX = MSWface(w, kFaceOriginX, set);
            face->originY = MSWface(w, kFaceOriginY, set);
            face->dirty = 1;
            GlobalVars[61] = b;
        } else if (a != 0) {
            // The default sheet holds one face per character, at the character's tile.
            b = a;
            // Sheet 5 with tile 40 out of range becomes sheet 0, tile 5.
            a = 0;
            continue;
        } else {
            face->dirty = 0;
        }
        // The name plate of the speaker.
        const int32_t c = a != 0 ? a : b;
        // c is the speaker: the sheet number, or on sheet 0 the tile number.
        const uint32_t pf = (uint32_t)MSWface(w, kFacePlateFlags, set);
        const uint32_t plate = c >= 0 && c < kVoiceChars ? (uint32_t)VoiceFace[c] : 0;
        if ((pf & 0x80u) && (plate & 0x80u)) {
            uint32_t mode = (uint32_t)set + 16;
            if (pf & 0x40u) mode += 0x1000000u;
            else if (pf & 0x20u) mode += 0x2000000u;
            if (CurPageNumber >= 0 && !(CurPageAttr & 1u)) SmoothOff = SmoothOffSetting;
            TXTdrawNamePlate(1001, (int32_t)(plate & 0xF), c, mode, 0, 0, 0, 0, 0, 0, 0);
        }
        break;
    }
    // The face layout: the text origin and the default styles the set gives.
    w->textOriginX = MSWface(w, kFaceTextX, set);
    w->textOriginY = MSWface(w, kFaceTextY, set);
    auto take = [&](int32_t& dst, int32_t k, int32_t min) {
        const int32_t v = MSWface(w, k, set);
        if (v >= min) dst = v;
    };
    take(w->defColour, kFaceColour, 0);
    // Fonts accept values from -99 up, so here the default of -1 is taken over as a font number,
    // unlike the styles with minimum 0.
    take(w->defFont, kFaceFont, -99);
    take(w->defFontW, kFaceFontW, 0);
    take(w->defFontH, kFaceFontH, 0);
    take(w->defAdvance, kFaceAdvance, 0);
    take(w->defLineH, kFaceLineH, 0);
    take(w->defRubyColour, kFaceRubyColour, 0);
    take(w->defRubyFont, kFaceRubyFont, -99);
    take(w->defRubyFontW, kFaceRubyFontW, 0);
    take(w->defRubyFontH, kFaceRubyFontH, 0);
    take(w->defRubyAdvance, kFaceRubyAdvance, 0);
    take(w->defRubyLineH, kFaceRubyLineH, 0);
    if (!replay && PlateState != 0) {
        // The pair after any fallback, not the tag's arguments.
        FaceChar = a;
        FaceNum = b;
        PlateState |= 0x22u;
    }
}

void TagName(VmToken* t) {
    const int32_t k = VMargIntOr(t), c = VMargIntOr(t);
    MSWbeginTag();
    if (const char* n = nameOf(k, c)) drawName(n);
}

void TagNameRuby(VmToken* t) {
    const int32_t k = VMargIntOr(t), c = VMargIntOr(t);
    MSWbeginTag();
    const char* n = nameOf(k, c);
    // The ruby is the character's next name; past the last one r is null and an empty ruby is
    // drawn.
    const char* r = nameOf(k + 1, c);
    if (!n) return;
    char base[kNameBytes + 1] = {}, ruby[kNameBytes + 1] = {};
    char eb[2 * kNameBytes + 2], er[2 * kNameBytes + 2];
    std::memcpy(base, n, kNameBytes);
    if (r) std::memcpy(ruby, r, kNameBytes);
    EDTescapeName(eb, sizeof eb, base);
    EDTescapeName(er, sizeof er, ruby);
    MSWdrawRuby(eb, er);
}

void TagNameGet(VmToken* t) {
    const int32_t k = VMargIntOr(t), c = VMargIntOr(t), var = VMargIntOr(t), max = VMargIntOr(t);
    MSWbeginTag();
    const char* n = nameOf(k, c);
    if (!n || var < 0 || var >= kGlobalVarCount || max <= 0) return;
    // The register text may not run past the variables.
    const int64_t room = 4 * ((int64_t)kGlobalVarCount - var);
    // The cap is in bytes, four per variable: max 2 gives 8, so three two-byte characters and the
    // NUL fit, while a fourth would need 9.
    const int64_t cap = 4 * (int64_t)max < room ? 4 * (int64_t)max : room;
    char* dst = reinterpret_cast<char*>(&GlobalVars[var]);
    // Whole characters from the start, as long as they and the NUL fit.
    int64_t len = 0;
    for (const char* p = n; p < n + kNameBytes && *p;) {
        const char* q = SJISnext(p);
        // A character cut by the end of the name field is dropped whole.
        if (q > n + kNameBytes) break;
        if ((q - n) + 1 > cap) break;
        len = q - n;
        p = q;
    }
    std::memmove(dst, n, (size_t)len);
    dst[len] = 0;
}

void TagVoice(VmToken* t) {
    const int32_t slot = VMargIntOr(t), c = VMargIntOr(t), n = VMargIntOr(t), volume = VMargIntOr(t);
    MSWbeginTag();
    if (MSWinReplay()) {
        // The first voice of a page is the one recorded; a replay plays nothing.
        if (!PageVoiceSet) {
            PageVoice = PageVoiceRec{slot, c, n, volume};
            PageVoiceSet = 1;
        }
        return;
    }
    if (slot < 0 || slot >= kVoiceSlots) return;
    const int32_t taskCell = VoiceTaskCells[slot];
    // Runs before the auto and skip tests, so a voice task still running in this slot ends even if
    // the new voice stays silent.
    if (taskCell >= 0 && taskCell < kCellCount && CELLget(taskCell) && VMtaskPosition(taskCell) >= 0) {
        CELLstopTask(taskCell);
        stopVoiceSlot(slot);
    }
    if (VmModeFlags & MF_AUTO) {
        const MsgOptionSet& o = MsgOptions[PageReadState ? 1 : 0];
        const uint32_t waitBit = PageReadState ? 2u : 1u;
        // In auto mode the voice plays only if a delay, an auto wait or the wait bit for this read
        // state is set.
        if (o.delay <= 0 && o.autoWait <= 0 && !(SEKWaitWord & waitBit)) return;
    }
    if (VmModeFlags & MF_SKIP) return;
    if (c < 0 || c >= kVoiceChars) return;
    // A voice switched off for the character also silences what the slot was playing.
    if (!SAVtestGlobalFlag(VoiceFlag[c])) {
        stopVoiceSlot(slot);
        return;
    }
    char name[32];
    // Character 3, voice 42 gives 03_00042.
    std::snprintf(name, sizeof name, "%02d_%05d", c, n);
    SNDplayChannel(name, SEKWaitChannels[slot], -1, -1, volume, volume);
    if (!PageVoiceSet) {
        PageVoice = PageVoiceRec{slot, c, n, volume};
        PageVoiceSet = 1;
    }
}
