/*
 * Copies the live page state into StateImage and rebuilds the engine from such an image.
 * SAVresetStateImage installs SAVcaptureState as the capture hook; ring and slot saves store what
 * it fills. PAGErestoreState checks the image and pins its scripts before it tears anything down,
 * so a refusal at that stage leaves the game running as it was. It then replays pictures,
 * recreates cells, copies the plain blocks back and finally resumes the main context from the
 * restored call stack. Script positions are stored as byte offsets, because token positions hold
 * only while a script is loaded.
 */
#include "save/stateimage.h"
#include "base/zero.h"

#include <algorithm>
#include <cstring>

#include "input/cursor.h"
#include "base/checked.h"
#include "effects/chip.h"
#include "effects/chipview.h"
#include "effects/colfilter.h"
#include "vm/celltask.h"
#include "graphics/page.h"
#include "graphics/surface.h"
#include "save/global.h"
#include "save/history.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "save/ring.h"
#include "save/slotsave.h"
#include "script/debug.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"
#include "text/font.h"

SaveStateImage StateImage;

namespace {

// Bit 0 limits a capture to the page history; bit 16 stops it altogether, leaving StateImage
// untouched.
constexpr uint32_t kAttrNoSnapshot = 1u << 0;
constexpr uint32_t kAttrNoHistory = 1u << 16;

void captureCell(int32_t entry) {
    ImageCell& out = StateImage.cells[entry];
    std::memset(&out, 0, sizeof out);
    // The list holds cell numbers plus one, with 0 for an empty entry. An empty entry gets source
    // surface -1 and a zeroed extension mode, which cellRestored reads as nothing to recreate.
    const uint32_t listed = SnapshotCellList[entry];
    const CellRec* c = listed ? CELLget((int32_t)listed - 1) : nullptr;
    if (!c || (int32_t)listed - 1 >= kCellCount) {
        out.cell.srcSurface = -1;
        return;
    }
    out.cell = *c;
    // The image keeps the task's place as a byte offset from its script's code start.
    int32_t offset = -1;
    // The script must still be in the slot the cell remembers, or the token could not be measured
    // against its code. Otherwise the offset stays -1, which a restore takes as no task.
    if (c->nextToken && c->scriptName[0] && SCRfindSlot(c->scriptSlot, c->scriptName))
        offset = (int32_t)VMoffsetOfPos(c->nextToken);
    out.cell.nextToken = (uint32_t)offset;
    out.cell.pendingText = 0;
    // The extension record is saved by value, since its handle means nothing after a restore;
    // restoreCells allocates a new one.
    if (const ExtPrmRec* e = EXTprmGet(c->extHandle)) out.ext = *e;
}

// Pictures recorded without a key (or without a size) whose name is known take the key
// of the registered picture of that name, in the live table too.
void repairPictureKeys() {
    for (int32_t s = 0; s < kPicSlots; s++) {
        if (!PicHistory.slots[s]) continue;
        const int32_t surface = (int32_t)PicHistory.slots[s] - 1;
        const int32_t n = std::clamp(PicHistory.counts[s], 0, kPicEntries);
        for (int32_t j = 0; j < n; j++) {
            const uint32_t key = PicHistory.fileIds[s][j];
            const PicHistoryEntry& e = PicHistory.entries[s][j];
            // Mended: a colour filter (key -1, no size) keeps its key; the original took a
            // stale name of an earlier picture for it and replayed that picture instead.
            if (key == kColFilterFileId || (key != 0 && e.w0 != 0 && e.w1 != 0)) continue;
            const char* name = PICnameGet(surface, j);
            if (!name[0]) continue;
            // A name without a registered picture leaves the recorded key as it was.
            if (const uint32_t found = PAGEpictureKeyByName(name)) PicHistory.fileIds[s][j] = found;
        }
    }
}

// Copies the stacks and adds one frame for the current page to the copy alone. With a main depth
// of 2, frame 2 gets the page's script and the saved depth is 3; resumeMainContext takes that
// frame off again.
void captureStacks() {
    std::memcpy(StateImage.stacks, CallStacks, sizeof CallStacks);
    std::memcpy(StateImage.depths, CallDepths, sizeof CallDepths);
    // The newest frame of the main context's stack names the page's script.
    const int32_t d = CallDepths[kMainCallStack];
    if (d < 0 || d >= kCallDepth) return;
    CallFrame& f = StateImage.stacks[kMainCallStack][d];
    std::memset(&f, 0, sizeof f);
    STRcopy(f.name, sizeof f.name, VMcurrentScriptName());
    f.offset = (int32_t)PageStartOffset;
    StateImage.depths[kMainCallStack] = d + 1;
}

// Returns false so that a check can return its result directly. The reason is optional; "picture
// count" with index 3 becomes "picture count 3".
bool fail(std::string* why, const char* what, int32_t index = -1) {
    if (why) {
        *why = what;
        if (index >= 0) *why += " " + std::to_string(index);
    }
    return false;
}

// A name held in a fixed field: terminated inside it, and a bare name in the game
// folder (no folder part, no drive).
bool bareName(const char* name, size_t size) {
    // The terminator is looked for within the field first, so the loop and strcmp below cannot run
    // past it. An empty name passes; callers that need a name test for it themselves.
    const void* end = std::memchr(name, 0, size);
    if (!end) return false;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') return false;
    return std::strcmp(name, "..") != 0;
}

// Whether a restore re-creates the image's cell entry i: listed, and with a source
// surface or an extension. The check, the script loads and the restore share it.
bool cellRestored(const SaveStateImage& im, int32_t i) {
    const CellRec& c = im.cells[i].cell;
    return im.cellList[i] && (c.extMode == 1 || c.srcSurface != -1);
}

}  // namespace

