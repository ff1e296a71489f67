// The menu engine's tick: the pointer while a script owns it, the menus' input view
// (the tick's or a generated one), menu tasks, held cells, hit tests, hover, triggers
// and item actions, and the items' display frames.
#include "input/buttons.h"
#include "input/ime.h"
#include "input/cursor.h"
#include "base/checked.h"
#include "base/trace.h"
#include "files/fptrig.h"
#include "graphics/cell.h"
#include "vm/celltask.h"
#include "graphics/dispcmd.h"
#include "graphics/surface.h"
#include "script/vars.h"
#include "sound/sndcmd.h"
#include "text/menuctrl.h"

#include <cmath>
#include <cstring>

// Runs the configurable menus once a tick. MENUtick settles the pointer, builds the input masks
// and then runs the menus in number order. Within a menu, runMenu carries out pending requests,
// clears the last tick's results, takes the items by index through hit test, hover and triggers,
// and updates the display frames in a second pass. The steps communicate through the flag, status
// and event words in MenuDef, which scripts also change through MENUdispatch, so their order
// matters. MENUrunAction serves both the triggers and the script command.
int32_t MenuCaptureFlag;
MenuInputSnapshot MenuSnapshot;
uint64_t MenuOpenAtTickStart;
static_assert(kMenuCount <= 64, "one bit a menu in MenuOpenAtTickStart");
MenuPointerAnimRec MenuPointerAnim;
int32_t MenuBlock;
int32_t MenuLatchedX, MenuLatchedY;
MenuInputGenRec MenuInputGen[kMenuGenerators];
uint32_t MenuGenEnable;

namespace {

// In MH_STATUS and MI_EVENTS the bit 0x400000 records that a cell is held hidden; in the header's
// flags word the same bit is the request to do so.
constexpr uint32_t kHeld = 0x400000, kHover = 0x10000000;

int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v; }

MenuItemRec* itemAt(MenuRec& m, int32_t i) { return i >= 0 && i < kMenuCtrlItems ? &m.items[i] : nullptr; }
// The linked item (word 75), or the item itself when the link leads nowhere.
int32_t* linked(MenuRec& m, int32_t* it) {
    // One step only: the target's own link is not followed. A zeroed link word names item 0, so
    // callers test a flag bit before they use the link.
    MenuItemRec* l = itemAt(m, it[MI_LINK]);
    return l ? l->w : it;
}
// Bit 0 is not tested here, unlike in the command's version; callers check separately that the
// menu or item is defined.
bool responsive(uint32_t flags) { return (flags & 2) && !(flags & 0x20); }

// The three kind lists differ on purpose of use: 204, 301 and 302 are hit-tested but get no hover
// of their own, 401 hovers but has no display frames, and 99 has its own branch in hover().
bool hitTests(int32_t kind) {
    return kind == 2 || kind == 3 || (kind >= 101 && kind <= 104) || (kind >= 201 && kind <= 204) || kind == 99 ||
           kind == 301 || kind == 302 || kind == 401 || kind == 501 || kind == 502;
}
bool hovers(int32_t kind) {
    return kind == 2 || kind == 3 || (kind >= 101 && kind <= 104) || (kind >= 201 && kind <= 203) || kind == 401 ||
           kind == 501 || kind == 502;
}
bool showsFrames(int32_t kind) {
    return kind == 2 || kind == 3 || (kind >= 101 && kind <= 104) || (kind >= 201 && kind <= 203) || kind == 99 ||
           kind == 501 || kind == 502;
}
// Hit test and navigation must both use this, so that the pointer is sent to the picture that is
// tested. A kind 501 item with hit frame 4 reads frame 5.
int32_t hitMapFrame(const int32_t* it) {
    const int32_t kind = it[MI_KIND];
    const bool plus = kind == 501 || (kind == 502 && it[MI_VALUES] == 1);
    return WRAPadd(it[MI_HITFRAME], plus ? 1 : 0);
}

// ------------------------------------------------------------------ pointer animation
void markFinished(MenuPointerAnimRec& a) { a.mode = (a.mode & 0xFFFF) | ((a.mode & 0xFFFF) << 16); }
// Setting the target itself removes any rounding left over from the interpolation.
void finishAnim(MenuPointerAnimRec& a) {
    a.x = a.targetX;
    a.y = a.targetY;
    markFinished(a);
}
// Weighted mean, where the callers' a and b add up to den: from 100 to 200 with weights 3 and 1
// over 4 gives 125.
int32_t mix(int32_t from, int32_t to, int64_t a, int64_t b, int64_t den) {
    return den ? clamp32(((int64_t)from * a + (int64_t)to * b) / den) : to;
}

