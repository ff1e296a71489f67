#include "save/history.h"
#include "base/checked.h"
#include "input/buttons.h"
#include "files/path.h"
#include "graphics/cell.h"
#include "save/global.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "save/ring.h"
#include "save/skip.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/sndcmd.h"
#include "text/msgblock.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/pagewait.h"
#include "text/render.h"

#include <cstring>

PageHistoryRec PageHistory;
int32_t CurrentPageId = -1;
uint32_t PageStartOffset;
uint32_t PageModeWord;
int32_t HistoryCursor;
int32_t ReplayPageCounter;
int32_t PrevReadState = 1;
int32_t AutoAdvanceTimer;
int32_t SkipPageEndFlag;
void (*PAGEcaptureHook)(uint32_t attributes);
PageHookRec PageHook;

namespace {
constexpr uint32_t kHold = VS_YIELD | VS_REPEAT;

// The count as stored; one restored from a save may lie outside 0-10,000.
int32_t histCount() {
    const int32_t n = PageHistory.count;
    return n < 0 ? 0 : n > kHistoryMax ? kHistoryMax : n;
}
int32_t entryPage(int32_t i) { return (int32_t)(PageHistory.entries[i] & kPageNumberMask); }
uint32_t entryAttributes(int32_t i) { return PAGEattributes(entryPage(i)); }

// Entries i to j - 1 leave the history with their choice bytes; later ones move down.
void removeEntries(int32_t i, int32_t j) {
    const int32_t n = histCount();
    std::memmove(&PageHistory.entries[i], &PageHistory.entries[j], (size_t)(n - j) * sizeof(uint32_t));
    std::memmove(&PageHistory.choices[i], &PageHistory.choices[j], (size_t)(n - j));
    PageHistory.count = n - (j - i);
}

// The newest earlier visit of the page in the same script, or -1.
int32_t lastVisit(int32_t page, uint32_t key) {
    if (PAGEkey(page) != key) return -1;
    for (int32_t i = histCount() - 1; i >= 0; i--)
        if (entryPage(i) == page) return i;
    return -1;
}

void record(int32_t page, uint32_t key) {
    const int32_t i = lastVisit(page, key);
    if (i >= 0) {
        // The earlier visit and what followed it, up to the end of its run.
        int32_t j = i;
        const int32_t n = histCount();
        while (j < n)
            if (entryAttributes(j++) & PA_ENDSRUN) break;
        removeEntries(i, j);
    }
    if (histCount() >= kHistoryMax) {
        // The oldest entry goes with the continuation pages right after it.
        int32_t j = 1;
        while (j < histCount() && (entryAttributes(j) & PA_CONTINUATION)) j++;
        removeEntries(0, j);
    }
    const int32_t n = histCount();
    PageHistory.entries[n] = (uint32_t)CurrentPageId;
    PageHistory.choices[n] = 255;
    PageHistory.count = n + 1;
    HistoryCursor = n + 1;
    ReplayPageCounter = 0;
}

uint32_t runningScriptKey() {
    const ScriptSlot* s = SCRslot(VmRunningSlot);
    return s ? PAGEscriptKey(s->givenName) : 0;
}

// The byte offset of the running command's first operand (argc operands before it).
uint32_t firstOperandOffset(int32_t argc) {
    const int64_t next = VMoffsetOfPos(VmNextToken);
    const int64_t first = next - 8 - 8 * (int64_t)(argc < 0 ? 0 : argc);
    return first < 0 ? 0 : (uint32_t)first;
}

MsgWin* windowWithId(int32_t id, int32_t* index) {
    for (int32_t i = 0; i < kMsgWinCount; i++)
        if (MsgWinTable[i].id == id) {
            *index = i;
            return &MsgWinTable[i];
        }
    *index = 0;
    return &MsgWinTable[0];
}

// The press does not count when it lands on a message-window button.
bool onWindowButton() { return GlobalVars[94] != 0 && (InputState.cur.slowRepeat & 0x10u); }
bool advanceDown() {
    return (MsgKeyEnable & 2u) && (InputState.cur.slowRepeat & MsgKeyMasks[1]) && !onWindowButton();
}
bool advanceReleased() {
    return (MsgKeyEnable & 2u) && !(InputState.cur.slowRepeat & MsgKeyMasks[1]) && !onWindowButton();
}

// The page hook: the running context calls the hook's label, returning after the page
// start. A missing script or label leaves the pushed frame and the page goes on.
void callPageHook() {
    const int32_t stack = FLOWrunningStack();
    const int32_t d = CallDepths[stack];
    if (d < 0 || d >= kCallDepth) {
        FLOWfault("Call stack over");
        VmStatus |= VS_FATAL;
        return;
    }
    const ScriptSlot* s = SCRslot(VmRunningSlot);
    if (!s || !s->frameNameFits) return;  // a name a frame cannot hold: no call
    CallFrame& f = CallStacks[stack][d];
    std::memcpy(f.name, s->frameName, sizeof f.name);
    f.offset = (int32_t)VMoffsetOfPos(VmNextToken);
    CallDepths[stack] = d + 1;
    char script[sizeof PageHook.script], label[sizeof PageHook.label];
    std::memcpy(script, PageHook.script, sizeof script);
    std::memcpy(label, PageHook.label, sizeof label);
    int32_t slot = 0;
    const uint32_t pos = VMfindFileLabel(&slot, -1, script, label, 1);
    if (!pos) return;
    VMsetContextName(VmRunningContext, script);
    VmRunningSlot = slot;
    FLOWjumpTo(pos);
}

void endPage() {
    VmStatus |= VS_YIELD;
    PAGEsetCurrent(-1);
}

// The end of a replayed page: on into the next continuation page, or back to the
// command that asked for the replay.
void replayPageEnd() {
    const int32_t k = ReplayPageCounter;
    const int64_t next = (int64_t)HistoryCursor + k + 1;
    if (next >= 1 && (int64_t)HistoryCursor + k < histCount() - 1 && (entryAttributes((int32_t)next) & PA_CONTINUATION)) {
        ReplayPageCounter = k + 1;
        PAGEreplayPalette();
        return;
    }
    FLOWreturn();
    if (!(VmStatus & VS_JUMP)) return;  // an empty stack, or the caller's script did not load
    VmModeFlags &= ~MF_REPLAY;
    ReplayContext = -1;
    TextPaletteActive = TextPalette[0];
    MsgKeyEnable |= 0xCCu;
}
}  // namespace