void SAVcaptureState(uint32_t attributes) {
    SaveStateImage& im = StateImage;
    const bool full = !(attributes & (kAttrNoSnapshot | kAttrNoHistory));
    if (full) {
        im.music = CurrentMusic;
        // Runs before the table is copied, so the image receives the repaired keys.
        repairPictureKeys();
        im.pictures = PicHistory;
        std::memcpy(im.cellList, SnapshotCellList, sizeof im.cellList);
        for (int32_t i = 0; i < kImageCells; i++) captureCell(i);
        std::memset(&im.chip, 0, sizeof im.chip);
        // Slots count from 1, and only the first emitter found is kept; without one the block
        // stays zero and restoreEmitter does nothing.
        for (int32_t i = 1; i <= kChipSlots; i++)
            if (CHIPisEmitter(i)) {
                im.chip = ChipTable[i];
                break;
            }
    }
    // History is also refreshed for a page that takes no snapshot, so it can be newer than the
    // rest of the image.
    if (!(attributes & kAttrNoHistory)) {
        std::memcpy(im.historyEntries, PageHistory.entries, sizeof im.historyEntries);
        std::memcpy(im.historyChoices, PageHistory.choices, sizeof im.historyChoices);
        im.historyCount = PageHistory.count;
    }
    if (!full) return;
    im.pageStartOffset = PageStartOffset;
    im.pageKind = PageKind;
    im.currentPageId = CurrentPageId;
    std::memcpy(im.windows, MsgWinTable, sizeof im.windows);
    im.hide = MsgHide;
    std::memcpy(im.plates, PlateParams, sizeof im.plates);
    MENUsaveBlock(&im.menu);
    INPsaveCursorBlock(im.cursor);
    im.restoreRect = StateRestoreRect;
    im.overlaysOff = OverlaysOff;
    im.modeWord = MsgModeWord;
    captureStacks();
    // The image's size sets the length: variables beyond its block are neither saved nor restored.
    std::memcpy(im.vars, GlobalVars, sizeof im.vars);
    im.events = EventQueue;
    im.mapUi = MapUiList;
    im.snapshotSource = SnapshotSourceSurface;
    SNAPdownscale(PageThumbnail, SnapshotSourceSurface, kThumbW, kThumbH, 2, 2);
    std::memcpy(im.thumbnail, PageThumbnail, sizeof im.thumbnail);
    // The second block is what a load shows as the viewed save's picture: the same one
    // (the original left it zero, blanking the view on every load).
    std::memcpy(im.thumbnail2, PageThumbnail, sizeof im.thumbnail2);
}