void advanceAnim() {
    MenuPointerAnimRec& a = MenuPointerAnim;
    const uint32_t mode = a.mode & 0xFFFF;
    if (mode == 16) {
        const double dx = (double)a.targetX - a.startX, dy = (double)a.targetY - a.startY;
        const int64_t dist = (int64_t)std::sqrt(dx * dx + dy * dy);
        // In mode 16 duration is a speed in pixels a tick. From (0, 0) to (30, 40) the distance is
        // 50; at speed 20 the pointer reaches (12, 16), then (24, 32), and the third tick has t =
        // 60 and finishes.
        const int64_t t = (int64_t)a.duration * ((int64_t)a.timer + 1);
        // Speed 0 never arrives: it finishes at once (the original waited for ever).
        if (a.duration <= 0 || dist <= t) return finishAnim(a);
        a.timer++;
        a.x = mix(a.startX, a.targetX, dist - t, t, dist);
        a.y = mix(a.startY, a.targetY, dist - t, t, dist);
        return;
    }
    // An unknown mode leaves the pointer where it is; it would never finish, so it ends
    // at once.
    if (mode != 1 && mode != 2 && mode != 4) return markFinished(a);
    // Tested before the step, so with duration 3 three ticks move the pointer and a fourth marks
    // it finished. It also keeps d at 1 or more for the divisions below.
    if (a.timer >= a.duration) return finishAnim(a);
    a.timer++;
    const int64_t d = a.duration, tm = a.timer;
    if (mode == 1) {
        a.x = mix(a.startX, a.targetX, d - tm, tm, d);
        a.y = mix(a.startY, a.targetY, d - tm, tm, d);
    } else if (mode == 2) {
        // The target's weight is the sine value out of 65536, its argument growing to 16384 on the
        // last step; with d = 4 the first step passes 4096.
        const int64_t s = FIXsin((int32_t)(tm * 16384 / d));
        a.x = mix(a.startX, a.targetX, 65536 - s, s, 65536);
        a.y = mix(a.startY, a.targetY, 65536 - s, s, 65536);
    } else {
        // Taking the cosine from 65536 gives a weight on a scale of 131072, hence the doubled
        // denominator.
        const int64_t w = 65536 - FIXcos((int32_t)(tm * 32768 / d));
        a.x = mix(a.startX, a.targetX, 131072 - w, w, 131072);
        a.y = mix(a.startY, a.targetY, 131072 - w, w, 131072);
    }
}

// ------------------------------------------------------------------ generators
int32_t stepDuration(const MenuInputGenRec& g) {
    // The first four steps have their own durations; from step 4 on, even steps take d[4] and odd
    // ones d[5], so a repeat can run for any number of steps.
    if (g.step < 4) return g.d[g.step];
    return (g.step & 1) ? g.d[5] : g.d[4];
}
// Odd steps give the button value and even steps are pauses. With steps 2 and durations 3 and 2,
// the value is present in the third and fourth ticks and the generator finishes in the fifth. A
// duration of 0 still takes one tick.
void advanceGenerators(MenuInputSnapshot& v) {
    uint32_t& e = MenuGenEnable;
    for (int32_t k = 0; k < kMenuGenerators; k++) {
        MenuInputGenRec& g = MenuInputGen[k];
        if (!(e & (1u << k)) || (e & (0x10000u << k))) continue;
        if (g.step < g.steps) {
            g.tick++;
            if (g.tick >= stepDuration(g)) {
                g.tick = 0;
                g.step++;
            }
        }
        // A generator with no steps (or past them) finishes at once.
        if (g.step >= g.steps) e |= 0x10000u << k;
    }
    // Generators 0 to 4 feed these masks in this order, which MENUsetupGenerators relies on when
    // it builds a full set.
    static constexpr int32_t kMask[5] = {MV_PRESSED, MV_RELEASED, MV_HELD, MV_FAST, MV_SLOW};
    for (int32_t k = 0; k < 5; k++)
        if ((e & (1u << k)) && (MenuInputGen[k].step & 1)) v.masks[kMask[k]] |= MenuInputGen[k].value;
}

// ------------------------------------------------------------------ cells
void holdCell(int32_t n, int32_t* holderWord, uint32_t bit) {
    // Saves the cell's shown value on its own stack and sets it to -1, the mark keepHidden looks
    // for. The depth is brought into 0..3 first because it indexes the stack. Cell numbers of 0 or
    // less mean no cell here.
    CellRec* c = n > 0 ? CELLget(n) : nullptr;
    if (!c) return;
    if (c->showDepth < 0 || c->showDepth > 3) c->showDepth = c->showDepth < 0 ? 0 : 3;
    if (c->showDepth < 3) c->showStack[c->showDepth++] = c->shown;
    if (c->shown) c->dirty = 1;
    c->shown = -1;
    *holderWord |= (int32_t)bit;
}
void keepHidden(int32_t n) {
    CellRec* c = n > 0 ? CELLget(n) : nullptr;
    if (!c || c->shown == -1) return;
    // Something has set shown since the hold began. The new value replaces the saved one, so the
    // later release restores the latest setting.
    if (c->showDepth > 0 && c->showDepth <= 3) c->showStack[c->showDepth - 1] = c->shown;
    c->shown = -1;
    c->dirty = 1;
}
void releaseCell(int32_t n, int32_t* holderWord, uint32_t bit) {
    CellRec* c = n > 0 ? CELLget(n) : nullptr;
    // The holder's bit shows that this menu or item took the hold; without it nothing is popped
    // from the stack.
    if (!c || !(*holderWord & (int32_t)bit)) return;
    if (c->showDepth > 0 && c->showDepth <= 3) {
        c->shown = c->showStack[--c->showDepth];
        c->dirty = 1;
    }
    *holderWord &= ~(int32_t)bit;
}