void PAGEsetHook(const char* script, const char* label) {
    STRcopy(PageHook.script, sizeof PageHook.script - 4, script);
    const size_t n = std::strlen(PageHook.script);
    if (!*FILEext(PageHook.script) && (n == 0 || PageHook.script[n - 1] != '.'))
        std::memcpy(PageHook.script + n, ".gks", 5);
    STRcopy(PageHook.label, sizeof PageHook.label, label);
}

void PAGEsetCurrent(int32_t id) {
    CurrentPageId = id;
    CurPageNumber = id == -1 ? -1 : (int32_t)((uint32_t)id & kPageNumberMask);
    CurPageAttr = PAGEattributes(CurPageNumber);
}

void PAGEresetHistory() {
    std::memset(&PageHistory, 0, sizeof PageHistory);
    PAGEsetCurrent(-1);
    PageStartOffset = PageModeWord = 0;
    HistoryCursor = ReplayPageCounter = 0;
    PageReadState = 0;
    PrevReadState = 1;
    AutoAdvanceTimer = 0;
    SkipPageEndFlag = 0;
    PlateState = 0;
    PageVoice = PageVoiceRec{-1, -1, -1, -1};
    PageVoiceSet = 0;
    std::memset(&PageHook, 0, sizeof PageHook);
}

// ------------------------------------------------------------------ commands
void IPageStart(VmToken* t) {
    const int32_t argc = (int8_t)t->argc;
    int32_t given = -1;
    VMargInt(t, &given);
    VMargIntOr(t);  // the attributes operand: only the page table's word counts
    // Mended: the number is masked to its 28 bits and range-checked wherever it indexes.
    const int32_t page = given == -1 ? -1 : (int32_t)((uint32_t)given & kPageNumberMask);
    const uint32_t tableAttrs = PAGEattributes(page);
    if (tableAttrs & PA_CONTINUATION) {
        PlateState = (PlateState & ~0xE0u) | 0x10u;
    } else {
        PlateState = 1;
        ReplayOffsetA[0] = ReplayOffsetA[1] = 0;
    }
    PageVoiceSet = 0;
    if (VMreplayGuard()) return;

    PageStartOffset = firstOperandOffset(argc);
    PAGEsetCurrent((int32_t)(((uint32_t)PageKind & 0xFu) << 28 | ((uint32_t)page & kPageNumberMask)));
    const uint32_t attrs = tableAttrs | PageModeWord;
    if (!(attrs & PA_NOHISTORY) && page >= 0 && page < kPageCount) {
        if (const uint32_t key = runningScriptKey()) record(page, key);
    }
    if (PAGEcaptureHook) PAGEcaptureHook(attrs);
    SAVrearmRing(tableAttrs);
    PAGEunlatchKeys();
    PrevReadState = PageReadState;
    PageReadState = SAVtestReadFlag(page);
    if (!PageReadState && (!(VmModeFlags & 0x40u) || PrevReadState)) VmModeFlags &= ~(MF_SKIP | MF_SKIPREQ);
    AutoAdvanceTimer = 0;
    const uint32_t want = (uint32_t)GlobalVars[23] << 24, refuse = (uint32_t)GlobalVars[24] << 24;
    if (GlobalVars[23] != 0 && (tableAttrs & want) && !(tableAttrs & refuse)) callPageHook();
}

