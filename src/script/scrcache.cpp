/*
 * Loads compiled script images into two sets of slots: cache slots, addressed by negative numbers
 * and evicted least recently used first, and fixed slots, addressed by positive ones; 0 means no
 * slot. A load first claims a slot by name, which may evict another script, then checks and
 * unpacks the image, and frees the slot again on failure. ScriptMru lists cache slots by their
 * positive index, so slot -3 appears as 3, and SCRsetSlot moves a slot to its front. Eviction
 * passes over slots that are running, pinned or reported by SCRinUseHook.
 */
#include "script/scrcache.h"
#include "base/checked.h"
#include "files/fileapi.h"
#include "platform/text.h"
#include "script/cmdtable.h"
#include "script/debug.h"

#include <cstdio>
#include <cstring>

int32_t ScriptMru[kMruEntries];
int32_t VmStepSlot;
bool (*SCRinUseHook)(int32_t slot);

namespace {
// Bit numbers run up to kCacheSlots, so that has to stay below 64.
uint64_t pinned;  // bit k: cache slot -k
ScriptSlot cacheSlots[kCacheSlots + 1];  // [k] is cache slot -k
ScriptSlot fixedSlots[kFixedSlots + 1];  // [n] is fixed slot n
std::string lastError;

// Start of the file part: after the last backslash (never a trail byte).
const char* filePart(const char* name) {
    const char* start = name;
    for (const char* p = name; *p; p = SJISnext(p))
        if (*p == '\\') start = p + 1;
    return start;
}
// Position of the last '.' in the file part, or the end.
const char* extensionStart(const char* name) {
    // Searching the file part alone keeps a dot in a folder name, as in "a.b\c", from being taken
    // for the start of an extension.
    const char* file = filePart(name);
    const char* dot = nullptr;
    for (const char* p = file; *p; p = SJISnext(p))
        if (*p == '.') dot = p;
    return dot ? dot : file + std::strlen(file);
}
// The name without its extension (a folder part stays), cut to the name buffer.
void lookupKey(const char* name, char* out) {
    const size_t n = (size_t)(extensionStart(name) - name);
    STRcopy(out, n < (size_t)kNameSize ? n + 1 : (size_t)kNameSize, name);
}
// The slot's base name: the file part cut at its first '.' (so without its extension).
void baseNameOf(const char* name, char* out) {
    STRcopy(out, kNameSize, filePart(name));
    for (char* p = out; *p; p = SJISnext(p))
        if (*p == '.') {
            *p = 0;
            break;
        }
}
bool sameName(const char* a, const char* b) {
    size_t n = std::strlen(a);
    return n == std::strlen(b) && CMPsameText(a, b, (int32_t)n);
}
void mruRemove(int32_t k) {
    // Keeps the order of the rest and fills the tail with zeros, because SCRfindSlot stops at the
    // first 0.
    int32_t w = 0;
    for (int32_t i = 0; i < kMruEntries; i++)
        if (ScriptMru[i] != k) ScriptMru[w++] = ScriptMru[i];
    while (w < kMruEntries) ScriptMru[w++] = 0;
}
void mruFront(int32_t k) {
    mruRemove(k);
    std::memmove(ScriptMru + 1, ScriptMru, sizeof(int32_t) * (kMruEntries - 1));
    ScriptMru[0] = k;
}
// VMstep sets VmStepSlot when a step begins, so the slot it began in stays held even after a
// handler has switched VmRunningSlot. The sign test also guards the shift.
bool inUse(int32_t slot) {
    return slot == VmRunningSlot || slot == VmStepSlot || (slot < 0 && (pinned >> -slot & 1)) ||
           (SCRinUseHook && SCRinUseHook(slot));
}
void clearSlot(ScriptSlot& s) {
    s.baseName[0] = s.givenName[0] = 0;
    std::memset(s.recordName, 0, sizeof s.recordName);
    std::memset(s.frameName, 0, sizeof s.frameName);
    s.frameNameFits = true;
    s.pool.clear();
    s.pool.shrink_to_fit();
    s.labels.clear();
    s.blocks.clear();
    s.code.clear();
    s.code.shrink_to_fit();
    s.quick.clear();
    s.quick.shrink_to_fit();
    s.tokenCount = 0;
    SYMfree(&s.labelTable);
    std::memset(s.labelCache, 0, sizeof s.labelCache);
}
bool fail(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return false;
}
}  // namespace