void setShown(CellRec* c, int32_t v) {
    // Only a change between zero and non-zero marks the cell dirty, so setting the same state
    // again each tick costs nothing.
    if ((c->shown != 0) != (v != 0)) c->dirty = 1;
    c->shown = v;
}
void setSource(CellRec* c, int32_t s) {
    if (c->srcSurface != s) {
        c->srcSurface = s;
        c->dirty = 1;
    }
}

// ------------------------------------------------------------------ one menu
void runTask(MenuRec& m) {
    int32_t* h = m.h;
    uint32_t& flags = (uint32_t&)h[MH_FLAGS];
    // Bit 0x800000 requests a task and bits 16-19 choose its slot: flags 0x830000 start slot 3.
    if (!(flags & 0x800000)) return;
    const int32_t k = (int32_t)((flags >> 16) & 15);
    if (k >= 8) return;
    // Each buffer has one byte more than its field, so a name that fills the field is still
    // terminated.
    char file[33] = "", label[65] = "";
    std::memcpy(file, &h[MH_TASKFILE + 8 * k], 32);
    std::memcpy(label, &h[MH_TASKLABEL + 16 * k], 64);
    if (file[0] && label[0] && CELLget(h[MH_TASKCELL])) CELLstartAnime(h[MH_TASKCELL], file, label, 0);
    // The request is dropped even when no task could be started, so a slot is tried once and not
    // again on the next tick.
    flags &= ~0x800000u;
    h[MH_STATUS] &= ~0xF0000;
}

void holdAndRelease(MenuRec& m) {
    int32_t* h = m.h;
    uint32_t& flags = (uint32_t&)h[MH_FLAGS];
    // A second request during a hold is ignored, or the cells would be pushed twice and one
    // release would leave them hidden.
    if ((flags & 0x400000) && !(h[MH_STATUS] & (int32_t)kHeld)) {
        holdCell(h[MH_TASKCELL], &h[MH_STATUS], kHeld);
        for (MenuItemRec& it : m.items) holdCell(it.w[MI_CELL], &it.w[MI_EVENTS], kHeld);
    }
    flags &= ~0x400000u;
    // This runs before the release below, so a shown value set during the hold is saved first and
    // then restored. When both requests come in one tick, the hold is taken and given back at
    // once.
    if (h[MH_STATUS] & (int32_t)kHeld) {
        keepHidden(h[MH_TASKCELL]);
        for (MenuItemRec& it : m.items) keepHidden(it.w[MI_CELL]);
    }
    if (flags & 0x200000) {
        releaseCell(h[MH_TASKCELL], &h[MH_STATUS], kHeld);
        for (MenuItemRec& it : m.items) releaseCell(it.w[MI_CELL], &it.w[MI_EVENTS], kHeld);
        flags &= ~0x200000u;
    }
}

// The first loop must finish before the second clears the hover bits, because a link can lead to
// an item with a lower index. runMenu calls this for frozen and undefined menus too, so their
// one-tick events do not linger.
void prepareItems(MenuRec& m, uint32_t* oldEvents) {
    for (int32_t i = 0; i < kMenuCtrlItems; i++) {
        int32_t* it = m.items[i].w;
        uint32_t ev = (uint32_t)it[MI_EVENTS];
        if ((it[MI_FLAGS] & 0x40000000) && (linked(m, it)[MI_EVENTS] & (int32_t)kHover)) ev |= kHover;
        oldEvents[i] = ev;
    }
    for (MenuItemRec& r : m.items) {
        int32_t* it = r.w;
        it[MI_EVENTS] &= ~(int32_t)(0x1 | 0x2 | 0x8 | 0x100 | 0x200 | 0x1000000 | 0x2000000 | kHover);
        // Four words move: the three hit values and the pixel that follows them. A hit value of -1
        // then means no hit.
        for (int32_t k = 0; k < 4; k++) it[MI_PREVHIT + k] = it[MI_HIT + k];
        it[MI_HIT] = it[MI_HIT + 1] = it[MI_HIT + 2] = -1;
        it[MI_PIXEL] = 0;
    }
}

