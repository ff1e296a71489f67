// The text-entry fields and IMMCtrl.
#include "text/textfield.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "input/textedit.h"
#include "base/checked.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "platform/text.h"
#include "script/format.h"
#include "vm/interp.h"
#include "vm/regs.h"
#include "script/vmstack.h"
#include "text/msgwin.h"
#include "text/render.h"

#include <algorithm>
#include <cstring>

// Shared by the drawing, editing and script code below. All zeroes is a valid empty state: a field
// whose def[0] is 0 is skipped when drawing.
TextEntryStateRec TextEntry;

namespace {

// Field numbers arrive from scripts unchecked, and op 145 even stores one in current as given, so
// each user must go through here and handle null.
TextEntryFieldRec* fieldAt(int32_t f) { return f >= 0 && f < kTextFields ? &TextEntry.fields[f] : nullptr; }

// The maximum length must stay below the buffer: 4,096 or more is clamped.
int32_t maxLength(const TextEntryFieldRec& d) { return std::clamp(d.def[1], 0, kTextFieldBytes - 1); }
int32_t lineWidth(const TextEntryFieldRec& d) { return d.def[2]; }
constexpr int32_t kWrapAll = 0x7FFFFFFF;

// Brings a 64-bit sum or product of script values back into 32 bits by stopping at the limits,
// where plain 32-bit arithmetic could overflow.
int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v; }

// The text is passed apart from the field, so the same line width can also measure a text that is
// not stored, such as the field with a composition in it.
void caretOf(const TextEntryFieldRec& d, const char* text, int32_t pos, int32_t* col, int32_t* row, int32_t* end) {
    EDTcaretPos(col, row, end, kWrapAll, lineWidth(d), text, pos);
}
// caretCol, caretRow and caretEnd are derived from text and caretPos. Call this after changing
// either, or the next up or down key starts from a stale column.
void updateCaret(TextEntryFieldRec& d) { caretOf(d, d.text, d.caretPos, &d.caretCol, &d.caretRow, &d.caretEnd); }

// Appends the characters of src to dst (length *len) while it stays within max bytes;
// returns false once a character did not fit.
bool appendWhole(char* dst, int32_t* len, int32_t max, const char* src) {
    for (const char* p = src; *p;) {
        const char* q = SJISnext(p);
        const int32_t n = (int32_t)(q - p);
        // Checked per character, so a two-byte character is never split: with max 5 and *len 4 it
        // would need 6 and is left out. No terminator is written; the caller does that.
        if (*len + n > max) return false;
        std::memcpy(dst + *len, p, (size_t)n);
        *len += n;
        p = q;
    }
    return true;
}

void removeAt(TextEntryFieldRec& d, int32_t pos) {
    int32_t bytes = 0, width = 0;
    EDTcharAt(&bytes, &width, d.text, pos);
    if (bytes <= 0) return;
    // The extra byte moves the terminator along with the rest of the text.
    std::memmove(d.text + pos, d.text + pos + bytes, std::strlen(d.text + pos + bytes) + 1);
}

// Applies the key bits in a fixed order: back, forward, up, down, delete at the caret, delete
// before it. The result is true when the caret or the text length changed, which the caller uses
// to ask for a redraw.
bool editKeys(TextEntryFieldRec& d, uint32_t keys) {
    const int32_t oldPos = d.caretPos;
    const size_t oldLen = std::strlen(d.text);
    int32_t bytes = 0, width = 0;
    if (keys & 1) d.caretPos = EDTcharBefore(&bytes, &width, d.text, d.caretPos);
    if (keys & 2) d.caretPos = EDTcharAt(&bytes, &width, d.text, d.caretPos);
    if (keys & 4) {  // up: back until the row changes and the column is not beyond the old one
        const int32_t col = d.caretCol, row = d.caretRow;
        int32_t c = col, r = row, e = 0;
        // From column 6 of row 1 the walk passes the rest of row 1 and then row 0 from its right
        // end, stopping at the first column of 6 or less. On the first row the row never changes,
        // so the caret ends at the start of the text.
        while (d.caretPos > 0) {
            d.caretPos = EDTcharBefore(&bytes, &width, d.text, d.caretPos);
            caretOf(d, d.text, d.caretPos, &c, &r, &e);
            if (r != row && c <= col) break;
        }
        // The down step below reads caretCol, caretRow and caretEnd, so they must be right again
        // if both bits are set.
        updateCaret(d);
    }
    if (keys & 8) {  // down: on until the row changes and the column reaches the old one
        const int32_t col = d.caretCol, row = d.caretRow;
        int32_t c = col, r = row, e = d.caretEnd;
        // Stops at the terminator or as soon as caretOf reports the end, so pressing down on the
        // last row runs towards the end of the text.
        while (!e && d.text[d.caretPos]) {
            d.caretPos = EDTcharAt(&bytes, &width, d.text, d.caretPos);
            caretOf(d, d.text, d.caretPos, &c, &r, &e);
            if (r != row && c >= col) break;
        }
    }
    if (keys & (1u << 24)) removeAt(d, d.caretPos);
    if ((keys & (1u << 25)) && d.caretPos > 0) {
        // The caret steps back first and the character now under it goes: with a two-byte
        // character before caret 4, the caret becomes 2 and bytes 2 and 3 are removed.
        d.caretPos = EDTcharBefore(&bytes, &width, d.text, d.caretPos);
        removeAt(d, d.caretPos);
    }
    updateCaret(d);
    return d.caretPos != oldPos || std::strlen(d.text) != oldLen;
}

