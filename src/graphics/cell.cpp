#include "graphics/cell.h"
#include "base/work.h"
#include <cstring>
#include <new>

CellRec* CellTable[kCellTableSize];
ClipTableRec ClipTable = {{{0, 0, 800, 600}}, 1};
uint32_t CellFreedMask;

CellRec* CELLget(int32_t i) {
    if (i < 0 || i >= kCellTableSize) return nullptr;
    return CellTable[i];
}

void CELLsetDefaults(CellRec* c) {
    c->dstSurface = kSurfacePage;
    c->groupMaskA = 0xFFFFFFFFu;
    c->groupMaskB = 0xFFFFFFFFu;
    c->drawFlags = 0x10003;
    c->posScale = 1.0f;
    c->scaleX = 1.0f;
    c->scaleY = 1.0f;
    c->scaleZ = 1.0f;
    c->tone = 255;
    c->opacity = 255;
    c->blendMode = 0;
    c->toneColour = 0;
    c->colourKey = 0xFFFFFF;
}

void (*CELLfreedHook)(int32_t i);

CellRec* CELLallocContext(int32_t i) {
    if (i < 0 || i >= kCellTableSize) return nullptr;
    CELLfreeContext(i);
    CellRec* c = new (std::nothrow) CellRec{};
    if (!c) return nullptr;
    CELLsetDefaults(c);
    CellTable[i] = c;
    return c;
}

int32_t CELLfreeContext(int32_t i) {
    WORKcharge(kWorkPerEntryFreed);
    CellRec* c = CELLget(i);
    if (!c) return 0;
    // The area an erased cell leaves is redrawn like that of a changed one (the original
    // left its picture on the page until something else changed there). Save-under
    // cells only keep a background; the main context is never drawn.
    if (i < kCellCount && c->overlayMode != 3 && (c->shown || c->dirty)) CellFreedMask |= c->groupMaskA;
    if (CELLfreedHook) CELLfreedHook(i);
    delete c;
    CellTable[i] = nullptr;
    return 0;
}

void CELLfreeAll() {
    for (int32_t i = 0; i < kCellTableSize; i++) {
        delete CellTable[i];
        CellTable[i] = nullptr;
    }
    CellFreedMask = 0;
}

void CELLresetClips() {
    std::memset(&ClipTable, 0, sizeof ClipTable);
    ClipTable.rects[0] = Rectangle{0, 0, 800, 600};
    ClipTable.count = 1;
}

int32_t CELLsetClip(int32_t cell, const Rectangle* rect) {
    if (!rect) return -1;
    int32_t found = -1;
    for (int32_t i = 0; i < ClipTable.count && i < kClipTableSize; i++) {
        const Rectangle& r = ClipTable.rects[i];
        if (r.left == rect->left && r.top == rect->top && r.right == rect->right && r.bottom == rect->bottom) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (ClipTable.count >= kClipTableSize) return -1;
        found = ClipTable.count++;
        ClipTable.rects[found] = *rect;
    }
    if (CellRec* c = CELLget(cell)) c->clipIndex = found;
    return found;
}

const Rectangle& CELLclipOf(const CellRec* c) {
    // A clip index from a save or a script that names no entry reads entry 0 (the
    // original read past the table).
    int32_t i = c->clipIndex;
    if (i < 0 || i >= ClipTable.count || i >= kClipTableSize) i = 0;
    return ClipTable.rects[i];
}
