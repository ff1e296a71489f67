/*
 * Keeps pushed copies of StateImage in a circular store, restores them, and fills the store from a
 * ring file. A push copies StateImage as it stands, so the capture and the thumbnail must come
 * before it. Pushes write at RingNext while slot numbers count down from RingTop; loading an older
 * entry moves only RingNext, and the next push then cuts off everything newer. RingSavedFlag
 * blocks a second push until SAVrearmRing clears it at a page start. IQSaveCtrl lets scripts read
 * and move these words.
 */
#include "save/ring.h"

#include <cstring>
#include <memory>

#include "base/trace.h"
#include "files/fileapi.h"
#include "files/mask.h"
#include "graphics/cell.h"
#include "graphics/cellcmd.h"
#include "frame/compose.h"
#include "graphics/snapshot.h"
#include "platform/platform.h"
#include "save/history.h"
#include "save/pagetable.h"
#include "save/savename.h"
#include "save/slotsave.h"
#include "save/stateimage.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/movie.h"

int32_t RingNext, RingTop, RingSavedFlag;
int32_t CfgOptionBits;

namespace {
// Physical storage; logical entry i lives at (g_base + i) % 50.
SaveStateImage g_entries[kRingEntries];
// Shares its physical index with g_entries, so an image and its date move together when g_base
// changes.
uint16_t g_dates[kRingEntries][8];
int32_t g_base;
bool g_captured;

// With g_base 3, logical entry 49 is (3 + 49) % 50 = 2. The index must not be negative, since %
// would then give a negative result.
int32_t physical(int32_t i) { return (g_base + i) % kRingEntries; }

// The file holds a 4-byte sum, 8 bytes of magic, the images, the dates and three words; the mask
// layer's 8-byte trailer ends it.
constexpr uint32_t kRingEntriesAt = 12;
constexpr uint32_t kRingDatesAt = kRingEntriesAt + kRingEntries * (uint32_t)sizeof(SaveStateImage);
constexpr uint32_t kRingWordsAt = kRingDatesAt + kRingEntries * 16;
static_assert(kRingDatesAt == 11687412 && kRingWordsAt == 11688212);
static_assert(kRingWordsAt + 12 + 8 == kRingFileSize);

// With RingTop 5, low bits 0 give entry 4 and low bits 4 give entry 0; low bits 5 give -1, which
// the callers refuse.
int32_t indexOf(int32_t slot) { return RingTop - (int32_t)((uint32_t)slot & 0xFFFFu) - 1; }
}  // namespace

SaveStateImage* SAVringEntry(int32_t i) {
    return i >= 0 && i < kRingEntries ? &g_entries[physical(i)] : nullptr;
}
const uint16_t* SAVringDate(int32_t i) { return i >= 0 && i < kRingEntries ? g_dates[physical(i)] : nullptr; }