// Gives null for 0 and for numbers out of range, which the functions below use as their range
// check.
ScriptSlot* SCRslot(int32_t slot) {
    if (slot < 0 && slot >= -kCacheSlots) return &cacheSlots[-slot];
    if (slot > 0 && slot <= kFixedSlots) return &fixedSlots[slot];
    return nullptr;
}

// A negative hint searches the listed cache slots, a positive one looks at that slot alone and 0
// finds nothing. The MRU order is not changed here; SCRsetSlot does that.
int32_t SCRfindSlot(int32_t hint, const char* name) {
    if (!name) return 0;
    char key[kNameSize];
    lookupKey(name, key);
    if (hint < 0) {
        for (int32_t i = 0; i < kMruEntries && ScriptMru[i]; i++) {
            int32_t k = ScriptMru[i];
            if (k < 1 || k > kCacheSlots) continue;
            if (cacheSlots[k].baseName[0] && sameName(cacheSlots[k].baseName, key)) return -k;
        }
        return 0;
    }
    ScriptSlot* s = SCRslot(hint);
    return (s && s->baseName[0] && sameName(s->baseName, key)) ? hint : 0;
}

// Names a slot without loading anything. Slot 0 asks for the first empty cache slot, and 0 comes
// back when there is none.
int32_t SCRsetSlot(int32_t slot, const char* name) {
    if (!name) return 0;
    if (slot == 0) {
        for (int32_t k = 1; k <= kCacheSlots && !slot; k++)
            if (!cacheSlots[k].baseName[0]) slot = -k;
        if (!slot) return 0;
    }
    ScriptSlot* s = SCRslot(slot);
    if (!s) return 0;
    char key[kNameSize];
    lookupKey(name, key);
    // A slot that already has this name keeps its strings, and only its MRU place is renewed.
    if (!sameName(s->baseName, key)) {
        baseNameOf(name, s->baseName);
        std::memset(s->recordName, 0, sizeof s->recordName);
        STRcopy(s->recordName, sizeof s->recordName, s->baseName);
        STRcopy(s->givenName, kNameSize, name);
        const size_t n = std::strlen(s->givenName);
        std::memset(s->frameName, 0, sizeof s->frameName);
        s->frameNameFits = n < sizeof s->frameName;
        if (s->frameNameFits) std::memcpy(s->frameName, s->givenName, n);
    }
    if (slot < 0) mruFront(-slot);
    return slot;
}

// The result is the slot to free before loading. For the cache, 0 means either that an empty slot
// exists or that none can be given up; SCRsetSlot tells the two apart when it looks for an empty
// one. A fixed slot is given up without asking whether it is in use.
int32_t SCRpickVictim(int32_t hint, const char* name) {
    if (hint > 0) {
        ScriptSlot* s = SCRslot(hint);
        if (!s) return 0;
        char key[kNameSize];
        lookupKey(name ? name : "", key);
        return (!s->baseName[0] || !sameName(s->baseName, key)) ? hint : 0;
    }
    for (int32_t k = 1; k <= kCacheSlots; k++)
        if (!cacheSlots[k].baseName[0]) return 0;
    for (int32_t i = kMruEntries - 1; i >= 0; i--) {
        int32_t k = ScriptMru[i];
        if (k >= 1 && k <= kCacheSlots && !inUse(-k)) return -k;
    }
    return 0;
}

int32_t SCRfreeSlot(int32_t slot) {
    ScriptSlot* s = SCRslot(slot);
    if (!s) return 0;
    clearSlot(*s);
    if (slot < 0) mruRemove(-slot);
    return slot;
}

