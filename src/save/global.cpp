#include "save/global.h"
#include "base/trace.h"
#include "files/fileapi.h"
#include "files/mask.h"
#include "platform/platform.h"
#include "save/savename.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"

#include <algorithm>
#include <cstring>

int32_t SAVglobalWrites;

namespace {
bool g_failing;  // the last write failed and was reported; a retry failing again says nothing
}  // namespace

int32_t SAVencodeGlobal(uint8_t* out) {
    std::memset(out, 0, kGlobalFileSize);
    PLTsystemTime now{};
    PLTlocalTime(&now);
    const uint16_t stamp[6] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    std::memcpy(out, stamp, sizeof stamp);
    SAVmakeName(nullptr, out + 12, -1, 0);
    uint32_t size = 20;  // only the stamp and the magic are scrambled; the trailer lands at 20
    if (!MASKapply(out, &size, 0) || size != kGlobalPlainAt) return 0;
    std::memcpy(out + kGlobalPlainAt, &GlobalSave, sizeof GlobalSave);
    return 1;
}

int32_t SAVdecodeGlobal(const uint8_t* data, uint32_t size) {
    if (!data || size != kGlobalFileSize) return 0;
    uint8_t head[kGlobalPlainAt];
    std::memcpy(head, data, sizeof head);
    uint32_t headSize = sizeof head;
    uint8_t magic[8];
    SAVmakeName(nullptr, magic, -1, 0);
    if (!MASKremove(head, &headSize, 0) || std::memcmp(head + 12, magic, 8) != 0) return 0;
    std::memcpy(&GlobalSave, data + kGlobalPlainAt, sizeof GlobalSave);
    return 1;
}

int32_t SAVflushGlobal() {
    if (!SAVglobalPending || !SAVglobalWriteEnabled) return 0;
    TRACE("SAVflushGlobal");
    uint8_t block[kGlobalFileSize];
    char path[kSavePathMax];
    SAVmakeName(path, nullptr, -1, 1);
    if (!SAVencodeGlobal(block)) return 0;
    // The file layer writes a temporary file and renames it over the old one.
    const int32_t written = FILEsave(path, block, kGlobalFileSize);
    if (!written) {
        if (!g_failing) SAVsaved(written, path);
        g_failing = true;
        return 0;
    }
    g_failing = false;
    SAVglobalPending = false;
    SAVglobalWrites++;
    return 1;
}

int32_t SAVreadGlobal() {
    TRACE("SAVreadGlobal");
    char path[kSavePathMax];
    SAVmakeName(path, nullptr, -1, 0);
    uint32_t size = 0;
    // Anything larger than the file cannot be one; it is not read at all.
    uint8_t* data = FILEloadAtMost(path, &size, kGlobalFileSize);
    if (!data) return 0;
    const int32_t ok = SAVdecodeGlobal(data, size);
    FILEfree(data);
    return ok;
}

void SAVresetGlobal() {
    std::memset(&GlobalSave, 0, sizeof GlobalSave);
    SAVglobalWriteEnabled = 0;
    SAVglobalWrites = 0;
    SAVglobalPending = false;
    g_failing = false;
}

// ------------------------------------------------------------------ commands
void ISaveGbl(VmToken*) {
    if (VMreplayGuard()) return;
    // Mended: armed before the write, so that the first ISaveGbl of a run writes too.
    SAVglobalWriteEnabled = 1;
    SAVwriteGlobal();
    SAVflushGlobal();
}

void ILoadGbl(VmToken*) {
    if (VMreplayGuard()) return;
    SAVflushGlobal();  // what is pending reaches the file before the file is read
    SAVreadGlobal();
    SAVglobalWriteEnabled = 1;
}

void IGblFlgGet(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1), n = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    VARset(var, SAVtestGlobalFlag(n));
}

void IGblFlgSet(VmToken* t) {
    const int32_t n = VMargIntOr(t, -1), v = VMargIntOr(t, 1);
    if (VMreplayGuard()) return;
    if (v != 0) SAVsetGlobalFlag(n);
    else SAVclearGlobalFlag(n);
}

void IGblFlgMsk(VmToken* t) {
    const int32_t n = VMargIntOr(t, -1);
    if (VMreplayGuard()) return;
    SAVclearGlobalFlag(n);
}

// The part of first .. first + count - 1 (count taken unsigned) that lies inside the
// values and, with the variables from var on, inside the variables: [*from, *to).
static void valueRange(int32_t first, int32_t var, int32_t count, int64_t* from, int64_t* to) {
    *from = std::max<int64_t>({0, -(int64_t)first, -(int64_t)var});
    *to = std::min<int64_t>({(int64_t)(uint32_t)count, kGlobalValueCount - (int64_t)first, kGlobalVarCount - (int64_t)var});
}

void IGblValGet(VmToken* t) {
    const int32_t var = VMargIntOr(t, -1), first = VMargIntOr(t), count = VMargIntOr(t);
    if (VMreplayGuard()) return;
    int64_t from, to;
    valueRange(first, var, count, &from, &to);
    for (int64_t i = from; i < to; i++) GlobalVars[var + i] = GlobalSave.values[first + i];
}

void IGblValSet(VmToken* t) {
    const int32_t first = VMargIntOr(t), var = VMargIntOr(t, -1), count = VMargIntOr(t);
    if (VMreplayGuard()) return;
    int64_t from, to;
    valueRange(first, var, count, &from, &to);
    for (int64_t i = from; i < to; i++) SAVsetGlobalValue((int32_t)(first + i), GlobalVars[var + i]);
}