// Checks the counts, indices and names that the restore later uses for array access and loading,
// and stops at the first bad one. It changes nothing, so it can also serve to test an image that
// will not be loaded.
bool SAVcheckImage(const SaveStateImage& im, std::string* why) {
    if (im.music.format < 0 || im.music.format > 4) return fail(why, "music format");
    const PicHistoryRec& p = im.pictures;
    for (int32_t s = 0; s < kPicSlots; s++) {
        // Slots hold the surface number plus one, so kSurfaceCount itself is still valid and 0
        // means unused.
        if (p.slots[s] > (uint32_t)kSurfaceCount) return fail(why, "picture slot surface", s);
        if (p.counts[s] < 0 || p.counts[s] > kPicEntries) return fail(why, "picture count", s);
        for (int32_t j = 0; j < p.counts[s]; j++) {
            const PicHistoryEntry& e = p.entries[s][j];
            // The | binds tighter than &&, so this asks whether either high half is set. That is
            // the case in which replayPicture uses alphaSlot as an index into the slots.
            if (p.fileIds[s][j] > 0 && p.fileIds[s][j] != 0xFFFFFFFFu && (e.w0 >> 16) | (e.w1 >> 16)) {
                if (e.alphaSlot >= (uint32_t)kPicSlots) return fail(why, "picture alpha slot", s);
            }
            // For an entry without a positive key the low halves are the width and height of a
            // surface to create, so both must stay below the largest side. A zero side creates
            // nothing and is let through.
            if ((int32_t)p.fileIds[s][j] <= 0 && (e.w0 & 0xFFFF) && (e.w1 & 0xFFFF) &&
                ((e.w0 & 0xFFFF) >= (uint32_t)kSurfaceMaxSide || (e.w1 & 0xFFFF) >= (uint32_t)kSurfaceMaxSide))
                return fail(why, "picture size", s);
        }
    }
    for (int32_t i = 0; i < kImageCells; i++) {
        if (im.cellList[i] > (uint32_t)kCellCount) return fail(why, "cell number", i);
        // Entries the restore skips are not checked; their fields may hold anything.
        if (!cellRestored(im, i)) continue;
        const CellRec& c = im.cells[i].cell;
        if (c.srcSurface < -1 || c.srcSurface >= kSurfaceCount) return fail(why, "cell source surface", i);
        if (c.dstSurface < -1 || c.dstSurface >= kSurfaceCount) return fail(why, "cell target surface", i);
        if (c.extMode < 0 || c.extMode > 48) return fail(why, "cell extension mode", i);
        if (c.clipIndex < -1 || c.clipIndex >= kClipTableSize) return fail(why, "cell clip index", i);
        if (c.showDepth < 0 || c.showDepth > 3) return fail(why, "cell show depth", i);
        if (!bareName(c.scriptName, sizeof c.scriptName)) return fail(why, "cell script name", i);
        const int32_t next = (int32_t)c.nextToken;
        // -1 means no task. Any other offset must be a multiple of 8 and come with a script name:
        // 24 passes, 20 does not.
        if (next < -1 || (next >= 0 && (next % 8 != 0 || !c.scriptName[0]))) return fail(why, "cell code offset", i);
    }
    // The emitter block: only an emitter (root above 0) is re-created, and it warms up.
    const int32_t warmup = im.chip.w[kChipWarmUp];
    if (im.chip.w[kChipRoot] > 0 && (warmup < 0 || warmup > kWarmupMax)) return fail(why, "emitter warm-up count");
    if (im.historyCount < 0 || im.historyCount > kHistoryMax) return fail(why, "history count");
    if (im.currentPageId != -1 && (int32_t)((uint32_t)im.currentPageId & kPageNumberMask) >= kPageCount)
        return fail(why, "current page");
    // The fonts the windows draw with name font slots (their defaults may be relative).
    for (int32_t w = 0; w < kMsgWinCount; w++) {
        const MsgWin& m = im.windows[w];
        if (m.font < 0 || m.font >= kFontSlots || m.rubyFont < 0 || m.rubyFont >= kFontSlots)
            return fail(why, "window font", w);
    }
    if (im.hide.count < 0 || im.hide.count > 32) return fail(why, "hide count");
    if (!bareName(reinterpret_cast<const char*>(im.cursor), kCursorBlockName)) return fail(why, "cursor name");
    for (int32_t s = 0; s < kCallStacks; s++) {
        // The depth is checked before it bounds the frame loop; a full stack, equal to kCallDepth,
        // is allowed.
        const int32_t d = im.depths[s];
        if (d < 0 || d > kCallDepth) return fail(why, "call depth", s);
        for (int32_t k = 0; k < d; k++) {
            const CallFrame& f = im.stacks[s][k];
            if (!bareName(f.name, sizeof f.name) || f.offset < 0) return fail(why, "call frame", s);
        }
    }
    // The main stack needs at least the page frame that captureStacks adds. Testing the depth
    // first keeps the index from becoming -1.
    if (im.depths[kMainCallStack] < 1 || !im.stacks[kMainCallStack][im.depths[kMainCallStack] - 1].name[0])
        return fail(why, "page script");
    for (int32_t q = 0; q < kEvtSlots; q++)
        if (im.events.count[q] < 0 || im.events.count[q] > kEvtSlotSize) return fail(why, "event count", q);
    if (im.mapUi.count < 0 || im.mapUi.count > kMapUiMax) return fail(why, "map element count");
    return true;
}