void SCRpin(int32_t slot) {
    if (slot < 0 && slot >= -kCacheSlots) pinned |= 1ull << -slot;
}
void SCRunpinAll() { pinned = 0; }

void SCRreset() {
    for (auto& s : cacheSlots) clearSlot(s);
    for (auto& s : fixedSlots) clearSlot(s);
    std::memset(ScriptMru, 0, sizeof ScriptMru);
    VmStepSlot = 0;
    pinned = 0;
    lastError.clear();
}

const char* SCRlastError() { return lastError.c_str(); }

// Checks the offsets and kinds that installing relies on, so installImage can copy without bounds
// tests of its own. Structures are copied out with memcpy because sections need not be aligned.
bool SCRcheckImage(const uint8_t* data, size_t size, std::string* reason) {
    if (!data || size < sizeof(ImageHeader)) return fail(reason, "file shorter than the image header");
    if (size > kScriptMaxBytes) return fail(reason, "file larger than a compiled script may be");
    ImageHeader h;
    std::memcpy(&h, data, sizeof h);
    if (std::memcmp(h.magic, "GSX1", 4) != 0) return fail(reason, "not a compiled script (magic is not GSX1)");
    // Command tokens are indices into the command table, so an image made for another table could
    // run the wrong commands.
    if (h.version != CMDversion()) {
        char text[96];
        std::snprintf(text, sizeof text, "compiled against another command table (version 0x%08X, expected 0x%08X)",
                      h.version, CMDversion());
        return fail(reason, text);
    }
    const struct {
        uint32_t offset, length;
        const char* what;
    } sections[] = {{h.poolOffset, h.poolSize, "string pool"},
                    {h.labelOffset, h.labelSize, "label table"},
                    {h.blockOffset, h.blockSize, "block table"},
                    {h.codeOffset, h.codeSize, "code"}};
    // The sum is made in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    for (const auto& s : sections)
        if ((uint64_t)s.offset + s.length > size) {
            if (reason) *reason = std::string(s.what) + " lies outside the file";
            return false;
        }
    const char* pool = (const char*)data + h.poolOffset;
    // An offset is a valid text when a NUL follows it inside the pool.
    int64_t lastNul = -1;
    // For the pool "ab", NUL, "cd" the last NUL is at 2, so offsets 0 to 2 pass and 3 fails. A
    // pool without a NUL keeps -1 and lets only kNone through.
    for (uint32_t i = h.poolSize; i-- > 0;)
        if (!pool[i]) {
            lastNul = i;
            break;
        }
    auto poolOk = [&](uint32_t off) { return off == kNone || (int64_t)off <= lastNul; };
    uint32_t tokens = h.codeSize / 8, codeBytes = tokens * 8;
    // The offset just past the last token is allowed, since installImage puts the sentinel there:
    // with 3 tokens, 24 passes while 20 and 32 fail.
    auto codeOk = [&](uint32_t off) { return off == kNone || (off % 8 == 0 && off <= codeBytes); };
    for (uint32_t i = 0; i < h.labelSize / 16; i++) {
        LabelEntry e;
        std::memcpy(&e, data + h.labelOffset + (size_t)i * 16, sizeof e);
        if (!poolOk(e.name)) return fail(reason, "a label name lies outside the string pool");
        if (!codeOk(e.code)) return fail(reason, "a label points outside the code or between tokens");
    }
    for (uint32_t i = 0; i < h.blockSize / 8; i++) {
        BlockEntry e;
        std::memcpy(&e, data + h.blockOffset + (size_t)i * 8, sizeof e);
        if (!codeOk(e.code)) return fail(reason, "a block entry points outside the code or between tokens");
    }
    for (uint32_t i = 0; i < tokens; i++) {
        VmToken t;
        std::memcpy(&t, data + h.codeOffset + (size_t)i * 8, sizeof t);
        if (t.kind >= kCmdCount && !VMvalidOperandKind(t.kind)) return fail(reason, "a token of unknown kind");
        if ((t.flags & TF_POOL) && !poolOk(t.value)) return fail(reason, "a string lies outside the string pool");
    }
    return true;
}