// Sums the five segments. Zero means that no composition is running, and IMMdrawField then handles
// keys instead.
int32_t compositionLength() {
    int32_t n = 0;
    for (int32_t k = 0; k < 5; k++) n += ImeState.segLen[k];
    return n;
}

// Draws text from (col, row) in pieces that fit the line; returns the position after it.
void drawPieces(int32_t surface, const TextEntryFieldRec& d, const int32_t* style, const char* text, int32_t* col,
                int32_t* row) {
    const int32_t lw = lineWidth(d);
    char piece[kTextFieldBytes];
    int32_t len = 0, pieceCol = *col;
    // Draws the collected piece at pieceCol on the current row and empties it. It reads *row when
    // it runs, so it must be called before the row is advanced.
    auto flush = [&]() {
        if (!len) return;
        piece[len] = 0;
        char escaped[2 * kTextFieldBytes];
        EDTescapeTags(escaped, sizeof escaped, piece);
        const char* arg = escaped;
        // The player's text travels as the argument of a fixed "%s", so a percent sign in it is
        // not taken as a format.
        auto nextText = [](void* ctx, char* out, size_t cap) {
            STRcopy(out, cap, *(const char**)ctx);
            return true;
        };
        auto nextInt = [](void*, int32_t*) { return false; };
        const FmtArgs args{&arg, nextInt, nextText};
        const int32_t adv = d.def[6], lineH = d.def[7];
        // Columns are half-width while adv is the full-width advance, hence the halving: with adv
        // 24, column 3 starts at x 36 and a 40-column line is 480 wide.
        TXTprint(surface, 0, 0, clamp32((int64_t)adv * pieceCol / 2), clamp32((int64_t)lineH * *row),
                 clamp32((int64_t)lw * adv / 2), lineH, d.def[4], d.def[5], adv, lineH, SmoothOffSetting ? 0 : 1,
                 style[0], style[1], style[2], d.def[8], d.def[9], "%s", args);
        len = 0;
    };
    for (const char* p = text; *p;) {
        int32_t bytes = 0, width = 0;
        EDTcharAt(&bytes, &width, p, 0);
        // A line narrower than one character still takes one character per piece.
        if (*col + width > lw && *col > 0) {
            flush();
            *col = 0;
            (*row)++;
        }
        // A new piece starts where its first character stands, which is column 0 after a wrap but
        // may be further right for the first piece.
        if (!len) pieceCol = *col;
        std::memcpy(piece + len, p, (size_t)bytes);
        len += bytes;
        *col += width;
        p += bytes;
    }
    flush();
}

// Repaints every defined field from nothing: fill with the key colour, draw the text, then for the
// current field draw the composition segments from the caret on, each in its own style.
void drawFields() {
    for (int32_t f = 0; f < kTextFields; f++) {
        const TextEntryFieldRec& d = TextEntry.fields[f];
        if (d.def[0] <= 0) continue;
        const CellRec* c = CELLget(d.def[0]);
        if (!c) continue;
        const int32_t surface = c->srcSurface;
        DXGLfillRect(surface, nullptr, kTextKeyColour);
        int32_t col = 0, row = 0;
        drawPieces(surface, d, d.style[0], d.text, &col, &row);
        if (f != TextEntry.current) continue;
        col = d.caretCol;
        row = d.caretRow;
        for (int32_t k = 0; k < 5; k++)
            if (ImeState.segLen[k]) drawPieces(surface, d, d.style[1 + k], ImeState.seg[k], &col, &row);
    }
    for (int32_t f = 0; f < kTextFields; f++)
        if (CellRec* c = CELLget(TextEntry.fields[f].def[0])) c->dirty = 1;
}

}  // namespace