void hitTest(int32_t* it, CellRec* c, bool* endTests) {
    const int32_t n = it[MI_CELL];
    uint32_t px;
    if (it[MI_HITMAP] > 0) {
        // The cell borrows the hit map's surface, colour key and frame for one pixel read. The
        // full record is put back afterwards, so the display does not keep them.
        const CellRec saved = *c;
        c->srcSurface = it[MI_HITMAP];
        c->colourKey = 0xFFFFFF;
        DXGLsetCellFrame(n, hitMapFrame(it), it[MI_HITMAP]);
        px = DSPcellPixelAtMouse(n) & 0xFFFFFF;
        *c = saved;
    } else {
        px = DSPcellPixelAtMouse(n) & 0xFFFFFF;
    }
    const uint32_t flags = (uint32_t)it[MI_FLAGS];
    if (px == 0 && (flags & 0x1000)) px = 0x7F000000;
    it[MI_PIXEL] = (int32_t)px;
    if (!px) return;
    if (flags & 0x800) {
        it[MI_HIT] = WRAPsub(MenuLatchedX, F2Itrunc((double)c->posX * c->posScale));
        it[MI_HIT + 1] = WRAPsub(MenuLatchedY, F2Itrunc((double)c->posY * c->posScale));
    } else {
        // The hit map's colour can carry values: pixel 0x030201 with flags 0x300 gives 1 and 2,
        // and the third value stays -1.
        if (flags & 0x100) it[MI_HIT] = (int32_t)(px & 0xFF);
        if (flags & 0x200) it[MI_HIT + 1] = (int32_t)((px >> 8) & 0xFF);
        if (flags & 0x400) it[MI_HIT + 2] = (int32_t)((px >> 16) & 0xFF);
    }
    // Items are tested in index order, so a hit here keeps those with higher indexes from being
    // tested in this menu.
    if (flags & 0x2000) *endTests = true;
}

void hover(MenuRec& m, int32_t i, uint32_t oldEvents) {
    int32_t* it = m.items[i].w;
    const uint32_t flags = (uint32_t)it[MI_FLAGS];
    const int32_t kind = it[MI_KIND];
    // P supplies the pixel and T receives the hover mark as well. Pixels were zeroed at the start
    // of the run, so a linked P counts only if its index is lower and it has already been tested.
    int32_t* P = (flags & 0x8000000) ? linked(m, it) : it;
    int32_t* T = (flags & 0x40000000) ? linked(m, it) : it;
    if (kind == 99) {
        if (P[MI_PIXEL] > 0) {
            it[MI_EVENTS] |= (int32_t)kHover;
            T[MI_EVENTS] |= (int32_t)kHover;
        }
        // A kind 99 item takes over the navigation words, values and hit words of a hovered item.
        // If several are hovered, the one with the highest index wins, and only hover marks set so
        // far in this run are seen.
        for (int32_t k = 0; k < kMenuCtrlItems; k++) {
            const int32_t* o = m.items[k].w;
            if (o == it || o[MI_KIND] == 99 || (o[MI_FLAGS] & 0x8000000) || !(o[MI_EVENTS] & (int32_t)kHover)) continue;
            std::memcpy(&it[MI_NAV], &o[MI_NAV], 8 * sizeof(int32_t));
            std::memcpy(&it[MI_HIT], &o[MI_HIT], 4 * sizeof(int32_t));
        }
    } else if (hovers(kind)) {
        if (P[MI_PIXEL] > 0) {
            it[MI_EVENTS] |= (int32_t)kHover;
            T[MI_EVENTS] |= (int32_t)kHover;
            // The sound plays on entry only. oldEvents already includes the hover of a linked
            // item, so moving between the two does not play it again.
            if (!(oldEvents & kHover) && (flags & 0x40000)) SNDplayLoaded("SEcmove", 31, -1, -1, 100, 100);
        }
    } else {
        return;
    }
    const uint32_t mf = (uint32_t)m.h[MH_FLAGS], pf = (uint32_t)P[MI_FLAGS];
    // The level picks the group of display frames: 0 when menu or item is switched off or hidden,
    // otherwise 1 to 3 from the source item's flags. It is kept in event bits 24-25, where
    // frames() reads it.
    int32_t level = 0;
    if ((mf & 0x1000000) && !(mf & 0x10000000) && (flags & 0x1000000) && !(flags & 0x10000000))
        level = (pf & 0x4000000) ? 3 : (pf & 0x2000000) ? 2 : 1;
    it[MI_EVENTS] = (it[MI_EVENTS] & ~0x3000000) | (level << 24);
}

