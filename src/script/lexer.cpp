/*
 * Scans NUL-terminated script text in place: skipping functions return a new position, measuring
 * functions a length from the position given. Command recognition measures the token first and
 * then takes the longest table name that fits inside it. Symbol lookup measures and hashes the
 * identifier, walks one bucket's chain of indices and compares the text. A table has to go through
 * SYMinit before SYMadd accepts anything, and the text its names point into has to outlive it.
 */
#include "script/lexer.h"
#include "script/cmdtable.h"

#include <cstring>

SymbolTable CMPdefinitions;

namespace {
inline bool isLead(char c) { return SJISisLead((uint8_t)c); }
inline bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isWord(char c) { return isAlpha(c) || isDigit(c) || c == '_'; }
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
}  // namespace

bool CMPsameText(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        // The second byte of a double-byte character can have the value of an ASCII letter, so
        // folding its case would make different characters equal. A lead byte that is the last of
        // the n bytes is compared alone.
        if (isLead(a[i]) && i + 1 < n) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            i++;
            continue;
        }
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const char* CMPskipBlank(const char* pos, uint32_t mask) {
    for (;;) {
        // A comment takes the line breaks after it along, even without SK_EOL in the mask.
        char c = *pos;
        if (c == ',' && (mask & SK_COMMA)) pos++;
        else if (c == ' ' && (mask & SK_SPACE)) pos++;
        else if (c == '\t' && (mask & SK_TAB)) pos++;
        else if ((c == '\r' || c == '\n') && (mask & SK_EOL)) pos++;
        else if (c == '/' && pos[1] == '/' && (mask & SK_COMMENT)) {
            while (!CMPisLineEnd(*pos)) pos += CMPcharLen(pos);
            while (*pos == '\r' || *pos == '\n') pos++;
        } else
            return pos;
    }
}

// Blank lines and comment lines are skipped before the line starts, so the kind comes from the
// first character that matters and LK_END means the text is used up.
const char* CMPreadLine(const char* pos, char* line, int32_t lineCap, int32_t* kind) {
    pos = CMPskipBlank(pos, SK_SPACE | SK_TAB | SK_EOL | SK_COMMENT);
    int32_t k = LK_OTHER;
    switch (*pos) {
        case 0: k = LK_END; break;
        case ':': k = LK_LABEL; break;
        case '@': k = LK_AT; break;
        case '{': k = LK_BRACE; break;
        case '#': {
            k = LK_DIRECTIVE;
            static const struct { const char* word; int32_t kind; } directives[] = {
                {"include", LK_INCLUDE}, {"incdef", LK_INCDEF}, {"define", LK_DEFINE}};
            if (!isLead(pos[1]))
                for (const auto& d : directives) {
                    int32_t n = (int32_t)std::strlen(d.word);
                    if (CMPsameText(pos + 1, d.word, n) && isSpace(pos[1 + n])) {
                        k = d.kind;
                        break;
                    }
                }
            break;
        }
        default: break;
    }
    int32_t n = 0;
    while (!CMPisLineEnd(*pos)) {
        int32_t len = CMPcharLen(pos);
        // One byte is kept for the NUL, and a double-byte character that does not fit is left out
        // whole. The walk goes on to the line end regardless, so the returned position does not
        // depend on the buffer.
        if (line && n + len < lineCap) {
            std::memcpy(line + n, pos, (size_t)len);
            n += len;
        }
        pos += len;
    }
    if (line && lineCap > 0) line[n] = 0;
    while (*pos == '\r' || *pos == '\n') pos++;
    if (kind) *kind = k;
    return pos;
}