void IMMinsert(int32_t f, const char* text) {
    TextEntryFieldRec* d = fieldAt(f);
    if (!d) return;
    char after[kTextFieldBytes];
    // The tail is saved first because the inserted characters overwrite it in place. With a
    // maximum of 6, "abcdef" and the caret at 2, inserting "XY" gives "abXYcd" with the caret at
    // 4: the end of the old text is what gives way.
    STRcopy(after, sizeof after, d->text + d->caretPos);
    int32_t len = d->caretPos;
    const int32_t max = maxLength(*d);
    appendWhole(d->text, &len, max, text);
    const int32_t caret = len;
    appendWhole(d->text, &len, max, after);
    d->text[len] = 0;
    d->caretPos = caret;
    updateCaret(*d);
}

int32_t IMMdrawField(uint32_t mode, int32_t* x, int32_t* y) {
    TextEntryStateRec& s = TextEntry;
    TextEntryFieldRec* d = fieldAt(s.current);
    int32_t key = 0;
    if (d) {
        char result[kTextFieldBytes];
        // A finished composition goes into the text before any key is looked at. Setting
        // justOpened makes this same call skip the keys, so the key that confirmed the composition
        // does not also finish the field.
        if (IMEtakeResult(result, sizeof result) > 0) {
            IMMinsert(s.current, result);
            s.redraw = 1;
            s.justOpened = 1;
        }
        const int32_t comp = compositionLength();
        if (comp == 0) {
            if (s.justOpened) {
                INPclearTriggers(1, 1, 0, 0);
                s.justOpened = 0;
            } else if (IMEisOpen() && !(mode & 0x80000000u)) {
                // The mask keeps the six bits that editKeys tests.
                if (editKeys(*d, InputState.cur.fastRepeat & 0x0300000F)) s.redraw = 1;
                const uint32_t pressed = InputState.cur.pressed;
                // The returned value equals the mode bit that allowed the key. With several
                // finishing keys pressed at once the last test wins, so Escape beats Enter and
                // Enter beats Tab.
                if ((mode & 1) && (pressed & (1u << 26))) key = 1, s.redraw = 1;
                if ((mode & 0x10) && (pressed & (1u << 27))) key = 0x10, s.redraw = 1;
                if ((mode & 0x10000000) && (pressed & (1u << 28))) key = 0x10000000, s.redraw = 1;
            }
            int32_t c = d->caretCol, r = d->caretRow, e = d->caretEnd;
            if (c != d->shownCol || r != d->shownRow || e != d->shownEnd) s.redraw = 1;
            d->shownCol = c, d->shownRow = r, d->shownEnd = e;
        } else {
            // The text as drawn: the composition at the caret.
            const int32_t limit = std::clamp(ImeRequest.lengthLimit, 0, kImeBuffer - 1);
            // Sized for a full field and a composition together. The field's own text stays
            // untouched until the input method delivers a result.
            char shown[2 * kTextFieldBytes];
            int32_t len = 0;
            std::memcpy(shown, d->text, (size_t)d->caretPos);
            len = d->caretPos;
            int32_t compLen = 0;
            for (int32_t k = 0; k < 5 && compLen < limit; k++) {
                // Segments are cut to what is left of the limit: with a limit of 10 and segments
                // of 6 and 8 bytes, 6 and then 4 are copied.
                const int32_t n = std::min(ImeState.segLen[k], limit - compLen);
                std::memcpy(shown + len, ImeState.seg[k], (size_t)n);
                len += n;
                compLen += n;
            }
            // The input method's caret may lie beyond the part that was copied, so it is held to
            // compLen.
            const int32_t caretAt = d->caretPos + std::min(ImeState.caret, compLen);
            std::strcpy(shown + len, d->text + d->caretPos);
            int32_t c = 0, r = 0, e = 0;
            caretOf(*d, shown, caretAt, &c, &r, &e);
            if (c != d->shownCol || r != d->shownRow || e != d->shownEnd) s.redraw = 1;
            d->shownCol = c, d->shownRow = r, d->shownEnd = e;
            // Keeps the first call after the composition ends from reading keys.
            s.justOpened = 1;
        }
    }
    if (s.redraw) {
        drawFields();
        s.redraw = 0;
    }
    int32_t px = 0, py = 0;
    if (d) {
        px = clamp32((int64_t)d->def[6] * d->shownCol / 2);
        py = clamp32((int64_t)d->def[7] * d->shownRow);
        if (const CellRec* c = CELLget(d->def[0])) {
            // The field's words come from the script: the sums are taken wide and clamped.
            const int64_t left = (int64_t)c->posX + px, top = (int64_t)c->posY + py;
            // The rectangle is one full-width character at the shown caret, offset by the cell's
            // position, so the candidate window follows the typing.
            IMEsetCandidateRect(PLTrect{clamp32(left), clamp32(top), clamp32(left + d->def[6]), clamp32(top + d->def[7])});
        }
    }
    if (x) *x = px;
    if (y) *y = py;
    return key;
}