namespace {
bool installImage(ScriptSlot& s, const uint8_t* data, size_t size) {
    std::string reason;
    if (!SCRcheckImage(data, size, &reason)) {
        lastError = reason;
        return false;
    }
    ImageHeader h;
    std::memcpy(&h, data, sizeof h);
    const uint8_t* base = data;
    s.pool.assign((const char*)base + h.poolOffset, (const char*)base + h.poolOffset + h.poolSize);
    s.pool.push_back(0);  // every pool offset then ends at a NUL
    s.labels.resize(h.labelSize / 16);
    if (!s.labels.empty()) std::memcpy(s.labels.data(), base + h.labelOffset, s.labels.size() * 16);
    s.blocks.resize(h.blockSize / 8);
    if (!s.blocks.empty()) std::memcpy(s.blocks.data(), base + h.blockOffset, s.blocks.size() * 8);
    s.tokenCount = h.codeSize / 8;
    s.code.resize((size_t)s.tokenCount + 1);
    if (s.tokenCount) std::memcpy(s.code.data(), base + h.codeOffset, (size_t)s.tokenCount * 8);
    // Code has no end token of its own: a sentinel ends a task, the main context holds there.
    s.code[s.tokenCount] = VmToken{0, 0, (uint16_t)CMD_ENDOFCODE, 0};
    s.quick = QKdecode(s.code.data(), (uint32_t)s.code.size());
    std::memset(s.labelCache, 0, sizeof s.labelCache);
    // The pool must not grow or move from here on, because the table keeps pointers into it.
    // Labels are stored as offset plus one to keep 0 for none: offset 16 becomes 17, and
    // SCRlabelOffset subtracts the one again.
    SYMinit(&s.labelTable, (int32_t)s.labels.size(), 4096);
    for (const LabelEntry& e : s.labels)
        if (e.name != kNone) SYMadd(&s.labelTable, s.pool.data() + e.name, (int32_t)(e.code + 1));
    return true;
}

// Steps 1 and 2 of a load: the slot that holds the script already (*found), or a named
// empty one; 0 when there is none to be had.
int32_t claimSlot(int32_t hint, const char* name, bool* found) {
    *found = false;
    if (!name) return 0;
    if (int32_t slot = SCRfindSlot(hint, name)) {
        *found = true;
        return SCRsetSlot(slot, name);
    }
    int32_t slot = 0;
    if (hint < 0 || SCRslot(hint)) {
        int32_t victim = SCRpickVictim(hint, name);
        if (victim) SCRfreeSlot(victim);
        // A freed victim is named directly; with none, 0 makes SCRsetSlot take an empty cache slot
        // or fail.
        slot = SCRsetSlot(hint > 0 ? hint : victim, name);
    }
    if (!slot) {
        lastError = "no free script slot";
        DBGprint("Script Load Error:[%s] %s\n", name, lastError.c_str());
    }
    return slot;
}

int32_t finishLoad(int32_t slot, const char* name, const uint8_t* data, size_t size) {
    ScriptSlot* s = SCRslot(slot);
    if (s && installImage(*s, data, size)) {
        lastError.clear();
        return slot;
    }
    DBGprint("Script Load Error:[%s] %s\n", name, lastError.c_str());
    SCRfreeSlot(slot);  // a failed load leaves no named slot behind
    return 0;
}
}  // namespace

// A script already in a slot is returned as it is, and the data passed in is then ignored.
int32_t SCRloadImage(int32_t hint, const char* name, const uint8_t* data, size_t size) {
    bool found;
    int32_t slot = claimSlot(hint, name, &found);
    return (found || !slot) ? slot : finishLoad(slot, name, data, size);
}

static bool resolveScript(const char* name, char* path, size_t size) {
    uint32_t flags = 0;
    return FILEresolve(path, (int32_t)size, &flags, name, "ScrBin", 0x1010100);
}