namespace {

// Loads the script a restored record names; 0 when it does not load or the offset is
// not a token inside its code.
int32_t loadAt(const char* name, int32_t offset) {
    const int32_t slot = SCRload(-1, name);
    const ScriptSlot* s = slot ? SCRslot(slot) : nullptr;
    return s && VMoffsetInCode(s, offset) ? slot : 0;
}

// Loads and pins a script, so that no later load evicts it before the restore ends.
bool pinLoad(const char* name, int32_t offset) {
    const int32_t slot = loadAt(name, offset);
    // Pins last until SCRunpinAll, so loading the next script cannot push this one out of the
    // cache.
    SCRpin(slot);
    return slot != 0;
}

// Every script the image names loads and holds its offset; each stays pinned until
// SCRunpinAll.
bool imageScriptsLoad(const SaveStateImage& im) {
    for (int32_t i = 0; i < kImageCells; i++) {
        const CellRec& c = im.cells[i].cell;
        if (!cellRestored(im, i) || (int32_t)c.nextToken < 0) continue;
        if (!pinLoad(c.scriptName, (int32_t)c.nextToken)) return false;
    }
    // Relies on SAVcheckImage having found a main depth of at least 1. Offset 0 is enough here,
    // because the resume point is looked up from the page number later.
    const CallFrame& page = im.stacks[kMainCallStack][im.depths[kMainCallStack] - 1];
    return pinLoad(page.name, 0);
}

// The image's scripts and the call after the load, before anything is torn down; all
// stay pinned until the restore ends.
bool scriptsLoad(const SaveStateImage& im) {
    char call[kNameSize];
    // The pending ILoadCall target is tested too, so a missing script refuses the load while the
    // old state is still whole.
    return imageScriptsLoad(im) && (!SAVpendingCallFile(call, sizeof call) || pinLoad(call, 0));
}

// The saved emitter comes back in a new slot and runs its warm-up cycles.
void restoreEmitter(const ChipSlot& saved) {
    // Deliberately differs: the original re-created any block whose root was not
    // negative, so an all-zero block became an emitter that later freed cell 0.
    if (saved.w[kChipRoot] <= 0) return;
    const int32_t i = CHIPallocSlot(0);
    // With no free slot the emitter is dropped and the restore goes on without it.
    if (!i) return;
    ChipTable[i] = saved;
    // The saved index and root name the slot it had when captured, so both are pointed at the new
    // one.
    ChipTable[i].w[kChipIndex] = ChipTable[i].w[kChipRoot] = i;
    CHIPresetView();
    // The warm-up is run in portions: a count of 10 with a limit of 4 would run 4, 4 and 2 cycles.
    for (int32_t n = std::min(saved.w[kChipWarmUp], kWarmupMax); n > 0; n -= kChipMaxCycles)
        CHIPupdateMany(std::min(n, kChipMaxCycles));
}

// The shown page's area inside the restore rectangle is kept in surface 997.
void keepRestoreRect() {
    // Uses the live rectangle, so it must run before the image's rectangle replaces it and before
    // the surfaces are freed. An empty or inverted rectangle copies nothing.
    const Rectangle r = StateRestoreRect;
    if (r.right <= r.left || r.bottom <= r.top) return;
    DXGLblt(kSurfacePage, &r, 997, &r, 0xFFFFFF);
}

// Releases the pins on whichever return PAGErestoreState takes, including the refusals.
struct Unpin {
    ~Unpin() { SCRunpinAll(); }
};

// Repeats one recorded step on a slot's surface. A positive key loads a registered picture;
// otherwise the step creates a surface of the recorded size or, with no size, applies a colour
// filter to what earlier steps left there.
void replayPicture(int32_t s, int32_t j) {
    const uint32_t slotWord = PicHistory.slots[s];
    const int32_t surface = (int32_t)slotWord - 1;
    const uint32_t key = PicHistory.fileIds[s][j];
    const PicHistoryEntry e = PicHistory.entries[s][j];
    const int32_t k = (int32_t)key;
    if (k > 0) {
        const char* name = PAGEfileNameById(key);
        if (!name) return;
        // With both high halves zero the picture is loaded as the surface itself; otherwise it is
        // added to the existing surface at the signed 16-bit values in the low halves.
        if (!(e.w0 >> 16) && !(e.w1 >> 16)) {
            DXGLloadSurf((uint32_t)surface, name, 0);
        } else if (e.alphaSlot == 0) {
            DXGLloadSurfAdd(surface, (int16_t)(e.w0 & 0xFFFF), (int16_t)(e.w1 & 0xFFFF), name, 0, e.key);
        } else {
            // An unused alpha slot gives -1, and the step is then skipped, as it is when the alpha
            // picture's key has no name.
            const int32_t alpha = (int32_t)PicHistory.slots[e.alphaSlot] - 1;
            const char* alphaName = PAGEfileNameById(e.alphaId);
            if (alpha >= 0 && alphaName)
                DXGLloadSurfAddA(surface, alpha, (int16_t)(e.w0 & 0xFFFF), (int16_t)(e.w1 & 0xFFFF), name, alphaName, 0);
        }
        return;
    }
    // What follows does not come from a named file, and a stale name would let repairPictureKeys
    // assign a wrong key at the next capture.
    PICnameClear(surface);
    if ((e.w0 & 0xFFFF) && (e.w1 & 0xFFFF)) {
        DXGLcreateSurf((uint32_t)surface, (int)(e.w0 & 0xFFFF), (int)(e.w1 & 0xFFFF), e.flags);
    } else if (key == kColFilterFileId) {
        int32_t amount = 0, mode = 0, curves[kColFilterCurves] = {};
        CFLTunpackEntry(e, &amount, &mode, curves);
        CFLTapplyCurves(surface, surface, amount, mode, curves);
    }
}

void replayPictures() {
    // Picture 0 of every slot first, then the later pictures slot by slot.
    for (int32_t j0 = 0; j0 < 2; j0++)
        for (int32_t s = 0; s < kPicSlots; s++) {
            // An unused slot gives -1 and is passed over, as are surfaces from kSurfacePrimary up.
            const int32_t surface = (int32_t)PicHistory.slots[s] - 1;
            if (surface < 0 || surface >= kSurfacePrimary) continue;
            const int32_t n = PicHistory.counts[s] < kPicEntries ? PicHistory.counts[s] : kPicEntries;
            if (j0 == 0) {
                if (n > 0) replayPicture(s, 0);
            } else {
                // Within a slot the recorded order matters, since additions and filters work on
                // the result of the steps before them.
                for (int32_t j = 1; j < n; j++) replayPicture(s, j);
            }
        }
}

// Recreates the listed cells from their saved records. A cell that cannot be allocated is skipped,
// but a task whose script does not load ends the restore.
bool restoreCells(const SaveStateImage& im) {
    std::memcpy(SnapshotCellList, im.cellList, sizeof SnapshotCellList);
    for (int32_t i = 0; i < kImageCells; i++) {
        const ImageCell& saved = im.cells[i];
        if (!cellRestored(im, i)) continue;
        const int32_t cell = (int32_t)im.cellList[i] - 1;
        CellRec* c = CELLallocContext(cell);
        if (!c) continue;
        *c = saved.cell;
        c->pendingText = 0;
        const int32_t offset = (int32_t)saved.cell.nextToken;
        // The copied field holds a byte offset, not a token, so it is cleared until CELLsetTask
        // supplies a real position.
        c->nextToken = 0;
        if (offset >= 0) {
            const int32_t slot = loadAt(saved.cell.scriptName, offset);
            if (!slot) return false;
            const int32_t running = VmRunningSlot;
            // Neither the offset conversion nor the task set-up takes a script slot, so the cell's
            // script is made the running one for their duration and the former slot is put back.
            VmRunningSlot = slot;
            char name[32];
            STRcopy(name, sizeof name, saved.cell.scriptName);
            CELLsetTask(cell, name, VMposOfOffset((uint32_t)offset));
            VmRunningSlot = running;
            VMsetContextName(cell, name);
        }
        if (saved.cell.extHandle) {
            // The saved handle only tells that there was a record; a new one is allocated and
            // filled from the image.
            c->extHandle = EXTprmAlloc(cell);
            if (ExtPrmRec* e = EXTprmGet(c->extHandle)) {
                *e = saved.ext;
                // The record belongs to the restored cell whatever owner the save names.
                e->owner = (uint32_t)cell;
            }
        }
        // Cells in this overlay mode come back hidden. The last pass of PAGErestoreState marks
        // them dirty again but leaves shown at 0.
        if (c->overlayMode == 3) {
            c->dirty = 0;
            c->shown = 0;
        } else {
            c->dirty = 1;
        }
    }
    // Waits until the new handles and owners are all in place.
    EXTprmRebuildClaims();
    return true;
}

// Points the main context at the saved page's start. It needs the call stacks and CurrentPageId
// already restored, and returns false if the page's script cannot be loaded.
bool resumeMainContext() {
    CellRec* m = CELLget(kMainContext);
    int32_t& depth = CallDepths[kMainCallStack];
    if (!m || depth < 1 || depth > kCallDepth) return false;
    const CallFrame page = CallStacks[kMainCallStack][depth - 1];
    char name[32];
    STRcopy(name, sizeof name, page.name);
    const int32_t slot = SCRload(-1, name);
    const ScriptSlot* s = slot ? SCRslot(slot) : nullptr;
    if (!s) return false;
    // Removes the frame added at capture, so only real return frames remain: a saved depth of 3
    // becomes 2.
    depth--;
    m->scriptSlot = slot;
    STRcopy(m->scriptName, sizeof m->scriptName, s->baseName);
    VMsetContextName(kMainContext, name);
    if (CurrentPageId != -1) {
        // A continuation page resumes at the first page of its run.
        int32_t page = (int32_t)((uint32_t)CurrentPageId & kPageNumberMask);
        const uint32_t kind = (uint32_t)CurrentPageId & ~kPageNumberMask;
        while (page > 0 && (PAGEattributes(page) & PA_CONTINUATION)) page--;
        // If pages 6 and 7 are continuations and 5 is not, a save made on 7 resumes at 5. The bits
        // above the page number are carried over unchanged.
        PAGEsetCurrent((int32_t)(kind | (uint32_t)page));
        uint32_t attrs = 0;
        const int64_t at = PAGEcodeOffset(slot, page, &attrs);
        if (at >= 0) m->nextToken = VMposOfOffset((uint32_t)at);
    }
    m->pendingText = 0;
    // When the main context is the running one, the running slot has to follow it to the new
    // script.
    if (VmRunningContext == kMainContext) VmRunningSlot = slot;
    return true;
}

}  // namespace