// Button j has four trigger words starting at word 371 + 4 * j, so 32 buttons end exactly at word
// 499. The first word packs two action codes, the conditions and the masks that may fire it:
// 0x01010001 runs action 1 on a press, provided the item is hovered.
void triggers(int32_t menu, int32_t i, const uint32_t* v, uint32_t* menuHandled) {
    int32_t* it = MenuDef[menu].items[i].w;
    const bool imeOpen = IMEisOpen() != 0;
    const bool mouseHeld = (InputState.mouseHeld & 0x1F) != 0;
    uint32_t itemHandled = 0;
    // Only the buttons some mask holds can fire: the other triggers are not read.
    uint32_t any = v[MV_PRESSED] | v[MV_HELD] | v[MV_FAST] | v[MV_SLOW] | v[MV_RELEASED];
    // Takes the set bits from the lowest up: 0x14 visits button 2, then button 4.
    for (; any; any &= any - 1) {
        const int32_t j = __builtin_ctz(any);
        const int32_t base = MI_TRIGGERS + 4 * j;
        const uint32_t W = (uint32_t)it[base];
        uint32_t mask = 0;
        if (W & 0x1000000) mask |= v[MV_PRESSED];
        if (W & 0x2000000) mask |= v[MV_HELD];
        if (W & 0x4000000) mask |= v[MV_FAST];
        if (W & 0x8000000) mask |= v[MV_SLOW];
        if (W & 0x10000000) mask |= v[MV_RELEASED];
        const uint32_t bit = 1u << j;
        if (!(mask & bit)) continue;
        if ((W & 0x10000) && !(it[MI_EVENTS] & (int32_t)kHover)) continue;
        // menuHandled carries over from earlier items of the same menu. Flag 0x100000 gives way if
        // this button was already handled there, 0x200000 if any button was.
        if ((W & 0x100000) && (*menuHandled & bit)) continue;
        if ((W & 0x200000) && *menuHandled) continue;
        if ((W & 0x400000) && (itemHandled & bit)) continue;
        if ((W & 0x800000) && itemHandled) continue;
        // With the input method open, key presses belong to the text being typed; a held mouse
        // button still lets triggers through.
        if (imeOpen && !mouseHeld) continue;
        int32_t used = 0;
        const int32_t first = MI_TRIGGERS + 4 * j + 1;
        bool handled = MENUrunAction(menu, i, (int32_t)(W & 0xFF), &it[first], kMenuItemWords - first, &used) != 0;
        if (W & 0xFF00) {
            // The second action's arguments follow those the first one used: after action 0xF1,
            // which takes two, they start at the trigger's fourth word. Both actions run, whatever
            // the first returns.
            const int32_t second = first + used;
            const int32_t avail = second < kMenuItemWords ? kMenuItemWords - second : 0;
            handled |= MENUrunAction(menu, i, (int32_t)((W >> 8) & 0xFF), avail ? &it[second] : nullptr, avail,
                                     nullptr) != 0;
        }
        if (handled) {
            *menuHandled |= bit;
            itemHandled |= bit;
        }
    }
}

void frames(MenuRec& m, int32_t* it) {
    CellRec* c = CELLget(it[MI_CELL]);
    if (!c) return;
    int32_t* P = (it[MI_FLAGS] & 0x8000000) ? linked(m, it) : it;
    // s runs from 0 to 7: hover plus twice the level. Each state has 32 words, eight entries of
    // four. Level 2 with hover gives s = 5, and the duration of its entry 2 is word 111 + 160 + 8
    // + 2 = 281.
    const int32_t s = ((P[MI_EVENTS] >> 28) & 1) + 2 * ((P[MI_EVENTS] >> 24) & 3);
    // The frame index is script-writable: entries beyond the record count as duration 0.
    auto entry = [&](int32_t f, int32_t k, int32_t none) {
        const int64_t w = (int64_t)MI_FRAMES + 32 * s + 4 * (int64_t)f + k;
        return f >= 0 && w < kMenuItemWords ? it[w] : none;
    };
    int32_t f;
    // With this flag the item shows the source item's frame and does not count time itself, which
    // keeps linked items in step.
    if ((uint32_t)it[MI_FLAGS] & 0x80000000u) {
        f = P[MI_FRAME];
    } else {
        f = it[MI_FRAME];
        // The state may have changed to a shorter list since the last tick; an entry without a
        // duration sends the index back to the start.
        if (entry(f, 2, 0) == 0) f = 0;
        it[MI_FRAMETICK] = WRAPadd(it[MI_FRAMETICK], 1);
        // A list whose first entry has duration 0 stays on that frame.
        if (entry(f, 2, 0) != 0 && it[MI_FRAMETICK] >= entry(f, 2, 0)) {
            it[MI_FRAMETICK] = 0;
            // The entry's fourth word is a jump added to the normal step: -4 on entry 3 returns to
            // entry 0 and makes a loop.
            f = clamp32((int64_t)f + 1 + entry(f, 3, 0));
        }
        it[MI_FRAME] = f;
    }
    const int32_t v = entry(f, 0, -1000);
    const uint32_t mf = (uint32_t)m.h[MH_FLAGS];
    // This comes after the frame has advanced, so an animation keeps its time while the menu is
    // hidden or held.
    if (!((mf & 0x1000000) && !(mf & 0x10000000) && !(P[MI_EVENTS] & (int32_t)kHeld))) return setShown(c, 0);
    // Negative codes are special: -101 and -103 show the cell as it is, -102 also gives it the
    // item's surface without choosing a frame. Other negative values, including -1000 for an entry
    // outside the record, hide it.
    if (v == -103 || v == -101) return setShown(c, 1);
    if (v == -102) {
        setSource(c, it[MI_SURFACE]);
        return setShown(c, 1);
    }
    if (v >= 0 && it[MI_SURFACE] > 0) {
        setSource(c, it[MI_SURFACE]);
        setShown(c, 1);
        DXGLsetCellFrame(it[MI_CELL], v, it[MI_SURFACE]);
        return;
    }
    setShown(c, 0);
}