// Only resolves the path; the file is not read, so a load may still fail.
bool SCRfind(const char* name) {
    char path[kNameSize];
    return resolveScript(name, path, sizeof path);
}

int32_t SCRload(int32_t hint, const char* name) {
    bool found;
    // The slot is claimed before the file is read, so another script may have been evicted even
    // when the load then fails.
    int32_t slot = claimSlot(hint, name, &found);
    if (found || !slot) return slot;
    char path[kNameSize];
    uint64_t stamp = 0;
    uint32_t size = 0;
    uint8_t* file = nullptr;
    const bool resolved = resolveScript(name, path, sizeof path);
    if (resolved && (file = FILEloadAtMost(path, &size, kScriptMaxBytes)) != nullptr && FILEgetTime(&stamp, path)) {
        int32_t result = finishLoad(slot, name, file, size);
        FILEfree(file);
        return result;
    }
    if (file) FILEfree(file);
    // FileError counts only when the path resolved but no buffer came back; the other failures
    // that get here share the general message.
    lastError = resolved && !file && FileError == 34 ? "file larger than a compiled script may be"
                                                     : "compiled script not found";
    DBGprint("Script Load Error:[%s] %s\n", name, lastError.c_str());
    SCRfreeSlot(slot);
    return 0;
}

std::vector<uint8_t> SCRwriteImage(const char* pool, uint32_t poolSize, const LabelEntry* labels, uint32_t labelCount,
                                   const BlockEntry* blocks, uint32_t blockCount, const VmToken* code,
                                   uint32_t tokenCount) {
    // Rounds up to 8 so the sections after the pool keep 8-byte steps: 13 becomes 16 and 16 stays.
    // The padding is zeros from the vector's fill.
    uint32_t paddedPool = (poolSize + 7u) & ~7u;
    ImageHeader h;
    std::memcpy(h.magic, "GSX1", 4);
    h.version = CMDversion();
    h.poolOffset = sizeof(ImageHeader);
    h.poolSize = paddedPool;
    h.labelOffset = h.poolOffset + paddedPool;
    h.labelSize = labelCount * 16;
    h.blockOffset = h.labelOffset + h.labelSize;
    h.blockSize = blockCount * 8;
    h.codeOffset = h.blockOffset + h.blockSize;
    h.codeSize = tokenCount * 8;
    std::vector<uint8_t> out((size_t)h.codeOffset + h.codeSize, 0);
    std::memcpy(out.data(), &h, sizeof h);
    if (poolSize) std::memcpy(out.data() + h.poolOffset, pool, poolSize);
    if (labelCount) std::memcpy(out.data() + h.labelOffset, labels, h.labelSize);
    if (blockCount) std::memcpy(out.data() + h.blockOffset, blocks, h.blockSize);
    if (tokenCount) std::memcpy(out.data() + h.codeOffset, code, h.codeSize);
    return out;
}

// A null label asks for the entry point: the first label's offset, or 0 when the script has no
// labels. An empty slot or an unknown label gives -1.
int64_t SCRlabelOffset(int32_t slot, const char* label) {
    ScriptSlot* s = SCRslot(slot);
    if (!s || !s->baseName[0]) return -1;
    if (!label) {
        if (s->labels.empty()) return 0;
        return s->labels[0].code == kNone ? -1 : (int64_t)s->labels[0].code;
    }
    const SymbolEntry* e = SYMfind(&s->labelTable, label);
    return (e && e->value > 0) ? (int64_t)(uint32_t)(e->value - 1) : -1;
}

// The length leaves out the NUL that installImage appended. The pointer goes into the slot's own
// buffer, so it has to be set again after the slot is freed or reloaded.
void SCRactivatePool(int32_t slot) {
    ScriptSlot* s = SCRslot(slot);
    if (s && !s->pool.empty()) VmActivePool = {s->pool.data(), (uint32_t)(s->pool.size() - 1)};
    else VmActivePool = {"", 0};
}
