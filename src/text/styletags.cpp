/*
 * Turns the operands of text tags into changes to the current message window, and to the palettes,
 * page kind settings and cells. Handlers that call MSWbeginTag take their operands off first and
 * write their results after it, so it still finds the old state. Body and ruby variants share
 * helpers that pick the fields by a flag. Origins, advances and line heights are held in page
 * pixels, while penX, penY and lineStartX already include the size factor.
 */
#include "text/styletags.h"

#include "base/checked.h"
#include "graphics/cell.h"
#include "platform/text.h"
#include "script/vmstack.h"
#include "text/msgblock.h"
#include "text/msgwin.h"
#include "text/pagewait.h"
#include "text/render.h"

namespace {

// Callers add up in 64 bits, so the sum cannot overflow; it is cut to its low 32 bits here and the
// product wraps.
int32_t mul(int64_t a, int32_t s) { return WRAPmul((int32_t)a, s); }

// The six words of a style (current or default, body or ruby) and its colour group.
struct StyleRefs {
    // The pointers lead into the window itself, so a write through them changes its style at once.
    int32_t *colour, *font, *w, *h, *adv, *lh;
};
StyleRefs current(MsgWin* w, bool ruby) {
    return ruby ? StyleRefs{&w->rubyColour, &w->rubyFont, &w->rubyFontW, &w->rubyFontH, &w->rubyAdvance, &w->rubyLineH}
                : StyleRefs{&w->colour, &w->font, &w->fontW, &w->fontH, &w->advance, &w->lineH};
}
StyleRefs defaults(MsgWin* w, bool ruby) {
    return ruby ? StyleRefs{&w->defRubyColour, &w->defRubyFont, &w->defRubyFontW, &w->defRubyFontH, &w->defRubyAdvance,
                            &w->defRubyLineH}
                : StyleRefs{&w->defColour, &w->defFont, &w->defFontW, &w->defFontH, &w->defAdvance, &w->defLineH};
}

// Operands are read over copies of the current words, so a slot that VMargInt leaves alone keeps
// its present setting.
void currentStyle(VmToken* t, bool ruby) {
    MSWselect();
    const StyleRefs c = current(CurMsgWin, ruby);
    int32_t a[6] = {*c.colour, *c.font, *c.w, *c.h, *c.adv, *c.lh};
    for (int32_t& v : a) VMargInt(t, &v);
    const StyleRefs r = current(MSWbeginTag(), ruby);
    // A negative colour keeps the old one. The font must be stored before the four sizes, because
    // each is worked out from the resolved font.
    if (a[0] >= 0) *r.colour = a[0];
    *r.font = MSWresolveFont(a[1]);
    *r.w = MSWsizeWord(a[2], *r.font, false);
    *r.h = MSWsizeWord(a[3], *r.font, true);
    *r.adv = MSWsizeWord(a[4], *r.font, false);
    *r.lh = MSWsizeWord(a[5], *r.font, true);
}

// The defaults keep the operands as given, and the current style gets the resolved font and sizes.
void defaultStyle(VmToken* t, bool ruby) {
    MSWselect();
    const StyleRefs c = current(CurMsgWin, ruby);
    int32_t a[6] = {*c.colour, *c.font, *c.w, *c.h, *c.adv, *c.lh};
    for (int32_t& v : a) VMargInt(t, &v);
    MsgWin* w = MSWbeginTag();
    const StyleRefs d = defaults(w, ruby), r = current(w, ruby);
    // The current colour is then copied from the default, even when the operand is negative: with
    // default 1, current 5 and operand -1, both end as 1.
    if (a[0] >= 0) *d.colour = a[0];
    *d.font = a[1];
    *d.w = a[2];
    *d.h = a[3];
    *d.adv = a[4];
    *d.lh = a[5];
    *r.colour = *d.colour;
    *r.font = MSWresolveFont(*d.font);
    *r.w = MSWsizeWord(*d.w, *r.font, false);
    *r.h = MSWsizeWord(*d.h, *r.font, true);
    *r.adv = MSWsizeWord(*d.adv, *r.font, false);
    *r.lh = MSWsizeWord(*d.lh, *r.font, true);
}

// Width and height stay as they were; advance and line height are worked out afresh from size word
// 0 and the new font.
void fontStyle(VmToken* t, bool ruby) {
    MSWselect();
    const StyleRefs c = current(CurMsgWin, ruby);
    int32_t colour = *c.colour, font = *c.font;
    VMargInt(VMargInt(t, &colour), &font);
    MsgWin* w = MSWbeginTag();
    const StyleRefs r = current(w, ruby);
    if (colour >= 0) *r.colour = colour;
    *r.font = MSWresolveFont(font);
    *r.adv = MSWsizeWord(0, *r.font, false);
    *r.lh = MSWsizeWord(0, *r.font, true);
}

// Sets current and default values alike. Separate declarators are evaluated left to right, so the
// operands come off as colour, first, last.
void shadow(VmToken* t, bool ruby) {
    const int32_t colour = VMargIntOr(t), first = VMargIntOr(t), last = VMargIntOr(t);
    MsgWin* w = MSWbeginTag();
    if (ruby) {
        w->defRubyShadowColour = w->rubyShadowColour = colour;
        w->defRubyOutlineFirst = w->rubyOutlineFirst = first;
        w->defRubyOutlineLast = w->rubyOutlineLast = last;
    } else {
        w->defShadowColour = w->shadowColour = colour;
        w->defOutlineFirst = w->outlineFirst = first;
        w->defOutlineLast = w->outlineLast = last;
    }
}

// The empty extent boxes move to the pen.
void emptyBoxesFollow(const MsgWin* w, int32_t s) {
    // A box with any extent stays put. The pen is divided by the factor because the boxes are in
    // page pixels.
    for (Rectangle& b : TextExtentBoxes)
        if (b.left == b.right && b.top == b.bottom) b = Rectangle{w->penX / s, w->penY / s, w->penX / s, w->penY / s};
}

// The pen relative to an origin, with the replay offsets; the empty boxes follow it.
void penTo(MsgWin* w, int64_t ox, int64_t oy, int32_t x, int32_t y) {
    // With origin 10, x 20, no replay offsets and factor 2, penX becomes 60 and an empty box moves
    // to 30.
    const int32_t s = MSWcurFactor();
    w->penX = mul(ox + ReplayOffsetB[0] + ReplayOffsetA[0] + x, s);
    w->penY = mul(oy + ReplayOffsetB[1] + ReplayOffsetA[1] + y, s);
    emptyBoxesFollow(w, s);
}

// lineStartX is already scaled and is copied as it is, but lineH is not: a height of 24 at factor
// 2 moves the pen down 48.
void newLine(MsgWin* w, int32_t s) {
    w->column = w->lineStartCol;
    w->penX = w->lineStartX;
    w->lineCount = WRAPadd(w->lineCount, 1);
    w->penY = WRAPadd(w->penY, WRAPmul(w->lineH, s));
}

}  // namespace