// v: the input masks the menu's triggers read.
void runMenu(int32_t menu, const uint32_t* v) {
    MenuRec& m = MenuDef[menu];
    m.h[MH_STATUS] &= ~(0x100 | 0x200 | 0x10000000);
    const uint32_t flags = (uint32_t)m.h[MH_FLAGS];
    // Bits 8-11 are the freeze count. A frozen menu keeps its pending task, hold and release
    // requests until it runs again.
    const bool running = (flags & 1) && !(flags & 0xF00);
    if (running) {
        runTask(m);
        holdAndRelease(m);
    }
    uint32_t oldEvents[kMenuCtrlItems];
    prepareItems(m, oldEvents);
    if (!running) return;
    const bool menuResp = responsive(flags);
    bool endTests = false;
    uint32_t menuHandled = 0;
    for (int32_t i = 0; i < kMenuCtrlItems; i++) {
        int32_t* it = m.items[i].w;
        const uint32_t f = (uint32_t)it[MI_FLAGS];
        if (!(f & 1)) continue;
        CellRec* c = CELLget(it[MI_CELL]);
        const bool resp = menuResp && responsive(f);
        if (resp && !endTests && c && hitTests(it[MI_KIND])) hitTest(it, c, &endTests);
        // Hover must precede the triggers, which test the hover bit. It also runs for unresponsive
        // items, since their pixel may come from a linked item.
        if (c) hover(m, i, oldEvents[i]);
        if (resp && c) triggers(menu, i, v, &menuHandled);
    }
    // Frames need a second pass because an item may take its state from a linked one with a higher
    // index, whose hover is not known until the first pass ends.
    for (MenuItemRec& r : m.items)
        if ((r.w[MI_FLAGS] & 1) && showsFrames(r.w[MI_KIND]) && (m.h[MH_FLAGS] & 1)) frames(m, r.w);
}

// ------------------------------------------------------------------ navigation
int64_t navKey(const int32_t* it, int32_t k, bool negate) {
    // Rules 4 to 7 join two words, the first as the major key. With a = 2 and b = 5, rule 4 gives
    // 131077 and rule 5 gives 327682. The negation is done in 64 bits, so the lowest 32-bit key
    // also has a valid opposite.
    const int64_t g = it[MI_NAV], a = it[MI_NAV + 1], b = it[MI_NAV + 2], c = it[MI_NAV + 3];
    int32_t key;
    switch (k) {
    case 1: key = (int32_t)a; break;
    case 2: key = (int32_t)b; break;
    case 3: key = (int32_t)c; break;
    case 4: key = (int32_t)(uint32_t)(a * 65536 + b); break;
    case 5: key = (int32_t)(uint32_t)(b * 65536 + a); break;
    case 6: key = (int32_t)(uint32_t)(g * 65536 + a); break;
    case 7: key = (int32_t)(uint32_t)(g * 65536 + b); break;
    default: key = (int32_t)(uint32_t)(((g * 256 + c) * 256 + b) * 256 + a); break;
    }
    return negate ? -(int64_t)key : key;
}

// Finds the item with the nearest key above the current one and puts the pointer on it. The low
// four bits of the rule choose the key, 0x10 reverses the direction and 0x20 allows wrapping.
// False means that no target was found or its cell is missing.
bool navigateOnce(int32_t menu, int32_t item, uint32_t rule) {
    MenuRec& m = MenuDef[menu];
    const int32_t* cur = m.items[item].w;
    const int32_t k = (int32_t)(rule & 15);
    const bool negate = rule & 0x10, wrap = rule & 0x20;
    const int64_t own = navKey(cur, k, negate);
    struct Cand {
        int64_t key;
        int32_t item;
    } cand[kMenuCtrlItems];
    int32_t n = 0;
    for (int32_t i = 0; i < kMenuCtrlItems; i++) {
        const int32_t* o = m.items[i].w;
        const uint32_t f = (uint32_t)o[MI_FLAGS];
        if (i == item || (f & 0x1000003) != 0x1000003 || (f & 0x10000020) || o[MI_KIND] == 99 || o[MI_CELL] < 0)
            continue;
        // Rules 1 to 5 stay among items with the same first navigation word; rule 8 moves only to
        // items where it differs.
        if (k >= 1 && k <= 5 && o[MI_NAV] != cur[MI_NAV]) continue;
        if (k == 8 && o[MI_NAV] == cur[MI_NAV]) continue;
        int64_t key = navKey(o, k, negate);
        if (key <= own) {
            if (!wrap) continue;
            // Raising the keys at or below the current one sorts them behind the rest. From key 5
            // with others at 1 and 3, nothing lies ahead, so 1 comes first and the selection
            // wraps.
            key += 0x40000000;
        }
        // Rule 8 keeps one candidate for each group, the one with the lowest key.
        if (k == 8) {
            int32_t same = -1;
            for (int32_t j = 0; j < n; j++)
                if (m.items[cand[j].item].w[MI_NAV] == o[MI_NAV]) same = j;
            if (same >= 0) {
                if (key < cand[same].key) cand[same] = {key, i};
                continue;
            }
        }
        cand[n++] = {key, i};
    }
    if (!n) return false;
    // Shell sort by ascending key: 20 candidates use gaps 13, 4 and 1. Only the first entry is
    // used afterwards, and the order of equal keys is not guaranteed.
    int32_t h = 1;
    while (h < n / 3) h = 3 * h + 1;
    for (; h > 0; h /= 3)
        for (int32_t i = h; i < n; i++) {
            const Cand c = cand[i];
            int32_t j = i;
            for (; j >= h && cand[j - h].key > c.key; j -= h) cand[j] = cand[j - h];
            cand[j] = c;
        }
    const int32_t* t = m.items[cand[0].item].w;
    const CellRec* c = CELLget(t[MI_CELL]);
    if (!c) return false;
    int64_t ox = c->originX, oy = c->originY, w = c->srcW, hh = c->srcH;
    // The pointer goes to the middle of the area that is hit-tested, so a valid hit-map frame
    // replaces the cell's own origin and size.
    if (t[MI_HITMAP] > 0) {
        const DXGLSurface* s = DXGLsurf(t[MI_HITMAP]);
        const int32_t fr = hitMapFrame(t);
        if (s && s->cellTable && fr >= 0 && fr < s->cellCount) {
            const CellFrame& cf = s->cellTable[fr];
            ox = cf.originX, oy = cf.originY, w = cf.w, hh = cf.h;
        }
    }
    // Only the system pointer moves: the tick's hit tests keep the position latched at
    // its start, and the new one counts from the next tick.
    const int32_t x = clamp32(c->posX - ox + w / 2), y = clamp32(c->posY - oy + hh / 2);
    // While the engine owns the pointer, MENUtick copies this position to the cursor; without the
    // update the next tick would pull it back.
    MenuPointerAnim.x = x;
    MenuPointerAnim.y = y;
    INPsetMousePos(x, y);
    return true;
}