// Gives 0 where no token can start: at a blank, a digit, a lead byte or the end. A word stops at
// the first non-word byte, while a backslash or percent run also takes the word behind it. An
// opening parenthesis counts as part of the token, so "ab(c" gives 3.
int32_t CMPtokenLength(const char* pos) {
    char c = *pos;
    if (!c || isSpace(c) || isLead(c) || isDigit(c)) return 0;
    int32_t n = 0;
    auto other = [](char ch) { return ch && !isSpace(ch) && !isLead(ch) && !isWord(ch); };
    if (isAlpha(c) || c == '_') {
        while (isWord(pos[n])) n++;
    } else if (c == '\\' || c == '%') {
        while (other(pos[n])) n++;
        while (isWord(pos[n])) n++;
    } else {
        while (other(pos[n])) n++;
    }
    if (pos[n] == '(') n++;
    return n;
}

bool CMPfindCommand(int32_t* index, uint32_t state, const char* pos) {
    int32_t tokenLen = CMPtokenLength(pos);
    int32_t best = -1, bestLen = 0;
    for (int32_t i = 0; i < kCmdCount; i++) {
        const CmdRec& r = CmdTable[i];
        if (!(r.contextMask & state) || !r.name || !*r.name) continue;
        int32_t n = (int32_t)std::strlen(r.name);
        // A name may be shorter than the token, and among those that match the longest wins: with
        // names "a" and "ab", the token "abc" gives "ab". On equal length the earlier entry stays.
        if (n > tokenLen || n <= bestLen) continue;
        if (!CMPsameText(pos, r.name, n)) continue;
        best = i;
        bestLen = n;
        if (n == tokenLen) break;
    }
    if (best < 0) return false;
    if (index) *index = best;
    return true;
}

int32_t CMPidentLength(const char* pos) {
    int32_t n = 0;
    for (;;) {
        if (isLead(pos[n]) && pos[n + 1]) n += 2;
        else if (isWord(pos[n])) n++;
        else return n;
    }
}

uint32_t CMPhash(const char* name, int32_t length) {
    uint32_t h = 0;
    for (int32_t i = 0; i < length; i++) h = CMPhashStep(h, name[i]);
    return h % 4014u;
}

// Capacity is a fixed limit that SYMadd enforces, not a starting size. Bad arguments leave the
// table empty.
bool SYMinit(SymbolTable* t, int32_t capacity, int32_t buckets) {
    SYMfree(t);
    if (capacity < 0 || buckets < 1) return false;
    t->entries.reserve((size_t)capacity);
    t->capacity = capacity;
    t->buckets.assign((size_t)buckets, -1);
    return true;
}

bool SYMadd(SymbolTable* t, const char* name, int32_t value) {
    if ((int32_t)t->entries.size() >= t->capacity || t->buckets.empty()) return false;
    int32_t len = CMPidentLength(name);
    uint32_t b = CMPhash(name, len) % (uint32_t)t->buckets.size();
    // The old head becomes the new entry's next, so equal names are found newest first.
    t->entries.push_back({t->buckets[b], name, len, value});
    t->buckets[b] = (int32_t)t->entries.size() - 1;
    return true;
}

void SYMfree(SymbolTable* t) {
    t->entries.clear();
    t->entries.shrink_to_fit();
    t->buckets.clear();
    t->buckets.shrink_to_fit();
    t->capacity = 0;
}

const SymbolEntry* SYMfind(const SymbolTable* t, const char* name) {
    if (t->buckets.empty()) return nullptr;
    int32_t len = CMPidentLength(name);
    uint32_t b = CMPhash(name, len) % (uint32_t)t->buckets.size();
    // Every walk is bounded by the entry count.
    int32_t guard = (int32_t)t->entries.size();
    for (int32_t i = t->buckets[b]; i >= 0 && i < (int32_t)t->entries.size() && guard-- >= 0;
         i = t->entries[(size_t)i].next) {
        const SymbolEntry& e = t->entries[(size_t)i];
        if (e.length == len && CMPsameText(e.name, name, len)) return &e;
    }
    return nullptr;
}

bool CMPfindSymbol(int32_t* value, int32_t, const char* pos) {
    // Scripts' own definitions are never filled in this engine; only the global table.
    const SymbolEntry* e = SYMfind(&CMPdefinitions, pos);
    if (!e) return false;
    if (value) *value = e->value;
    return true;
}