// Tests an image without restoring it. Scripts are tried only after the ranges pass, because the
// page frame is found through the checked depth. It drops all pins at the end, so it must not be
// called in the middle of a restore.
bool PAGEimageLoads(const SaveStateImage& im) {
    const bool ok = SAVcheckImage(im, nullptr) && imageScriptsLoad(im);
    SCRunpinAll();
    return ok;
}

// Returns 0 either before the teardown, with the old state intact, or later when a cell or the
// main context cannot be rebuilt, with the old state already gone.
int32_t PAGErestoreState(const SaveStateImage& im) {
    const Unpin unpin;
    std::string why;
    // The reason stays empty when the ranges pass and a script fails, which is how the message
    // below tells the two apart.
    if (!SAVcheckImage(im, &why) || !scriptsLoad(im)) {
        DBGprint("State image refused: %s\n", why.empty() ? "a script does not load" : why.c_str());
        return 0;
    }
    keepRestoreRect();
    SNDstopBgm();
    // Surfaces and cells are freed through the live tables, so this must come before the image's
    // tables overwrite them.
    for (int32_t s = 0; s < kPicSlots; s++)
        if (PicHistory.slots[s]) DXGLfreeSurf((int32_t)PicHistory.slots[s] - 1);
    for (int32_t i = 0; i < kImageCells; i++)
        if (SnapshotCellList[i] && SnapshotCellList[i] <= (uint32_t)kCellCount)
            CELLfreeContext((int32_t)SnapshotCellList[i] - 1);
    CHIPfree(0);

    CurrentMusic = im.music;
    // Music without a file id, or with one that has no name, is not started, though its record is
    // still restored.
    if (const char* music = CurrentMusic.fileId ? PAGEfileNameById(CurrentMusic.fileId) : nullptr) {
        const SNDPlayParams& p = im.music.params;
        SNDplayBgm(music, p.channel, p.loopStart, p.loopEnd, p.volumeL, p.volumeR);
        // Set once more after playback starts, so the record equals the image whatever the sound
        // call did to it.
        CurrentMusic = im.music;
    }
    PicHistory = im.pictures;
    replayPictures();
    if (!restoreCells(im)) return 0;
    restoreEmitter(im.chip);

    std::memcpy(PageHistory.entries, im.historyEntries, sizeof PageHistory.entries);
    std::memcpy(PageHistory.choices, im.historyChoices, sizeof PageHistory.choices);
    PageHistory.count = im.historyCount;
    PageStartOffset = im.pageStartOffset;
    PageKind = im.pageKind;
    PAGEsetCurrent(im.currentPageId);
    // A saved count of 12 becomes 11 here and 12 again at the page start. Pages that keep no
    // history are excluded, since their start would not make up for the loss.
    if (CurrentPageId != -1 && PageHistory.count > 0 &&
        !(PAGEattributes((int32_t)((uint32_t)CurrentPageId & kPageNumberMask)) & PA_NOHISTORY))
        PageHistory.count--;  // the page's own start appends it again

    std::memcpy(MsgWinTable, im.windows, sizeof MsgWinTable);
    MsgHide = im.hide;
    std::memcpy(PlateParams, im.plates, sizeof PlateParams);
    MENUrestoreBlock(im.menu);
    INPrestoreCursorBlock(im.cursor);
    StateRestoreRect = im.restoreRect;
    OverlaysOff = im.overlaysOff;
    MsgModeWord = im.modeWord;
    // Must precede resumeMainContext, which reads the page's frame from these stacks and takes it
    // off.
    std::memcpy(CallStacks, im.stacks, sizeof CallStacks);
    std::memcpy(CallDepths, im.depths, sizeof CallDepths);
    std::memcpy(GlobalVars, im.vars, sizeof im.vars);
    EventQueue = im.events;
    MapUiList = im.mapUi;
    SnapshotSourceSurface = im.snapshotSource;
    std::memcpy(PageThumbnail, im.thumbnail, sizeof PageThumbnail);
    std::memcpy(ViewThumbnail, im.thumbnail2, sizeof ViewThumbnail);

    char effect[256];
    VMregisterText(40, effect, sizeof effect);
    // The play arguments are variables 45 to 49, so this waits until the variables are back.
    if (effect[0]) SNDplayChannel(effect, VARget(45), VARget(46), VARget(47), VARget(48), VARget(49));

    if (!resumeMainContext()) return 0;
    // The call goes into the main context's record, so that context must already stand at its page
    // for the call to return there.
    SAVafterRestore();
    VmModeFlags &= ~0x30300u;
    // Marks the whole cell table, not just the restored cells, so that all live cells are drawn
    // again.
    for (int32_t i = 0; i < kCellCount; i++)
        if (CellRec* c = CELLget(i)) c->dirty = 1;
    char cursor[kCursorBlockName];
    STRcopy(cursor, sizeof cursor, reinterpret_cast<const char*>(im.cursor));
    INPloadCursor(cursor);
    INPupdateCursor(1);
    return 1;
}