int32_t SAVpushMemorySave() {
    TRACE("SAVpushMemorySave");
    if (RingSavedFlag != 0) return -1;
    if (RingNext >= kRingEntries) {
        // The oldest entry is dropped: only where the ring starts moves.
        g_base = physical(1);
        // RingNext goes from 50 to 49, which now maps to the physical place of the dropped entry,
        // so no image is moved.
        RingNext--;
        RingTop--;
    }
    if (RingNext < 0) RingNext = 0;
    PLTsystemTime now{};
    PLTlocalTime(&now);
    uint16_t* d = g_dates[physical(RingNext)];
    const uint16_t date[8] = {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay,
                              now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    std::memcpy(d, date, sizeof date);
    g_entries[physical(RingNext)] = StateImage;
    const int32_t written = RingNext++;
    // With ten entries and entry 3 just loaded, RingNext is 4: the push writes entry 4 and RingTop
    // falls to 5, so the old entries 5 to 9 are no longer addressable.
    RingTop = RingNext;
    RingSavedFlag = 1;
    return written;
}

void SAVemptyRing() { RingTop = RingNext = RingSavedFlag = 0; }

bool SAVreadRingEntry(int32_t slot, SaveStateImage* image, uint16_t stamp[6]) {
    const int32_t i = indexOf(slot);
    if (i < 0 || i >= RingTop || i >= kRingEntries) return false;
    if (image) *image = g_entries[physical(i)];
    if (stamp) {
        const uint16_t* d = g_dates[physical(i)];
        // The weekday (word 2) and the milliseconds (word 7) are left out.
        const uint16_t s[6] = {d[0], d[1], d[3], d[4], d[5], d[6]};
        std::memcpy(stamp, s, sizeof s);
    }
    return true;
}

int32_t SAVloadRingEntry(int32_t slot) {
    const int32_t i = indexOf(slot);
    if (i < 0 || i >= RingTop || i >= kRingEntries) return 0;
    if (!PAGErestoreState(g_entries[physical(i)])) return 0;
    RingNext = i + 1;
    // The restored page will start again; -1 makes SAVrearmRing answer with 1, so that page is not
    // pushed a second time. A failed restore leaves both words alone.
    RingSavedFlag = -1;
    return 1;
}

void SAVrearmRing(uint32_t attributes) {
    g_captured = true;
    if (RingSavedFlag == -1) RingSavedFlag = 1;
    else if (!(attributes & PA_CONTINUATION)) RingSavedFlag = 0;
}

int32_t SAVcaptureThumbnail() {
    TRACE("SAVcaptureThumbnail");
    if (!g_captured) return 0;
    if (VARget(160) == 0) return 1;
    const bool arrange = VARget(1502) == 0;
    if (arrange) {
        CELLshowGroup(1, 3, 1, 0);
        SnapshotSourceSurface = 309;
        OverlaysOff = 0;
    }
    // The compositor's passes once, without presenting.
    FRMbuildDrawList();
    FRMsortDrawList();
    ForceRedraw |= MOVpollEvents();
    const int32_t f = FRMdrawBase() == 1 ? (int32_t)0x80000000 : 0;
    const int32_t overlay = FRMdrawOverlayCells(f) != 0;
    FRMdrawCursors(f + overlay);
    FRMclearDirty();
    SNAPdownscale(PageThumbnail, 309, kThumbW, kThumbH, 2, 2);
    // A push or slot write copies StateImage, so the picture has to be placed there as well.
    std::memcpy(StateImage.thumbnail, PageThumbnail, kThumbBytes);
    if (arrange) {
        CELLshowGroup(1, 3, 0, 0);
        SnapshotSourceSurface = 1001;
    }
    return 1;
}

// Unmasks the caller's buffer in place. All checks come before the first write to the ring, which
// is why a refusal leaves it unchanged.
bool SAVtakeRingFile(uint8_t* data, uint32_t size) {
    uint8_t magic[8];
    SAVmakeName(nullptr, magic, 0x10000, 0);
    if (size != kRingFileSize || !MASKremove(data, &size, 0) || size != kRingFileSize - 8) return false;
    uint32_t sum = 0, stored = 0;
    for (uint32_t o = kRingEntriesAt; o < kRingFileSize - 8; o += 4) {
        uint32_t w;
        std::memcpy(&w, data + o, 4);
        sum += w;
    }
    std::memcpy(&stored, data, 4);
    if (sum != stored || std::memcmp(data + 4, magic, 8) != 0) return false;
    int32_t words[3];
    std::memcpy(words, data + kRingWordsAt, sizeof words);
    // Mended: the words are kept inside the ring (a file is outside data).
    if (words[0] < 0 || words[0] > kRingEntries || words[1] < 0 || words[1] > kRingEntries) return false;
    // The file stores entries in logical order, so physical and logical indices coincide after a
    // load.
    g_base = 0;
    std::memcpy(g_entries, data + kRingEntriesAt, sizeof g_entries);
    for (int32_t i = 0; i < kRingEntries; i++) std::memcpy(g_dates[i], data + kRingDatesAt + 16 * i, 16);
    RingTop = words[0];
    RingNext = words[1];
    RingSavedFlag = words[2];
    return true;
}

int32_t SAVloadMemoryRing() {
    TRACE("SAVloadMemoryRing");
    char path[kSavePathMax];
    SAVmakeName(path, nullptr, 0x10000, 0);
    uint32_t size = 0;
    uint8_t* data = FILEloadAtMost(path, &size, kRingFileSize);
    if (!data) {
        // A file that exists but could not be read is kept.
        SAVemptyRing();
        return 0;
    }
    // Read whole: deleted at once, valid or not.
    FILEdelete(path);
    const bool ok = SAVtakeRingFile(data, size);
    FILEfree(data);
    if (!ok) SAVemptyRing();
    return ok ? 1 : 0;
}

void SAVresetRing() {
    SAVemptyRing();
    g_base = 0;
    g_captured = false;
}

void IQSaveCtrl(VmToken* t) {
    int32_t op = 0, a = -1;
    VMargInt(t, &op);
    if (VMreplayGuard()) return;
    char script[260] = "", label[256] = "";
    if (op == 128) {
        VMargStr(t, script);
        VMargStr(t, label);
    } else {
        VMargInt(t, &a);
    }
    switch (op) {
        case 0: SAVemptyRing(); break;
        case 1: SAVloadMemoryRing(); break;
        case 16: if (a >= 0) VARset(a, RingTop); break;
        case 17:
            // The top can only be lowered here, and RingNext follows it: top 10, next 8 and an
            // argument of 5 leave both at 5.
            if (a < 0) RingTop = 0;
            else if (a < RingTop) RingTop = a;
            if (RingNext > RingTop) RingNext = RingTop;
            break;
        case 32: if (a >= 0) VARset(a, RingNext); break;
        case 33:
            if (a < 0) RingNext = 0;
            else if (a <= RingTop) RingNext = a;
            break;
        case 48: if (a >= 0) VARset(a, RingSavedFlag); break;
        case 49: RingSavedFlag = a; break;
        case 128: PAGEsetHook(script, label); break;
        case 144: if (a >= 0) VARset(a, CfgOptionBits); break;
        case 145: CfgOptionBits = a; break;
        default: break;
    }
}