void IPageEnd(VmToken* t) {
    int32_t id = 0, mode = 1;
    VMargInt(t, &id);
    VMargInt(t, &mode);
    const bool replay = VMreplayGuard();
    if (replay) id = ReplayWindowId;
    int32_t index;
    MsgWin* w = windowWithId(id, &index);
    int32_t s = MSWsizeFactor(CELLget(w->id));
    if (replay) {
        const int32_t k = ReplayPageCounter;
        // A bound added: the records hold kReplayPages pages.
        if (k >= 0 && k < kReplayPages) {
            ReplayPageRects[k][0] = TextExtentBoxes[2];
            ReplayPageRects[k][1] = TextExtentBoxes[3];
            std::memcpy(ReplayPageVoices[k], &PageVoice, sizeof ReplayPageVoices[k]);
            if (!PageVoiceSet) ReplayPageVoices[k][0] = -1;
        }
    }
    const int32_t px = w->penX / s, py = w->penY / s;
    for (Rectangle& b : TextExtentBoxes) b = Rectangle{px, py, px, py};
    if (replay) {
        replayPageEnd();
        return;
    }
    PAGEunlatchKeys();
    if (CurrentPageId != -1 && !SAVtestReadFlag(CurPageNumber)) SAVsetReadFlag(CurPageNumber);
    if (VmModeFlags & MF_SKIP) SkipPageEndFlag = 1;
    if (CellRec* ctx = CELLget(VmRunningContext)) ctx->msgWindow = index;
    CurMsgWin = w;
    CurMsgWinId = w->id;
    s = MSWsizeFactor(CELLget(w->id));
    if (mode == 0) {
        w->waitLatch = w->waitShown = 0;
        PAGEsetCurrent(-1);
        return;
    }
    if (MSWhideShowHold(w)) return;
    if (VmModeFlags & MF_SKIP) {
        w->waitLatch = w->waitShown = 0;
        endPage();
        return;
    }
    if (VmModeFlags & MF_AUTO) {
        if (w->waitShown == 0) {
            w->waitShown = 1;
            MSWplacePageEndIcon(w, s);
        }
        // A tap of the auto key (pressed and released within this tick) is held in this
        // tick's mask only because it was pressed: it is the key that has just started
        // auto mode, not one that stops it.
        const InputMasks& in = InputState.cur;
        const uint32_t stopping = in.held & ~(in.released & MsgKeyMasks[4]) & MsgKeyMasks[5];
        if ((MsgKeyEnable & 0x80u) && GlobalVars[150] == 0 && stopping && !onWindowButton()) {
            VmModeFlags &= ~(MF_AUTO | MF_AUTOREQ);
            w->waitShown = 0;
            VmStatus |= kHold;
            return;
        }
        if (AutoAdvanceTimer < INT32_MAX - kTimeUnitsPerTick) AutoAdvanceTimer += kTimeUnitsPerTick;
        if (AutoAdvanceTimer < MsgOptions[PageReadState ? 1 : 0].autoWait || SNDisVoiceBusy(-1)) {
            VmStatus |= kHold;
            return;
        }
        w->waitShown = 0;
        endPage();
        return;
    }
    if (w->waitShown == 0 && w->waitLatch == 0) {
        if (advanceDown()) w->waitLatch = 1;
        w->waitShown = 1;
        MSWplacePageEndIcon(w, s);
    }
    if (w->waitLatch == 1) {
        if (advanceReleased()) w->waitLatch = 0;
        VmStatus |= kHold;
        return;
    }
    if (advanceDown()) {
        w->waitShown = 0;
        endPage();
        return;
    }
    VmStatus |= kHold;
}

void IPageReset(VmToken*) {
    if (VMreplayGuard()) return;
    ReplayOffsetA[0] = ReplayOffsetA[1] = 0;
    PageVoiceSet = 0;
    PageReadState = 0;
    PlateState = 1;
    PrevReadState = 1;
    VmModeFlags &= ~(MF_SKIP | MF_AUTO | MF_SKIPREQ | MF_AUTOREQ);
}

void IHistReset(VmToken*) {
    if (!VMreplayGuard()) PageHistory.count = 0;
}

void IHistCntGet(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1);
    if (!VMreplayGuard()) VARset(var, histCount());
}

void IHistGet(VmToken* t) {
    const int32_t index = VMargIntOr(t, -1), varPage = VMargIntOr(t, -1), varFlags = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    HistoryCursor = index;
    ReplayPageCounter = 0;
    // A bound added: an index outside the table reads nothing.
    if (index < 0 || index >= kHistoryMax) return;
    const uint32_t e = PageHistory.entries[index];
    const int32_t page = (int32_t)(e & kPageNumberMask);
    VARset(varPage, page);
    VARset(varFlags, (int32_t)(PAGEattributes(page) | (e >> 28) << 12));
}

void IHistRewind(VmToken* t) {
    const int32_t argc = (int8_t)t->argc;
    int32_t given = -1;
    VMargInt(t, &given);
    if (VMreplayGuard()) return;
    PageStartOffset = firstOperandOffset(argc);
    const int32_t page = given == -1 ? -1 : (int32_t)((uint32_t)given & kPageNumberMask);
    PAGEsetCurrent(page);
    const uint32_t key = runningScriptKey();
    if (!key || page == -1) return;
    const int32_t i = lastVisit(page, key);
    if (i < 0) return;
    PAGEsetCurrent((int32_t)PageHistory.entries[i]);
    PageHistory.count = i;
}

void IHistChk(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1);
    VARset(var, VMreplayGuard() ? 1 : 0);
}
