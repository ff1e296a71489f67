#include "calendar/evtmap.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "input/buttons.h"
#include "base/checked.h"
#include "calendar/event.h"
#include "graphics/extprm.h"
#include "files/random.h"
#include "graphics/cell.h"
#include "graphics/dispcmd.h"
#include "graphics/picture.h"
#include "graphics/surface.h"
#include "input/globalsave.h"
#include "script/modeflags.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"

namespace {

int32_t gDelay[kMapUiMax];  // the pop-up delay of each element index; not saved

enum : int32_t {
    KIND_MAP = 0x1100, KIND_HIT = 0x1200, KIND_PANEL_A = 0x1300, KIND_PANEL_B = 0x1400, KIND_PIN = 0x2100,
    SUB_OPENING = 0x100, SUB_OPEN = 0x200, SUB_CLOSING = 0x300,
};

int32_t kindOf(const MapUiEntry& e) { return e.kind & 0xFF00; }
int32_t listCount() {
    const int32_t n = MapUiList.count;
    return n < 0 ? 0 : n > kMapUiMax ? kMapUiMax : n;  // a restored count stays inside the list
}
// The element's cell; none for a number outside the drawable cells.
CellRec* cellOf(const MapUiEntry& e) { return e.cell >= 0 && e.cell < kCellCount ? CELLget(e.cell) : nullptr; }
MapUiEntry* firstOfKind(int32_t kind) {
    for (int32_t i = 0; i < listCount(); i++)
        if (kindOf(MapUiList.e[i]) == kind) return &MapUiList.e[i];
    return nullptr;
}

void show(CellRec* c, bool on) {
    if (!c || c->shown == (int32_t)on) return;
    c->shown = on;
    c->dirty = 1;
}

// Mended: a negative frame (a jump left standing) is never handed to the cell.
void setFrame(const MapUiEntry& e, int32_t frame) {
    if (cellOf(e) && frame >= 0) DXGLsetCellFrame(e.cell, frame, -1);
}

// The whole surface as the cell's source, with the origin at its centre; a missing
// surface gives an empty rectangle.
void wholeSurface(CellRec* c, int32_t surface) {
    if (!c) return;
    const DXGLSurface* s = DXGLsurf(surface);
    const int32_t w = s ? s->width : 0, h = s ? s->height : 0;
    c->srcX = c->srcY = 0;
    c->srcW = w;
    c->srcH = h;
    c->originX = w / 2;
    c->originY = h / 2;
    c->dirty = 1;
}

CellRec* newCell(int32_t cell, int32_t surface, uint32_t groupA, uint32_t groupB) {
    CellRec* c = CELLallocContext(cell);
    if (!c) return nullptr;
    c->srcSurface = surface;
    c->groupMaskA = groupA;
    c->groupMaskB = groupB;
    return c;
}

MapUiEntry* append(int32_t kind, int32_t cell) {
    if (MapUiList.count >= kMapUiMax) return nullptr;
    MapUiEntry& e = MapUiList.e[MapUiList.count++];
    e = MapUiEntry{};
    e.kind = kind;
    e.cell = cell;
    return &e;
}

void placeBetween(CellRec* c, const PlaceDef& p, int32_t s) {
    if (!c) return;
    c->posX = (int32_t)(((int64_t)p.x0 * (8 - s) + (int64_t)p.x1 * s) / 8);
    c->posY = (int32_t)(((int64_t)p.y0 * (8 - s) + (int64_t)p.y1 * s) / 8);
    c->scaleX = c->scaleY = (float)(s * 0.125);
    c->dirty = 1;
}

// Panel A's place goes over to panel B, which closes from where A was; A is emptied.
// Only op 0xF2 loads B's picture (op 0xF1 leaves B the one it has).
void handOver(bool load, int32_t pinEvent) {
    MapUiEntry* a = firstOfKind(KIND_PANEL_A);
    MapUiEntry* b = firstOfKind(KIND_PANEL_B);
    if (!a) return;
    if (a->place >= 0 && b) {
        if (load) EVTloadPosImage(kEvmPanelBSurface, EVTplace(a->place).id);
        b->subState = SUB_CLOSING;
        b->event = a->event;
        b->place = a->place;
        b->step = (a->subState & 0xFF00) == SUB_OPENING ? a->step : 8;
    }
    a->subState = 0;
    a->place = -1;
    if (load) a->event = pinEvent;
    else a->step = 0;
}

uint32_t visibility(int32_t phase) {
    switch (phase) {
        case 0x100: case 0x101: case 0x102: case 0x104:
        case 0x200: case 0x203: case 0x204: case 0x205:
        case 0x300: case 0x301: case 0x302: case 0x304:
        case 0x400: return 1;
        case 0x201: case 0x202: return 0x4001;
        default: return 0;
    }
}

void tickMap(const MapUiEntry& e, uint32_t v, int32_t phase, int32_t tick) {
    CellRec* c = cellOf(e);
    if (!c) return;
    show(c, v & 1);
    const int32_t t = tick - 30;
    if (phase == 0x100 && t < 0) {
        c->blendMode = 1;
        c->opacity = 0;
        c->posZ = 999999;
    } else if (phase == 0x100 && t < 45) {
        // The map fades in from tick 30 to tick 75.
        c->blendMode = 1;
        c->posZ = 999999;
        c->originX = 400;
        c->originY = 300;
        c->posX = 400;
        c->posY = 300;
        c->scaleX = c->scaleY = 1.0f;
        c->opacity = t * t * 255 / 2025;
    } else {
        c->blendMode = 0;
        c->opacity = 255;
        c->scaleX = c->scaleY = 1.0f;
        c->posZ = phase == 0x100 ? 999999 : 0;
    }
    c->dirty = 1;
}

void tickPanelA(MapUiEntry& e, uint32_t v) {
    CellRec* c = cellOf(e);
    const PlaceDef& p = EVTplace(e.place);
    if ((e.subState & 0xFF00) == SUB_OPENING) {
        show(c, v & 0x4000);
        e.step = std::clamp(e.step, 0, 8);  // a restored step stays inside the flight
        if (e.step == 0) {
            EVTloadPosImage(kEvmPanelASurface, p.id);
            wholeSurface(c, kEvmPanelASurface);
        }
        e.step++;
        if (e.step < 8) {
            placeBetween(c, p, e.step);
        } else {
            if (c) {
                c->posX = p.x1;
                c->posY = p.y1;
                c->scaleX = c->scaleY = 1.0f;
                c->dirty = 1;
            }
            e.subState = SUB_OPEN;
        }
    } else if ((e.subState & 0xFF00) == SUB_OPEN) {
        show(c, v > 0);
    } else {
        show(c, false);
    }
}

void tickPanelB(MapUiEntry& e, uint32_t v) {
    CellRec* c = cellOf(e);
    if ((e.subState & 0xFF00) != SUB_CLOSING) {
        show(c, false);
        return;
    }
    show(c, v & 0x4000);
    e.step = std::clamp(e.step, 0, 8) - 2;  // a restored step stays inside the flight
    if (e.step <= 0) {
        show(c, false);
        e.subState = 0;
    } else {
        wholeSurface(c, kEvmPanelBSurface);
        placeBetween(c, EVTplace(e.place), e.step);
    }
}

// Steps the pin's animation row by one tick and sets its frame.
void animatePin(MapUiEntry& e) {
    // Restored fields stay inside the map's two rows of 16 steps.
    if (e.row != 1) e.row = 0;
    if (e.row != e.lastRow) {
        e.column = 0;
        e.ticks = 0;
        e.lastRow = e.row;
    }
    if (e.column < 0 || e.column > 15) e.column = 0;
    const MapAnimStep* row = EVTmap(e.map).anim[e.row];
    // Mended: a step of 0 ticks lasts one tick (the loop would never end), and the
    // column never leaves the row's 16 steps: past the last it starts the row again,
    // a jump before the first lands on it.
    const int64_t t0 = row[e.column].ticks, d = t0 == 0 ? 1 : t0 < 0 ? -t0 : t0;
    int64_t ticks = (e.ticks < 0 ? 0 : (int64_t)e.ticks) + 1;
    for (int32_t guard = 0; ticks >= d; guard++) {
        if (guard == 16) {  // a count no row reaches (a restored one)
            ticks = 0;
            break;
        }
        ticks -= d;
        if (++e.column > 15) e.column = 0;
        const int32_t f = row[e.column].frame;
        if (f < 0) e.column = f < -e.column ? 0 : e.column + f;
    }
    e.ticks = (int32_t)ticks;
    setFrame(e, row[e.column].frame);
}

// Shows the pin whole, rising by cut pixels from its bottom edge, or collapsed.
enum Shape { FULL, RISING, COLLAPSED };
void shapePin(const MapUiEntry& e, Shape shape, int64_t cutNum, int64_t cutDen) {
    CellRec* c = cellOf(e);
    if (!c) return;
    const PlaceDef& p = EVTplace(e.place);
    const int32_t h = c->srcH;
    if (shape == FULL) {
        c->posY = p.y0;
    } else if (shape == RISING) {
        const int32_t cut = (int32_t)(cutNum * h / cutDen);
        c->srcH = h - cut;
        c->posY = WRAPadd(p.y0, cut);
    } else {
        c->posY = WRAPadd(p.y0, h);
        c->srcH = 0;
    }
    c->dirty = 1;
}

void tickPin(MapUiEntry& e, int32_t index, uint32_t v, int32_t phase, int32_t tick, int32_t selected) {
    // The pins show with the map (the visibility bit their rule asks for is never given).
    show(cellOf(e), v & 1);
    animatePin(e);
    const bool chosen = index == selected;
    if (phase == 0x200) {
        if (tick == 0) gDelay[index] = (int32_t)RNDnext(6) * 5;
        const int32_t el = tick - gDelay[index];
        if (el < 0) shapePin(e, COLLAPSED, 0, 1);
        else if (el < 15) shapePin(e, RISING, 15 - el, 15);
        else shapePin(e, FULL, 0, 1);
    } else if (phase == 0x202) {
        if (chosen) shapePin(e, FULL, 0, 1);
        else if (tick < 8) shapePin(e, RISING, tick, 8);
        else shapePin(e, COLLAPSED, 0, 1);
    } else if (phase == 0x203 || phase == 0x204 || (phase >= 0x300 && phase <= 0x304) ||
               (phase >= 0x400 && phase <= 0x404)) {
        shapePin(e, chosen ? FULL : COLLAPSED, 0, 1);
    } else {
        shapePin(e, FULL, 0, 1);
    }
}

// The phase after this tick; tick is set to 0 when it changes.
int32_t nextPhase(int32_t phase, int32_t* tick) {
    auto timed = [&](int32_t next, int32_t ticks) {
        if (EVTkeyGate() || *tick + 1 >= ticks) return next;
        ++*tick;
        return phase;
    };
    int32_t next = phase;
    switch (phase) {
        case 0: next = 1; break;
        case 2:
        case 4: next = 3; break;
        case 0x100: next = timed(0x101, 90); break;
        case 0x102:
        case 0x104: next = 0x103; break;
        case 0x200: next = timed(0x201, 30); break;
        case 0x202:
            if (*tick == 0) handOver(false, 0);
            next = timed(0x203, 10);
            break;
        case 0x204:
        case 0x205: next = 0x203; break;
        case 0x300: next = 0x301; break;
        case 0x302:
        case 0x304: next = 0x303; break;
        case 0x400: next = 0x401; break;
        case 0x402:
        case 0x404: next = 0x403; break;
        default: break;
    }
    if (next != phase) *tick = 0;
    return next;
}

// The pin's drawn rectangle holds the cursor.
bool cursorOnCell(const CellRec* c) {
    const double x = InputState.cursorX, y = InputState.cursorY;
    const double left = c->posX - c->originX * (double)c->scaleX;
    const double right = c->posX + (c->srcW - (double)c->originX) * c->scaleX;
    const double top = c->posY - c->originY * (double)c->scaleY;
    const double bottom = c->posY + (c->srcH - (double)c->originY) * c->scaleY;
    return left <= x && x < right && top <= y && y < bottom;
}

// One hit-layer test: the colour byte divided by div equals match. Mended: a divisor
// of 0 never matches.
bool hitByte(uint32_t byte, int32_t div, int32_t match) { return match >= 0 && div != 0 && SAFEdiv((int32_t)byte, div) == match; }

// Whether the pin is hit, and its hover score in *score: its z word + 100 under the
// cursor (which may be 0 or below), else 3, 2 or 1 for a hit-layer match.
bool hoverScore(const MapUiEntry& e, uint32_t px, int64_t* score) {
    if (const CellRec* c = cellOf(e); c && cursorOnCell(c)) {
        *score = (int64_t)c->posZ + 100;
        return true;
    }
    const PlaceDef& p = EVTplace(e.place);
    if (hitByte(px >> 16 & 0xFF, p.divR, p.matchR)) *score = 3;
    else if (hitByte(px >> 8 & 0xFF, p.divG, p.matchG)) *score = 2;
    else if (hitByte(px & 0xFF, p.divB, p.matchB)) *score = 1;
    else return false;
    return true;
}

}  // namespace

