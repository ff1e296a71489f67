#include "save/slotsave.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/checked.h"
#include "base/trace.h"
#include "files/fileapi.h"
#include "files/mask.h"
#include "graphics/snapshot.h"
#include "platform/platform.h"
#include "save/ring.h"
#include "save/savename.h"
#include "save/stateimage.h"
#include "script/debug.h"
#include "vm/flow.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
char g_callScript[260];
char g_callLabel[256];

int32_t slotOf(int32_t v) { return (int32_t)((uint32_t)v & 0xFFFFFFu); }

}  // namespace

// Reads and checks a slot file: exact size, trailer, checksum and magic, in that order.
bool SAVreadSlotFile(int32_t slot, SaveStateImage* image, uint16_t stamp[6]) {
    char path[kSavePathMax];
    uint8_t magic[8];
    SAVmakeName(path, magic, slot, 0);
    uint32_t size = 0;
    // A file larger than a save is refused before it is read.
    uint8_t* data = FILEloadAtMost(path, &size, kSlotFileSize);
    if (!data) return false;
    bool ok = size == kSlotFileSize && MASKremove(data, &size, 0) && size == kSlotFileSize - 8;
    if (ok) {
        std::memcpy(image, data + kSlotImageAt, sizeof *image);
        uint32_t sum = 0;
        std::memcpy(&sum, data, 4);
        ok = sum == SAVimageChecksum(*image) && std::memcmp(data + 16, magic, 8) == 0;
        if (ok && stamp) std::memcpy(stamp, data + 4, 12);
    }
    FILEfree(data);
    return ok;
}

namespace {

bool writeFile(int32_t slot) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kSlotFileSize]());
    if (!block) return false;
    char path[kSavePathMax];
    uint8_t magic[8];
    SAVmakeName(path, magic, slot, 1);
    std::memcpy(block.get() + kSlotImageAt, &StateImage, sizeof StateImage);
    const uint32_t sum = SAVimageChecksum(StateImage);
    std::memcpy(block.get(), &sum, 4);
    PLTsystemTime now{};
    PLTlocalTime(&now);
    const uint16_t stamp[6] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    std::memcpy(block.get() + 4, stamp, sizeof stamp);
    std::memcpy(block.get() + 16, magic, 8);
    MASKsetWord2(0);
    uint32_t size = kSlotFileSize - 8;
    // The file layer writes a temporary file and renames it over the old one.
    if (!MASKapply(block.get(), &size, 0) || size != kSlotFileSize) return false;
    // Mended: a failed write is reported, not passed over in silence.
    return SAVsaved(FILEsave(path, block.get(), size), path);
}

void request(int32_t slot, const char* script, const char* label) {
    STRcopy(g_callScript, sizeof g_callScript, script);
    STRcopy(g_callLabel, sizeof g_callLabel, label);
    VmRequests = slot >= 0 ? ((uint32_t)slot | 0x01000000u) : 0x02000000u;
}
}  // namespace

uint32_t SAVimageChecksum(const SaveStateImage& image) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&image);
    uint32_t sum = 0;
    for (size_t i = 0; i < sizeof image; i += 4)
        sum += (uint32_t)p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16 | (uint32_t)p[i + 3] << 24;
    return sum;
}

bool SAVwriteSlot(int32_t slot) { return writeFile(slotOf(slot)); }

bool SAVreadSlot(int32_t slot, SaveStateImage* image, uint16_t stamp[6]) {
    static SaveStateImage scratch;
    if (!image) image = &scratch;
    const bool read = (uint32_t)slot & kSlotRingBit ? SAVreadRingEntry(slot, image, stamp)
                                                    : SAVreadSlotFile(slotOf(slot), image, stamp);
    // A slot whose image a load would refuse is no save: the save screen shows it empty.
    return read && PAGEimageLoads(*image);
}

int32_t SAVperformLoad() {
    TRACE("SAVperformLoad");
    const int32_t slot = slotOf((int32_t)VmRequests);
    VmRequests &= ~(1u << 24);
    if ((uint32_t)slot & kSlotRingBit) return SAVloadRingEntry(slot);
    static SaveStateImage image;
    if (!SAVreadSlotFile(slot, &image, nullptr)) return 0;
    const int32_t ok = PAGErestoreState(image);
    if (ok) SAVemptyRing();
    return ok;
}