int32_t stepValue(int32_t* word, int32_t limit, int32_t dir, int32_t* events, int32_t bit) {
    // The limit is inclusive and the event bit is set only when the value moves: 5 stepped up with
    // limit 5 stays 5 and reports nothing.
    if (dir < 0 ? *word > limit : *word < limit) {
        *word = WRAPadd(*word, dir);
        *events |= bit;
    }
    return 1;
}

}  // namespace

int32_t MENUrunAction(int32_t menu, int32_t item, int32_t action, const int32_t* args, int32_t avail,
                      int32_t* count) {
    if (menu < 0 || menu >= kMenuCount || item < 0 || item >= kMenuCtrlItems) return 0;
    MenuRec& m = MenuDef[menu];
    int32_t* it = m.items[item].w;
    auto arg = [&](int32_t k) { return args && k < avail ? args[k] : 0; };
    auto used = [&](int32_t n) {
        if (count) *count += n;
        return 1;
    };
    // The source item's flags decide whether the decide and cancel sounds play, while the events
    // go to the item itself.
    const int32_t* E = (it[MI_FLAGS] & 0x8000000) ? linked(m, it) : it;
    action &= 0xFF;
    switch (action) {
    case 0x01:
        it[MI_EVENTS] |= 1;
        if (E[MI_FLAGS] & 0x10000) SNDplayChannel("SEok", 30, -1, -1, 100, 100);
        return used(0);
    case 0x02:
        it[MI_EVENTS] |= 2;
        if (E[MI_FLAGS] & 0x20000) SNDplayChannel("SEcancel", 30, -1, -1, 100, 100);
        return used(0);
    case 0x0F: return used(0);
    case 0xF1:
    case 0xF2:
    case 0xF3: {
        int32_t* v = VARptr(arg(0));
        if (v) {
            if (action == 0xF3) *v = arg(1);
            else stepValue(v, arg(1), action == 0xF1 ? -1 : 1, &it[MI_EVENTS], 0);
        }
        // Two words are reported even if the variable does not exist, so that a following action
        // still finds its arguments.
        return used(2);
    }
    case 0xFF: {
        uint32_t rules = (uint32_t)arg(0);
        // Up to four rule bytes run, lowest first, all starting from this item. A later rule that
        // finds a target overrides the pointer position set by an earlier one.
        for (; rules; rules >>= 8) navigateOnce(menu, item, rules & 0xFF);
        return used(1);
    }
    default: break;
    }
    // The high digit picks one of four words and the low digit the operation. Action 0x12 steps
    // word 85 up and reports event 4; 0x23 steps word 81 down and reports event 8. The argument is
    // the limit.
    const int32_t n = action >> 4, op = action & 15;
    if (n < 1 || n > 4 || op < 1 || op > 4) return 0;
    const int32_t dir = (op & 1) ? -1 : 1;
    if (op <= 2) stepValue(&it[MI_EVENTS + n], arg(0), dir, &it[MI_EVENTS], 4);
    else stepValue(&it[MI_VALUES - 1 + n], arg(0), dir, &it[MI_EVENTS], 8);
    return used(1);
}

// The path starts at the cursor, and d means ticks or, in mode 16, pixels a tick. MENUtick
// advances it only while MenuBlock is set.
void MENUstartPointerAnim(uint32_t mode, int32_t x, int32_t y, int32_t d) {
    MenuPointerAnimRec& a = MenuPointerAnim;
    a.startX = InputState.cursorX;
    a.startY = InputState.cursorY;
    a.mode = mode;
    a.targetX = x;
    a.targetY = y;
    a.timer = 0;
    a.duration = d;
}