int32_t EVTloadPosImage(int32_t surface, int32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "mppos%03d", n);
    DXGLloadSurf((uint32_t)surface, name, 0);
    return 1;
}

int32_t EVTkeyGate() {
    if (VmModeFlags & MF_SKIP || SAVgetGlobalValue(25) < 1) return 1;
    return InputState.cur.pressed != 0;
}

void EVMreset() { std::memset(gDelay, 0, sizeof gDelay); }

void EVMbuild() {
    for (int32_t i = 0; i < listCount(); i++)
        if (cellOf(MapUiList.e[i])) CELLfreeContext(MapUiList.e[i].cell);
    std::memset(&MapUiList, 0, sizeof MapUiList);

    append(KIND_MAP, kEvmMapCell);
    append(KIND_HIT, kEvmHitCell);
    for (int32_t cell : {kEvmMapCell, kEvmHitCell}) {
        const bool map = cell == kEvmMapCell;
        if (CellRec* c = newCell(cell, cell, map ? 0x12 : 0, map ? 0x10 : 0)) {
            c->srcW = 800;
            c->srcH = 600;
        }
    }
    const struct {
        int32_t kind, cell, surface, z;
    } panels[2] = {{KIND_PANEL_A, kEvmPanelACell, kEvmPanelASurface, 951},
                   {KIND_PANEL_B, kEvmPanelBCell, kEvmPanelBSurface, 950}};
    for (const auto& p : panels) {
        append(p.kind, p.cell)->place = -1;
        EVTloadPosImage(p.surface, 999);
        if (CellRec* c = newCell(p.cell, p.surface, 0x12, 0x10)) {
            wholeSurface(c, p.surface);
            c->posZ = p.z;
        }
    }

    // In 64 bits: the lowest pin limit ends the pins instead of wrapping round.
    int64_t budget = kEvmMaxPins;
    int32_t pins = 0;
    for (int32_t q = 0; q < EVTslotCount(2) && budget > 0; q++) {
        const int32_t event = EventQueue.index[2][q];
        const EventDef& ev = EVTevent(event);
        bool seen = false;
        for (int32_t i = 0; i < listCount(); i++)
            if (kindOf(MapUiList.e[i]) == KIND_PIN && EVTplace(MapUiList.e[i].place).id == ev.placeId) seen = true;
        if (seen) continue;
        MapUiEntry* e = append(KIND_PIN + pins, kEvmFirstPinCell + pins);
        e->event = event;
        e->map = EVTfindMap(ev.category);
        e->place = EVTfindPlace(ev.placeId);
        pins++;
        budget = std::min<int64_t>(budget, ev.pinLimit) - 1;
        // A pin of the first defined map gets no cell.
        if (e->map <= 0) continue;
        const PlaceDef& p = EVTplace(e->place);
        CellRec* c = newCell(e->cell, kEvmPinSurface, 0x12, 0x10);
        if (!c) continue;
        setFrame(*e, EVTmap(e->map).anim[0][0].frame);
        c->posX = p.x0;
        c->posY = p.y0;
        c->posZ = p.z;
        c->extHandle = EXTprmAlloc(e->cell);
        c->extMode = 3;  // the mask kernel, with the pins' mask surface
        if (ExtPrmRec* r = EXTprmGet(c->extHandle)) {
            r->slot[0] = kEvmPinMask;
            r->slot[1] = 1;
            r->slot[2] = r->slot[3] = r->slot[4] = 0;
        }
    }
}