void SAVafterRestore() {
    if (g_callLabel[0] || g_callScript[0]) {
        char file[260];
        STRcopy(file, sizeof file, g_callScript);
        // A load is served between ticks, when no context runs: the call goes into the
        // main context's record, which the scheduler steps next (taken as running, it
        // went to a jump target nobody read and returned to a stale position).
        const int32_t running = VmRunningContext;
        VmRunningContext = -1;
        if (!VMcallFileLabel(kMainContext, file, g_callLabel))
            DBGprint("Load call not found: %s %s\n", g_callScript, g_callLabel);
        VmRunningContext = running;
    }
    g_callScript[0] = g_callLabel[0] = 0;
}

bool SAVpendingCallFile(char* out, size_t cap) {
    if (!g_callLabel[0] && !g_callScript[0]) return false;
    return FLOWcallFileName(g_callScript, out, cap);
}

void SAVresetSlots() { g_callScript[0] = g_callLabel[0] = 0; }

// ------------------------------------------------------------------ commands
void ISave(VmToken* t) {
    int32_t slot = 0;
    VMargInt(t, &slot);
    if (VMreplayGuard()) return;
    if ((uint32_t)slot & kSlotRingBit) SAVpushMemorySave();
    else SAVwriteSlot(slotOf(slot));
}

void ILoad(VmToken* t) {
    int32_t slot = 0;
    VMargInt(t, &slot);
    if (VMreplayGuard()) return;
    request(slot, "", "");
}

void ILoadCall(VmToken* t) {
    int32_t slot = 0;
    char script[260] = "", label[256] = "";
    VMargInt(t, &slot);
    VMargStr(t, script);
    VMargStr(t, label);
    if (VMreplayGuard()) return;
    request(slot, script[0] ? script : VMcurrentScriptName(), label);
}

void IFileChk(VmToken* t) {
    int32_t slot = 0, var = -1;
    VMargInt(t, &slot);
    VMargInt(t, &var);
    if (VMreplayGuard()) return;
    static SaveStateImage image;
    uint16_t stamp[6] = {};
    if (!SAVreadSlot(slot, &image, stamp)) {
        VARset(WRAPadd(var, 1), 0);
        return;
    }
    for (int32_t i = 0; i < 6; i++) VARset(WRAPadd(var, i), stamp[i]);
}

void ILoadReg(VmToken* t) {
    int32_t dst = 0, slot = -1, src = 0, count = 0;
    VMargInt(t, &dst);
    VMargInt(t, &slot);
    VMargInt(t, &src);
    VMargInt(t, &count);
    if (VMreplayGuard() || slot < 0) return;
    static SaveStateImage image;
    if (!SAVreadSlot(slot, &image, nullptr)) return;
    for (int32_t i = 0; i < count && i < kImageVars; i++) {
        const int64_t from = (int64_t)src + i;
        // A bound added: only the image's 2,000 variables are read.
        if (from >= 0 && from < kImageVars) VARset(WRAPadd(dst, i), image.vars[from]);
    }
    std::memcpy(ViewThumbnail, image.thumbnail, kThumbBytes);
}

void IChgSaveReg(VmToken* t) {
    int32_t first = 0, count = 0;
    VMargInt(t, &first);
    VMargInt(t, &count);
    if (VMreplayGuard()) return;
    // A bound added: only variables inside the image's block are copied.
    const int64_t end = std::min<int64_t>((int64_t)first + count, kImageVars);
    for (int64_t n = first < 0 ? 0 : first; n < end; n++) StateImage.vars[n] = GlobalVars[n];
}

void ScrSnap(VmToken* t) {
    int32_t op = VMargIntOr(t, -1), surf = VMargIntOr(t, -1), x = VMargIntOr(t), y = VMargIntOr(t);
    if (VMreplayGuard()) return;
    switch (op) {
        case 0: SnapshotSourceSurface = surf; break;
        case 16:  // the state image's block then holds the page thumbnail, made or not
            SNAPdownscale(PageThumbnail, surf, kThumbW, kThumbH, 2, 2);
            std::memcpy(StateImage.thumbnail, PageThumbnail, kThumbBytes);
            break;
        case 17: SNAPdownscale(ViewThumbnail, surf, kThumbW, kThumbH, 2, 2); break;
        case 32: SNAPblit(surf, x, y, PageThumbnail, kThumbW, kThumbH); break;
        case 33: SNAPblit(surf, x, y, ViewThumbnail, kThumbW, kThumbH); break;
        default: break;
    }
}
