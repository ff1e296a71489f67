// Compiled-script images ("GSX1", extension ".GKX" in "ScrBin") and the table of
// loaded scripts: 63 cache slots kept in most-recently-used order and 31 fixed slots.
#pragma once
#include "script/lexer.h"
#include "script/quick.h"
#include "script/vmstack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct ImageHeader {
    char magic[4];  // "GSX1"
    uint32_t version;
    uint32_t poolOffset, poolSize;
    uint32_t labelOffset, labelSize;
    uint32_t blockOffset, blockSize;
    uint32_t codeOffset, codeSize;
};
struct LabelEntry {
    uint32_t reserved0;
    uint32_t name;  // pool offset, kNone = none
    uint32_t reserved1;
    uint32_t code;  // byte offset into the code, kNone = none
};
struct BlockEntry {
    int16_t depth;
    uint16_t kind;  // BlockKind
    uint32_t code;  // byte offset into the code, kNone = none
};
#pragma pack(pop)
static_assert(sizeof(ImageHeader) == 40);
static_assert(offsetof(ImageHeader, version) == 4 && offsetof(ImageHeader, poolOffset) == 8);
static_assert(offsetof(ImageHeader, labelOffset) == 16 && offsetof(ImageHeader, blockOffset) == 24);
static_assert(offsetof(ImageHeader, codeOffset) == 32 && offsetof(ImageHeader, codeSize) == 36);
static_assert(sizeof(LabelEntry) == 16 && offsetof(LabelEntry, name) == 4 && offsetof(LabelEntry, code) == 12);
static_assert(sizeof(BlockEntry) == 8 && offsetof(BlockEntry, kind) == 2 && offsetof(BlockEntry, code) == 4);

enum BlockKind : uint16_t { BK_IF2 = 1, BK_ELSE = 2, BK_ENDIF = 4, BK_SWITCH = 16, BK_CASE = 32, BK_ENDSWITCH = 64 };

constexpr int32_t kNameSize = 260;
constexpr int32_t kCacheSlots = 63;
constexpr int32_t kFixedSlots = 31;
constexpr int32_t kMruEntries = 64;

struct ScriptSlot {
    char baseName[kNameSize];   // file part, extension removed, cut at its first '.'; empty = free
    char givenName[kNameSize];  // the name as the loader was given it
    char recordName[32];        // the base name as a context record holds it: cut, zero-padded
    char frameName[32];         // the given name as a call frame holds it: zero-padded
    bool frameNameFits;         // whether the given name fits a frame (shorter than 32 bytes)
    std::vector<char> pool;      // the string pool, with one NUL past its end
    std::vector<LabelEntry> labels;
    std::vector<BlockEntry> blocks;
    std::vector<VmToken> code;  // the tokens, then the end-of-code sentinel
    std::vector<QuickStep> quick;  // the decoded shapes, one entry per entry of code
    uint32_t tokenCount;        // without the sentinel
    SymbolTable labelTable;     // name -> code offset + 1
    // Jumps by a string operand remember where its label led: {pool offset + 1,
    // code position}, direct-mapped by the offset. Emptied whenever the slot changes.
    uint32_t labelCache[64][2];
};

// The label cache entry of a string operand's pool offset (never kNone).
inline uint32_t* SCRlabelCacheEntry(ScriptSlot* s, uint32_t poolOffset) {
    return s->labelCache[(poolOffset ^ (poolOffset >> 6)) & 63];
}
// The remembered code position of that label; 0 when it is not remembered.
inline uint32_t SCRcachedLabel(ScriptSlot* s, uint32_t poolOffset) {
    const uint32_t* e = SCRlabelCacheEntry(s, poolOffset);
    return e[0] == poolOffset + 1 ? e[1] : 0;
}

// A cache slot (-1 ... -63) or fixed slot (1 ... 31); null for any other number.
ScriptSlot* SCRslot(int32_t slot);
extern int32_t ScriptMru[kMruEntries];  // k of cache slot -k, most recent first, 0 = empty

int32_t SCRload(int32_t hint, const char* name);
// As SCRload, with the image bytes given instead of read from "ScrBin".
int32_t SCRloadImage(int32_t hint, const char* name, const uint8_t* data, size_t size);
int32_t SCRfindSlot(int32_t hint, const char* name);
int32_t SCRsetSlot(int32_t slot, const char* name);
int32_t SCRpickVictim(int32_t hint, const char* name);
int32_t SCRfreeSlot(int32_t slot);
void SCRreset();  // frees every slot

// Slots that a running context holds are never evicted: the running slot, the slot the
// current step began in, and whatever this test reports (the interpreter installs it).
extern int32_t VmStepSlot;
extern bool (*SCRinUseHook)(int32_t slot);
// Pinned cache slots are never evicted either: a caller that checked scripts loaded
// keeps them until it is done with them (a state restore). Fixed slots need no pin.
void SCRpin(int32_t slot);
void SCRunpinAll();

// The largest image the loader takes (a bound added; the game's scripts are far smaller).
// A larger file is refused before it is read.
constexpr size_t kScriptMaxBytes = 64u << 20;

// Checks a whole image before use; on failure *reason says why.
bool SCRcheckImage(const uint8_t* data, size_t size, std::string* reason);
const char* SCRlastError();  // why the last load failed ("" after a success)
// Whether the compiled script of that name is found where SCRload looks (ScrBin, on disk
// or in the mounted archives), without loading it.
bool SCRfind(const char* name);

// Writes an image from its parts (the pool is padded with zeros to a multiple of 8).
std::vector<uint8_t> SCRwriteImage(const char* pool, uint32_t poolSize, const LabelEntry* labels, uint32_t labelCount,
                                   const BlockEntry* blocks, uint32_t blockCount, const VmToken* code,
                                   uint32_t tokenCount);

// Label lookup in a loaded slot: the code byte offset of the label named by the
// identifier at label (null label: the first label, or 0 without labels); -1 when the
// slot or the label is missing.
int64_t SCRlabelOffset(int32_t slot, const char* label);
// The slot's code and pool made the active ones for string operands.
void SCRactivatePool(int32_t slot);