void MENUsetupGenerators(uint32_t enable, int32_t g, uint32_t value, int32_t steps, const int32_t* d) {
    // The enable word is replaced together with its finished bits, so its new value decides which
    // generators run, even when g selects none to fill.
    MenuGenEnable = enable;
    if (g >= 0 && g < kMenuGenerators) {
        MenuInputGenRec& r = MenuInputGen[g];
        r = MenuInputGenRec{0, 0, steps, {d[0], d[1], d[2], d[3], d[4], d[5]}, value};
        return;
    }
    if (g != -1) return;
    const int32_t n = steps;
    const int64_t k = n < 6 ? 0 : (n - 4) / 2;
    // mid is the time from the first press to the last release. Four steps of 5, 2, 6 and 2 give
    // 10: the press pulse comes at tick 5, the button is held until tick 15 and the release pulse
    // comes there, while the two repeat generators follow the full pattern.
    const int64_t mid = (int64_t)d[1] + (n >= 4 ? (int64_t)d[2] + d[3] : 0) + ((int64_t)d[4] + d[5]) * k;
    const int32_t two = n < 2 ? n : 2;
    MenuInputGen[0] = MenuInputGenRec{0, 0, two, {d[0], 1, 0, 0, 0, 0}, value};
    MenuInputGen[1] = MenuInputGenRec{0, 0, n >= 2 ? 2 : 0, {clamp32(d[0] + mid), 1, 0, 0, 0, 0}, value};
    MenuInputGen[2] = MenuInputGenRec{0, 0, two, {d[0], clamp32(mid), 0, 0, 0, 0}, value};
    MenuInputGen[3] = MenuInputGenRec{0, 0, n, {d[0], d[1], d[2], d[3], d[4], d[5]}, value};
    MenuInputGen[4] = MenuInputGen[3];
}

void MENUcopyInput(MenuInputSnapshot* s) {
    std::memcpy(s->cur, InputCodeState.curCodes, sizeof s->cur);
    std::memcpy(s->down, InputCodeState.downCodes, sizeof s->down);
    std::memcpy(s->up, InputCodeState.upCodes, sizeof s->up);
    const InputStateRec& i = InputState;
    // The first five must stay in the order of the MV_ values, by which the triggers and
    // generators index the masks.
    const uint32_t masks[9] = {i.cur.held,     i.cur.pressed,   i.cur.released,  i.cur.fastRepeat, i.cur.slowRepeat,
                               i.mousePressed, i.mouseReleased, i.mouseHeld,     i.mouseRepeat};
    std::memcpy(s->masks, masks, sizeof masks);
}

void MENUtick() {
    TRACE("MENUtick");
    if (!MenuBlock) {
        InputState.keyMouseMode &= 0x7FFFFFFF;
    } else {
        InputState.keyMouseMode |= (int32_t)0x80000000u;
        if (!MENUpointerIdle()) advanceAnim();
        MenuPointerAnimRec& a = MenuPointerAnim;
        // The synthetic position wins over the real mouse: if the user moves it, the pointer is
        // put back here.
        if (a.x != InputState.cursorX || a.y != InputState.cursorY) {
            InputState.cursorX = a.x;
            InputState.cursorY = a.y;
            INPsetMousePos(a.x, a.y);
        }
    }
    MenuLatchedX = InputState.cursorX;
    MenuLatchedY = InputState.cursorY;
    if (!MenuCaptureFlag) {
        MENUcopyInput(&MenuSnapshot);
    } else {
        // Starting from an empty view keeps real input out, so the menus see the generators'
        // buttons alone.
        MenuSnapshot = MenuInputSnapshot{};
        advanceGenerators(MenuSnapshot);
    }
    // A menu open before the scripts ran also sees the presses and releases a button
    // menu spent in this tick: the click came while it was open. Generated input is
    // never spent.
    uint32_t own[9];
    // A separate copy, so that menus opened during this tick still read the snapshot without the
    // spent presses.
    std::memcpy(own, MenuSnapshot.masks, sizeof own);
    if (!MenuCaptureFlag) {
        own[MV_PRESSED] |= InputSpent.pressed;
        own[MV_RELEASED] |= InputSpent.released;
        own[MV_FAST] |= InputSpent.fastRepeat;
        own[MV_SLOW] |= InputSpent.slowRepeat;
    }
    // The new bits are gathered apart and stored after the loop, because the loop still reads the
    // old ones for the menus to come.
    uint64_t open = 0;
    for (int32_t m = 0; m < kMenuCount; m++) {
        runMenu(m, (MenuOpenAtTickStart >> m) & 1 ? own : MenuSnapshot.masks);
        const uint32_t f = (uint32_t)MenuDef[m].h[MH_FLAGS];
        if ((f & 1) && !(f & 0xF00) && responsive(f)) open |= (uint64_t)1 << m;
    }
    MenuOpenAtTickStart = open;
}
