// The page script of the save tests: "main.gks" (file key 1), whose page p is the
// statement [p][0][IPageStart] at byte 32 * p, run by the main context.
#pragma once
#include "cmdcall.h"
#include "scripts.h"
#include "save/pagetable.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"

#include <cstdint>

constexpr uint16_t kStart = 340, kEnd = 3;  // IPageStart in the command table; ";"

// Registers "main.gks" in entry 0 (key 1), loads the statements of pages 0 to
// pageCount - 1, fills their page-table entries and makes the script the running one
// of the main context. The slot; 0 when the image was not loaded.
inline int32_t SAVTloadPages(int32_t pageCount) {
    CALLcmd("IFileSet", {0, "main.gks"});
    TokenAsm a;
    for (int32_t p = 0; p < pageCount; p++) a.integer(p).integer(0).cmd(kStart, 2).cmd(kEnd, 0);
    const int32_t slot = loadImage("main.gks", a.bytes());
    for (int32_t p = 0; p < pageCount; p++) {
        PageTable.keys[p] = 1;
        PageTable.offsets[p] = 32 * p;
    }
    VmRunningContext = kMainContext;
    VmRunningSlot = slot;
    return slot;
}

// Runs IPageStart as the statement of page p would: the next token after it.
inline uint32_t SAVTstartPage(int32_t p) {
    VmNextToken = VMposOfOffset(32 * p + 24);
    return CALLcmd("IPageStart", {p, 0});
}
