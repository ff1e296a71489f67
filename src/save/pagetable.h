// The page table: for every page number (0-19,999), the registry key of the script that
// holds it, the offset of its IPageStart statement in that script's code and its
// attribute word. Shipped as "PageInfo"; rebuilt from the registered scripts when that
// file is missing or has another size.
#pragma once
#include <cstdint>

#include "save/global.h"

struct VmToken;

struct PageTableRec {
    uint32_t keys[kPageCount];     // 0 = no such page
    uint32_t offsets[kPageCount];  // bytes from the code start to the statement's first operand
    uint32_t attributes[kPageCount];
};
static_assert(sizeof(PageTableRec) == 240000);
extern PageTableRec PageTable;

constexpr uint32_t kPageInfoSize = 240008;  // a FILETIME, then the three arrays

// Page attribute bits.
enum : uint32_t {
    PA_CONTINUATION = 0x1,  // goes on from the page before
    PA_ENDSRUN = 0x2,       // a history cut stops after it
    PA_CURSORKIND = 0xF00,  // wait-cursor kind
    PA_NOSNAPSHOT = 0x10000,
    PA_NOHISTORY = 0x20000,
};

// The command index of IPageStart (the command of block id 20).
int32_t PAGEstartCommand();

// Loads "PageInfo" or rebuilds the table from the registered ".gks" scripts. Always 1.
int32_t PAGEloadInfo();
// Takes a "PageInfo" image: 1 when its size is right, else 0 and nothing changed.
int32_t PAGEtakeInfo(const uint8_t* data, uint32_t size);
// Records the pages of compiled code under the script's key: every IPageStart token
// with its operands before it (postfix). Pages outside 0-19,999 are skipped.
void PAGEscanCode(const VmToken* code, uint32_t tokenCount, uint32_t key);

// Page numbers outside 0-19,999 read as no page (key and attributes 0).
uint32_t PAGEkey(int32_t page);
uint32_t PAGEattributes(int32_t page);
// The byte offset of the page's statement in the slot's code, with its attributes: -1
// unless it is a token boundary inside the code followed by the IPageStart command
// (the table comes from a file; a bound added where the original jumped blindly).
int64_t PAGEcodeOffset(int32_t slot, int32_t page, uint32_t* outAttributes);

void PAGEresetTable();

void IPageInit(VmToken* t);
