/*
 * Fills and queries the table that leads from a page number to its script, place and attributes.
 * PAGEloadInfo takes a ready image or, if that fails, scans the registered scripts, so the
 * registry has to be filled before a rebuild can find anything. The page history reads keys and
 * attributes through the range-checked lookups, and PAGEcodeOffset tests a stored offset against
 * loaded code before giving it out.
 */
#include "save/pagetable.h"
#include "base/zero.h"
#include "files/fileapi.h"
#include "files/path.h"
#include "save/registry.h"
#include "script/cmdtable.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vmstack.h"

#include <cstring>

PageTableRec PageTable;

int32_t PAGEstartCommand() {
    // The search runs on the first call and its result, even -1, is kept for the rest of the run.
    static const int32_t index = [] {
        for (int32_t i = 0; i < kCmdCount; i++)
            if ((CmdTable[i].flags & CF_BLOCKID) && CmdTable[i].blockId == 20) return i;
        return -1;
    }();
    return index;
}

int32_t PAGEtakeInfo(const uint8_t* data, uint32_t size) {
    if (!data || size != kPageInfoSize) return 0;
    std::memcpy(&PageTable, data + 8, sizeof PageTable);  // little-endian like the host
    return 1;
}

void PAGEscanCode(const VmToken* code, uint32_t tokenCount, uint32_t key) {
    const uint16_t start = (uint16_t)PAGEstartCommand();
    for (uint32_t i = 0; i < tokenCount; i++) {
        if (code[i].kind != start) continue;
        // The operands stand before the command: with argc 2 at token 12, the page is token 10,
        // its attributes token 11 and the stored offset 80. A page met twice keeps the values of
        // its last statement.
        const uint32_t operands = code[i].argc == 2 ? 2 : 1;
        if (i < operands) continue;  // no operands before it
        const uint32_t first = i - operands;
        const uint32_t page = code[first].value;
        if (page >= (uint32_t)kPageCount) continue;  // a bound added: no such page
        PageTable.keys[page] = key;
        PageTable.offsets[page] = first * 8;
        PageTable.attributes[page] = operands == 2 ? code[i - 1].value : 0;
    }
}

namespace {
bool isScriptSource(const char* name) {
    const char* ext = FILEext(name);
    return FILEcompareNames(ext, "gks") == 0;
}

void rebuild() {
    MEMzero(&PageTable, sizeof PageTable);
    for (const ScriptFileEntry& e : ScriptFiles) {
        if (!e.key || !isScriptSource(e.name)) continue;
        char path[260];
        uint32_t flags = 0;
        if (!FILEresolve(path, sizeof path, &flags, e.name, "Script", 0x1010100)) continue;
        // Asked before SCRload, so that only slots this scan filled are freed and scripts already
        // loaded stay.
        const bool loaded = SCRfindSlot(-1, e.name) != 0;
        const int32_t slot = SCRload(-1, e.name);
        const ScriptSlot* s = SCRslot(slot);
        if (!s) continue;
        PAGEscanCode(s->code.data(), s->tokenCount, e.key);
        if (!loaded) SCRfreeSlot(slot);
    }
}
}  // namespace

int32_t PAGEloadInfo() {
    char path[260];
    uint32_t flags = 0, size = 0;
    uint8_t* data = nullptr;
    if (FILEresolve(path, sizeof path, &flags, "PageInfo", "ScrBin", 0x1010100))
        data = FILEloadAtMost(path, &size, kPageInfoSize);
    const bool taken = PAGEtakeInfo(data, size);
    if (data) FILEfree(data);
    if (!taken) rebuild();
    return 1;
}

uint32_t PAGEkey(int32_t page) { return page >= 0 && page < kPageCount ? PageTable.keys[page] : 0; }
uint32_t PAGEattributes(int32_t page) { return page >= 0 && page < kPageCount ? PageTable.attributes[page] : 0; }

int64_t PAGEcodeOffset(int32_t slot, int32_t page, uint32_t* outAttributes) {
    if (page < 0 || page >= kPageCount) return -1;
    if (outAttributes) *outAttributes = PageTable.attributes[page];
    const ScriptSlot* s = SCRslot(slot);
    const uint32_t offset = PageTable.offsets[page];
    if (!s || offset % 8) return -1;
    const uint64_t first = offset / 8;
    const uint16_t start = (uint16_t)PAGEstartCommand();
    // The command follows one or two operands, so offset 80 (token 10) is good if token 11 or 12
    // is the command.
    for (uint64_t at = first + 1; at <= first + 2 && at < s->tokenCount; at++)
        if (s->code[at].kind == start) return offset;
    return -1;
}

void PAGEresetTable() { MEMzero(&PageTable, sizeof PageTable); }

void IPageInit(VmToken*) {
    if (!VMreplayGuard()) PAGEloadInfo();
}