void EVMtick(VmToken* t) {
    const int32_t stateVar = VMargIntOr(t, -1);
    for (int32_t i = 0; i < 3; i++) VMargIntOr(t);  // read and not used
    const int32_t selected = VMargIntOr(t, -1);
    const uint32_t w = stateVar >= 0 ? (uint32_t)VARget(stateVar) : 0;
    int32_t phase = (int32_t)(w >> 16), tick = (int32_t)(w & 0xFFFF);
    const uint32_t v = visibility(phase);

    for (int32_t i = 0; i < listCount(); i++) {
        MapUiEntry& e = MapUiList.e[i];
        switch (kindOf(e)) {
            case KIND_MAP: tickMap(e, v, phase, tick); break;
            case KIND_PANEL_A: tickPanelA(e, v); break;
            case KIND_PANEL_B: tickPanelB(e, v); break;
            case KIND_PIN: tickPin(e, i, v, phase, tick, selected); break;
            default: break;
        }
    }

    phase = nextPhase(phase, &tick);
    VARset(stateVar, (int32_t)((uint32_t)phase << 16 | (uint32_t)(tick & 0xFFFF)));
}

void EVMhover(VmToken* t) {
    int32_t vars[6];
    for (int32_t& x : vars) x = VMargIntOr(t, -1);
    const int32_t w = vars[0] >= 0 ? VARget(vars[0]) : -1;
    int32_t kind = -1, event = -1, entry = -1, x = -1, y = -1;

    int32_t winner = -1;
    if (((uint32_t)w & 0xFF000000u) == 0) {
        uint32_t px = DSPcellPixelAtMouse(kEvmHitCell);
        if (px != 0) {
            const CellRec* hit = CELLget(kEvmHitCell);
            px += hit ? hit->colourKey : 0;
        }
        int64_t best = 0;
        for (int32_t i = 0; i < listCount(); i++) {
            if (kindOf(MapUiList.e[i]) != KIND_PIN) continue;
            int64_t s;
            if (hoverScore(MapUiList.e[i], px, &s) && (winner < 0 || s > best)) {
                winner = i;
                best = s;
            }
        }
    }

    for (int32_t i = 0; i < listCount(); i++) {
        MapUiEntry& e = MapUiList.e[i];
        if (kindOf(e) != KIND_PIN) continue;
        MapUiEntry* a = firstOfKind(KIND_PANEL_A);
        if (i == winner) {
            e.row = 1;
            if (a && a->place != e.place) {
                handOver(true, e.event);
                a->subState = SUB_OPENING;
                a->step = 0;
                a->event = e.event;
                a->place = e.place;
                SNDplayLoaded("SEcmove", 31, -1, -1, 100, 100);
            }
        } else {
            e.row = 0;
            if (a && a->place == e.place) handOver(true, e.event);
        }
    }

    if (w == 0x100 && InputState.cur.released & 0x10u) {
        for (int32_t i = 0; i < listCount(); i++) {
            const MapUiEntry& e = MapUiList.e[i];
            if (kindOf(e) != KIND_PIN || e.row != 1) continue;
            kind = e.kind;
            event = e.event;
            if (const CellRec* c = cellOf(e)) {
                entry = i;
                x = c->posX;
                y = c->posY;
            }
            break;
        }
    }

    const int32_t results[6] = {w, kind, event, entry, x, y};
    for (int32_t k = 0; k < 6; k++) VARset(vars[k], results[k]);
}