void TagShadow(VmToken* t) { shadow(t, false); }
void TagShadowR(VmToken* t) { shadow(t, true); }

void TagFontCol(VmToken* t) {
    const int32_t i = VMargIntOr(t);
    int32_t c[kTextPalettes];
    for (int32_t& v : c) v = VMargIntOr(t);
    MSWbeginTag();
    // The check comes after all eight operands are read, so a bad index still uses them up.
    if (i < 0 || i > 255) return;  // entries outside the tables are not written
    for (int32_t k = 0; k < kTextPalettes; k++) TextPalette[k][i] = (uint32_t)c[k];
}

// Unlike the style tags, this stores negative colours too, and it leaves the defaults alone.
void TagCol(VmToken* t) {
    MSWselect();
    int32_t c = CurMsgWin->colour, r = CurMsgWin->rubyColour;
    VMargInt(VMargInt(t, &c), &r);
    MsgWin* w = MSWbeginTag();
    w->colour = c;
    w->rubyColour = r;
}

// Mask bits 0-4 choose body colours and bits 8-12 the ruby ones. Bit 6 or 14 spares the current
// value, bit 7 or 15 the default: 0x81 changes only the current body colour.
void TagColF(VmToken* t) {
    const uint32_t mask = (uint32_t)VMargIntOr(t);
    MSWselect();
    MsgWin* w = CurMsgWin;
    int32_t* cur[2][5] = {{&w->colour, &w->backColour, &w->shadowColour, &w->extraColour3, &w->extraColour4},
                          {&w->rubyColour, &w->rubyBackColour, &w->rubyShadowColour, &w->rubyExtraColour3,
                           &w->rubyExtraColour4}};
    int32_t* def[2][5] = {{&w->defColour, &w->defBackColour, &w->defShadowColour, &w->defExtraColour3,
                           &w->defExtraColour4},
                          {&w->defRubyColour, &w->defRubyBackColour, &w->defRubyShadowColour, &w->defRubyExtraColour3,
                           &w->defRubyExtraColour4}};
    // Changes are collected so that nothing is written before MSWbeginTag. Five colours, two
    // groups and two targets give at most 20.
    struct Change {
        int32_t* slot;
        int32_t value;
    } changes[20];
    int32_t n = 0;
    for (int32_t i = 0; i < 5; i++)
        for (int32_t r = 0; r < 2; r++) {
            if (!(mask & (1u << (8 * r + i)))) continue;
            int32_t v = 0;
            VMargInt(t, &v);
            // -1 is stored as a value of its own, while anything lower stands for the default: -2
            // with default 7 gives 7.
            const int32_t value = v >= -1 ? v : *def[r][i];
            if (!(mask & (1u << (8 * r + 7)))) changes[n++] = {def[r][i], value};
            if (!(mask & (1u << (8 * r + 6)))) changes[n++] = {cur[r][i], value};
        }
    MSWbeginTag();
    for (int32_t k = 0; k < n; k++) *changes[k].slot = changes[k].value;
}

void TagStyle(VmToken* t) { currentStyle(t, false); }
void TagStyleR(VmToken* t) { currentStyle(t, true); }
void TagDefStyle(VmToken* t) { defaultStyle(t, false); }
void TagDefStyleR(VmToken* t) { defaultStyle(t, true); }
void TagFont(VmToken* t) { fontStyle(t, false); }
void TagFontR(VmToken* t) { fontStyle(t, true); }