void IMMreset() { std::memset(&TextEntry, 0, sizeof TextEntry); }

// Reads var and op, then the operands, and does nothing more during a replay. Every op ends by
// writing var: op 146 gives the finishing key, the others 0.
void IMMCtrl(VmToken* t) {
    int32_t var = -1, op = 0;
    VMargInt(VMargInt(t, &var), &op);
    int32_t a[12] = {};
    if (op == 255) a[0] = -1;  // no field given: all four
    char text[kTextFieldBytes] = "";
    if (op == 144) VMargStr(VMargInt(t, &a[0]), text);
    else
        for (int32_t k = 0; k < 12 && VMargsLeft(t); k++) VMargInt(t, &a[k]);
    if (VMreplayGuard()) return;
    ImeRequestRec& q = ImeRequest;
    // Ops come in pairs, 16n to read and 16n + 1 to write, and op / 16 - 1 picks the word: 65 / 16
    // - 1 is 3, the conversion bits.
    int32_t* words[5] = {&q.enable, &q.open, &q.compose, (int32_t*)&q.conversionBits, (int32_t*)&q.sentenceBits};
    TextEntryStateRec& s = TextEntry;
    int32_t result = 0;
    switch (op) {
    case 0: IMEresetRequests(200); break;
    case 16: case 32: case 48: case 64: case 80: VARset(a[0], *words[op / 16 - 1]); break;
    case 17: case 33: case 49: case 65: case 81: *words[op / 16 - 1] = a[0]; break;
    case 96: VARset(a[0], q.lengthLimit); break;
    // The limit bounds copies into the IME's 4 KB buffers.
    case 97: q.lengthLimit = std::clamp(a[0], 0, kImeBuffer - 1); break;
    case 128:
        if (TextEntryFieldRec* d = fieldAt(a[0])) std::memcpy(d->def, &a[1], 11 * sizeof(int32_t));
        break;
    case 129:
        if (TextEntryFieldRec* d = fieldAt(a[0]); d && a[1] >= 0 && a[1] < 8)
            std::memcpy(d->style[a[1]], &a[2], 5 * sizeof(int32_t));
        break;
    case 144:
        if (TextEntryFieldRec* d = fieldAt(a[0])) {
            STRcopy(d->text, sizeof d->text, text);
            d->caretPos = (int32_t)std::strlen(d->text);
            updateCaret(*d);
            // The shown caret is set along with the real one, so a position asked for before the
            // next drawing already fits the new text.
            d->shownCol = d->caretCol, d->shownRow = d->caretRow, d->shownEnd = d->caretEnd;
            s.redraw = 1;
        }
        break;
    case 145:
        s.current = a[0];
        q.open = 1;
        s.redraw = 1;
        // Makes the first op 146 call drop pending key triggers, so the key press that led here is
        // not typed into the field.
        s.justOpened = 1;
        break;
    case 146: {
        int32_t x = 0, y = 0;
        result = IMMdrawField((uint32_t)a[0], &x, &y);
        if (a[1] >= 0 && a[2] >= 0) {
            VARset(a[1], x);
            VARset(a[2], y);
        }
        break;
    }
    case 147:
        // One last pass takes in a result still waiting in the input method, with bit 31 set so
        // that no key acts. It has to run before the open request is withdrawn.
        IMMdrawField(0x80000000u, nullptr, nullptr);
        q.open = 0;
        s.redraw = 1;
        s.justOpened = 1;
        break;
    case 148: {
        const int32_t sg = a[1];
        const TextEntryFieldRec* d = fieldAt(s.current);
        // Segment numbers 1 to 5 give the running composition and others the current field's text,
        // or an empty text when no field is current.
        const char* from = sg >= 1 && sg <= 5 ? ImeState.seg[sg - 1] : d ? d->text : "";
        char copy[kTextFieldBytes];
        STRcopy(copy, sizeof copy, from);
        REGwriteText(a[0], copy);  // cut at the end of the variables
        break;
    }
    case 255:
        for (int32_t f = 0; f < kTextFields; f++)
            if (a[0] == -1 || a[0] == f) {
                // Only the definition and styles go. The text and caret stay, and with def[0] at 0
                // the field is no longer drawn.
                std::memset(s.fields[f].def, 0, sizeof s.fields[f].def);
                std::memset(s.fields[f].style, 0, sizeof s.fields[f].style);
            }
        break;
    default: break;
    }
    VARset(var, result);
}