// Zeroes the image and installs the capture hook; without the hook, page starts would have no way
// to reach SAVcaptureState through it.
void SAVresetStateImage() {
    MEMzero(&StateImage, sizeof StateImage);
    MsgModeWord = 0;
    StateRestoreRect = Rectangle{0, 0, 0, 0};
    PAGEcaptureHook = SAVcaptureState;
}

// A zero file id makes a later restore start no music.
void PAGEclearMusic() { std::memset(&CurrentMusic, 0, sizeof CurrentMusic); }

Rectangle StateRestoreRect;

void IMPlay(VmToken* t) {
    int32_t ch = -1, loopStart = -1, loopEnd = -1, volL = 100, volR = 100;
    char name[260] = "";
    // The innermost call runs first and hands on the next token, so the arguments are read as
    // channel, name, loop start, loop end, left volume and right volume. Missing ones keep the
    // defaults above.
    VMargInt(VMargInt(VMargInt(VMargInt(VMargStr(VMargInt(t, &ch), name), &loopStart), &loopEnd), &volL), &volR);
    if (VMreplayGuard()) return;
    PAGEsetMusic(name, ch, loopStart, loopEnd, volL, volR);
}

void IMStop(VmToken* t) {
    // The argument is read and dropped; only the music record that captures copy is cleared here.
    VMargIntOr(t);
    if (VMreplayGuard()) return;
    PAGEclearMusic();
}