void TagPrint(VmToken* t) {
    char text[1024] = {};
    VMargStr(t, text);
    MsgWin* w = MSWbeginTag();
    const int32_t s = MSWcurFactor();
    char* p = text;
    while (*p) {
        char* q = p;
        while (*q && *q != '\n') q = SJISnext(q);
        // The line feed must be noted before the terminator overwrites it. "A\n" draws A, moves to
        // the next line and stops there, with nothing more drawn.
        const bool lf = *q == '\n';
        *q = 0;
        TXTdraw(p);
        if (!lf) break;
        newLine(w, s);
        p = q + 1;
    }
    MSWmarkDirty();
}

// The pen does not move here; the origin counts from the next pen tag on.
void TagOrigin(VmToken* t) {
    const int32_t x = VMargIntOr(t), y = VMargIntOr(t);
    MsgWin* w = MSWbeginTag();
    w->textOriginX = x;
    w->textOriginY = y;
}

void TagLineStart(VmToken* t) {
    const int32_t col = VMargIntOr(t), x = VMargIntOr(t);
    MsgWin* w = MSWbeginTag();
    w->lineStartCol = col;
    // The text origin is not added, and the pen reaches this x only at the next new line.
    w->lineStartX = mul((int64_t)x + ReplayOffsetB[0] + ReplayOffsetA[0], MSWcurFactor());
}

void TagIndent(VmToken*) {
    MsgWin* w = MSWbeginTag();
    w->column = WRAPadd(w->column, 1);
    // Half an advance, rounded up before scaling: 25 at factor 2 gives 13, then 26. Later lines
    // start at the indented position too.
    w->penX = WRAPadd(w->penX, mul(((int64_t)w->advance + 1) / 2, MSWcurFactor()));
    w->lineStartCol = w->column;
    w->lineStartX = w->penX;
}

// Beyond the line step that printed line feeds share, this also advances the plate and moves the
// empty boxes.
void TagNewLine(VmToken*) {
    MsgWin* w = MSWbeginTag();
    const int32_t s = MSWcurFactor();
    newLine(w, s);
    MSWplateStep(true, s);
    emptyBoxesFollow(w, s);
}

void TagPen(VmToken* t) {
    const int32_t x = VMargIntOr(t), y = VMargIntOr(t);
    MsgWin* w = MSWbeginTag();
    penTo(w, w->textOriginX, w->textOriginY, x, y);
}

// Works like TagPen, but with the face's text offset taken off the origin.
void TagPenFace(VmToken* t) {
    const int32_t x = VMargIntOr(t), y = VMargIntOr(t);
    MsgWin* w = MSWbeginTag();
    penTo(w, (int64_t)w->textOriginX - MSWface(w, kFaceTextX, 0), (int64_t)w->textOriginY - MSWface(w, kFaceTextY, 0),
          x, y);
}

void TagMoveWindow(VmToken* t) {
    const int32_t cell = VMargIntOr(t), x = VMargIntOr(t), y = VMargIntOr(t), p = VMargIntOr(t);
    MSWbeginTag();
    CellRec* c = cell >= 0 && cell < kCellCount ? CELLget(cell) : nullptr;
    if (!c) return;
    CellRec* win = CELLget(CurMsgWinId);
    // The differences must be taken before the cell is overwritten. A cell sent from x 100 to 130
    // carries a window cell at 200 to 230.
    const int32_t dx = WRAPsub(x, c->posX), dy = WRAPsub(y, c->posY), dp = WRAPsub(p, c->priority);
    c->posX = x;
    c->posY = y;
    c->priority = p;
    // The window's own cell moves twice: to x, then by d.
    if (win) {
        win->posX = WRAPadd(win->posX, dx);
        win->posY = WRAPadd(win->posY, dy);
        win->priority = WRAPadd(win->priority, dp);
    }
}

// Replaces the kind's whole flag word; a kind out of range changes nothing.
void TagFaceMode(VmToken* t) {
    const int32_t kind = VMargIntOr(t), flags = VMargIntOr(t);
    MSWselect();
    if (kind >= 0 && kind < kPageKinds) PageKindFlags[kind] = (uint32_t)flags;
}

void TagPageKind(VmToken* t) {
    const int32_t k = VMargIntOr(t);
    MSWbeginTag();
    PageKind = k;
}

void TagWaitPos(VmToken* t) {
    MSWselect();
    MsgWin* w = CurMsgWin;
    int32_t f = (int32_t)w->waitIconFlags, dx = w->waitIconDx, dy = w->waitIconDy;
    VMargInt(VMargInt(VMargInt(t, &f), &dx), &dy);
    MSWbeginTag();
    w->waitIconFlags = (uint32_t)f;
    w->waitIconDx = dx;
    w->waitIconDy = dy;
}

// The operands are read only to use them up, and the tag is still begun like the others.
void TagDropped(VmToken* t) {
    while (VMargsLeft(t)) VMargIntOr(t);
    MSWbeginTag();
}
