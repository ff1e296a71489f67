// The compiler's lexical layer: blanks and comments, lines and directives, token and
// identifier lengths, command recognition by compiler state, the identifier hash, and
// the symbol table that also serves as every loaded script's label table.
// All positions point into NUL-terminated text.
#pragma once
#include "platform/text.h"

#include <cstdint>
#include <vector>

enum CmpState : uint32_t {
    CS_STATEMENT = 0x1,
    CS_AFTER = 0x100,
    CS_EXPECT = 0x1000,
    CS_MSGLINE = 0x10000,
    CS_MSGTEXT = 0x100000,
    CS_TAGAFTER = 0x1000000,
    CS_TAGEXPECT = 0x10000000,
};

enum SkipMask : uint32_t { SK_COMMA = 1, SK_SPACE = 2, SK_TAB = 4, SK_EOL = 8, SK_COMMENT = 16 };

enum LineKind : int32_t {
    LK_END = 0, LK_DIRECTIVE = 16, LK_INCLUDE = 17, LK_INCDEF = 18, LK_DEFINE = 19,
    LK_LABEL = 32, LK_AT = 48, LK_BRACE = 64, LK_OTHER = 255,
};

constexpr int32_t kLineBufferSize = 8192;

inline bool CMPisLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }
// Bytes of the character at p: a lead byte pairs with any byte but a line end or NUL.
inline int32_t CMPcharLen(const char* p) { return (SJISisLead((uint8_t)p[0]) && !CMPisLineEnd(p[1])) ? 2 : 1; }
// One step of the identifier hash (and of the command table's hash); bytes as signed.
inline uint32_t CMPhashStep(uint32_t h, char c) { return h * 137u + (uint32_t)(int32_t)(int8_t)c; }

const char* CMPskipBlank(const char* pos, uint32_t mask);
// Copies the line (cut to the buffer) and returns the position of the next line.
const char* CMPreadLine(const char* pos, char* line, int32_t lineCap, int32_t* kind);
int32_t CMPtokenLength(const char* pos);
bool CMPfindCommand(int32_t* index, uint32_t state, const char* pos);
int32_t CMPidentLength(const char* pos);
uint32_t CMPhash(const char* name, int32_t length);  // 0 ... 4013; bytes as signed

struct SymbolEntry {
    int32_t next;      // index of the next entry in the bucket, -1 = none
    const char* name;  // into the text the table was given (not a copy)
    int32_t length;
    int32_t value;     // labels: code offset + 1 (0 = none); definitions: the number
};
struct SymbolTable {
    std::vector<SymbolEntry> entries;
    int32_t capacity = 0;
    std::vector<int32_t> buckets;  // head entry per bucket, -1 = empty
};
bool SYMinit(SymbolTable* table, int32_t capacity, int32_t buckets);
bool SYMadd(SymbolTable* table, const char* name, int32_t value);
void SYMfree(SymbolTable* table);
// The entry for the identifier at name (case-insensitive, in its hash bucket), the one
// added last first; null when none.
const SymbolEntry* SYMfind(const SymbolTable* table, const char* name);

// The global definitions (empty in this engine) that names are looked up in.
extern SymbolTable CMPdefinitions;
bool CMPfindSymbol(int32_t* value, int32_t slot, const char* pos);

// Case-insensitive comparison of n bytes, double-byte characters compared exactly.
bool CMPsameText(const char* a, const char* b, int32_t n);
