/*
 * Script commands that remember choices per page and colour their text accordingly. An entry's low
 * 16 bits hold the choices taken, its high 16 bits flags for the same choices, which ISelSet
 * clears and IGblSelSet can set. ISelStart picks the text palette from these bits, or in a replay
 * from the choice stored in the history, and ISelEnd puts the palette back. ISelSet records a
 * choice in both the history and the global save.
 */
#include "save/choice.h"

#include "input/buttons.h"
#include "save/global.h"
#include "save/history.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/skip.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "text/render.h"

namespace {
// Page 0 marks a free slot. The caller must have found no entry for the page first, or it would
// get a second one; null means the table is full.
SelectionEntry* freeEntry(uint32_t page) {
    for (SelectionEntry& e : GlobalSave.selections)
        if (e.page == 0) {
            e.page = page;
            e.bits = 0;
            return &e;
        }
    return nullptr;
}
// The page of a history entry; 0 (no page) outside the history.
uint32_t historyPage(int32_t i) {
    return i >= 0 && i < PageHistory.count && i < kHistoryMax ? PageHistory.entries[i] & kPageNumberMask : 0;
}
}  // namespace

SelectionEntry* SAVselectionOf(uint32_t page) {
    if (page == 0) return nullptr;
    for (SelectionEntry& e : GlobalSave.selections)
        if (e.page == page) return &e;
    return nullptr;
}

void ISelStart(VmToken* t) {
    int32_t n = 0, window = 0;
    VMargInt(t, &n);
    VMargInt(t, &window);
    if (n < 0 || n > 15) return;  // a bound added: the bits hold choices 0-15
    if (VMreplayGuard()) {
        // Mended: a history cursor of 0 or past the history reads no choice byte.
        const int32_t i = HistoryCursor;
        // 255 equals no valid n, so without a stored choice each choice gets the palette of one
        // not taken.
        const int32_t taken = i >= 0 && i < kHistoryMax ? PageHistory.choices[i] : 255;
        if (taken != n) TextPaletteActive = TextPalette[TXTisReplayTarget() ? 6 : 4];
        return;
    }
    if (CurrentPageId == -1) return;
    if (PAGEattributes((int32_t)((uint32_t)CurrentPageId & kPageNumberMask)) & PA_NOHISTORY) return;
    // The high half is tested first, so a flagged choice shows palette 2 even when it was also
    // taken. With no page before the cursor the lookup gets page 0, finds nothing and leaves the
    // palette alone.
    if (const SelectionEntry* e = SAVselectionOf(historyPage(HistoryCursor - 1))) {
        if (e->bits & (1u << (16 + n))) TextPaletteActive = TextPalette[2];
        else if (e->bits & (1u << n)) TextPaletteActive = TextPalette[1];
    }
}

void ISelEnd(VmToken*) {
    if (VMreplayGuard()) PAGEreplayPalette();
    else TextPaletteActive = TextPalette[0];
}

void ISelect(VmToken* t) {
    VMargIntOr(t);
    VMargIntOr(t);
    if (VMreplayGuard()) return;
    PAGEunlatchKeys();
    if (VmModeFlags & 0x20u) VmModeFlags &= ~0x30300u;
}

void ISelSet(VmToken* t) {
    int32_t n = 0;
    VMargInt(t, &n);
    if (VMreplayGuard()) return;
    // Mended: an empty history records nothing (the original wrote before its start).
    const int32_t newest = PageHistory.count - 1;
    if (newest < 0 || newest >= kHistoryMax || n < 0 || n > 15) return;
    PageHistory.choices[newest] = (uint8_t)n;
    const uint32_t page = PageHistory.entries[newest] & kPageNumberMask;
    bool changed = false;
    SelectionEntry* e = SAVselectionOf(page);
    if (!e && page != 0) {
        e = freeEntry(page);
        changed = e != nullptr;
    }
    if (e) {
        // Taking any choice drops the flags of the whole page: bits 0x00080001 with n = 3 become
        // 0x00000001, then 0x00000009.
        if (e->bits & 0xFFFF0000u) {
            e->bits &= 0xFFFFu;
            changed = true;
        }
        if (!(e->bits & (1u << n))) {
            e->bits |= 1u << n;
            changed = true;
        }
    }
    // Taking a known choice again with no flags set changes nothing and asks for no write. With a
    // full table the choice is still in the history.
    if (changed) SAVwriteGlobal();
    VmModeFlags &= ~(MF_SKIPSTOP | MF_AUTOSTOP);
}

void IGblSelSet(VmToken* t) {
    int32_t page = 0, op = 0, value = 0;
    VMargInt(t, &page);
    VMargInt(t, &op);
    VMargInt(t, &value);
    if (VMreplayGuard()) return;
    SelectionEntry* e = SAVselectionOf((uint32_t)page);
    bool known = false;
    // An operation REGapplyOp does not know makes this a read: value is then the number of the
    // variable that receives the bits, 0 for a page without an entry.
    const int32_t bits = REGapplyOp((uint32_t)op, e ? (int32_t)e->bits : 0, value, &known);
    if (!known) {
        if (value >= 0) VARset(value, e ? (int32_t)e->bits : 0);
        return;
    }
    // An entry is made only after the operation proved known, so a read never uses up a slot.
    if (!e && page != 0) e = freeEntry((uint32_t)page);
    if (!e) return;
    e->bits = (uint32_t)bits;
    SAVwriteGlobal();
}

void IGblSelDel(VmToken* t) {
    int32_t page = 0;
    VMargInt(t, &page);
    if (VMreplayGuard()) return;
    if (SelectionEntry* e = SAVselectionOf((uint32_t)page)) {
        // Clearing the page frees the slot in place, so gaps can arise and lookups scan the whole
        // table.
        e->page = e->bits = 0;
        SAVwriteGlobal();
    }
}
