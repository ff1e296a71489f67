/*
 * Turns number-table text into rows of eight 32-bit values and keeps them in effect-table slots. A
 * load runs in two stages: the text is parsed into a growing heap buffer, because its row count is
 * unknown beforehand, and the finished rows are then copied into a slot table of exactly that
 * size. The slot is thus not replaced until parsing is over. The script commands at the end take
 * their arguments in order and write through bounds-checked slot access.
 */
#include "effects/linetable.h"
#include "script/debug.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "base/checked.h"
#include "effects/efftable.h"
#include "files/fileapi.h"
#include "script/lexer.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
constexpr int32_t kColumns = 8;
constexpr uint32_t kRowBytes = 4 * kColumns;
constexpr uint32_t kGrowRows = 4096;
// Whole-number division, so a buffer of this many rows stays within kEffectTableMaxBytes.
constexpr uint32_t kMaxRows = (uint32_t)(kEffectTableMaxBytes / kRowBytes);

// 99 lies above both 10 and 16, so a non-digit, the closing NUL included, ends the caller's digit
// loop in any base.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The row buffer of the parser: grown by kGrowRows zero-filled rows at a time.
struct RowBuffer {
    int32_t* words = nullptr;
    uint32_t capacity = 0;

    // One growth step is enough because the parser advances a row at a time, so row is at most
    // capacity. A failed realloc leaves words and capacity as they were, which keeps the rows
    // already read.
    bool ensure(uint32_t row) {
        if (row < capacity) return true;
        if (capacity >= kMaxRows) return false;
        const uint32_t grown = std::min(capacity + kGrowRows, kMaxRows);
        void* p = std::realloc(words, (size_t)grown * kRowBytes);
        if (!p) return false;
        words = static_cast<int32_t*>(p);
        std::memset(words + (size_t)capacity * kColumns, 0, (size_t)(grown - capacity) * kRowBytes);
        capacity = grown;
        return true;
    }
};
}  // namespace

int32_t TBLreadNumber(const char* p, const char** end) {
    const char* s = p;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    int base = 10;
    // The prefix counts only with a hexadecimal digit behind it: "0xg" is read as octal 0 and
    // stops at the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digitValue(s[2]) < 16) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    const char* digits = s;
    uint64_t v = 0;
    // Holding v at 2^32 marks an overflow and keeps the next multiplication within 64 bits,
    // however many digits follow.
    for (int d; (d = digitValue(*s)) < base; s++) v = std::min<uint64_t>(v * (uint64_t)base + (uint64_t)d, 1ull << 32);
    if (s == digits) {
        *end = p;
        return 0;
    }
    *end = s;
    // Within the signed range this is the signed value; outside it the unsigned one.
    if (v > 0xFFFFFFFFull) return -1;
    return (int32_t)(negative ? 0u - (uint32_t)v : (uint32_t)v);
}

int32_t* TBLparseLines(const char* text, uint32_t* rows) {
    RowBuffer b;
    uint32_t r = 0;  // the current row
    int32_t col = 0;  // values already in it
    // The first row has nothing above it, so there "*" and the filling of a short row give 0.
    auto above = [&](int32_t c) { return r ? b.words[(size_t)(r - 1) * kColumns + c] : 0; };
    // Called with col above 0, so row r already has its memory. Under a row 1 2 3 4 5 6 7 8, the
    // line "9,9" becomes 9 9 3 4 5 6 7 8.
    auto complete = [&] {
        for (; col < kColumns; col++) b.words[(size_t)r * kColumns + col] = above(col);
        r++;
        col = 0;
    };
    const char* p = text;
    while (*p) {
        const char c = *p;
        if (c == ' ' || c == '\t') {
            p++;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // With col at 0 no row is open, so blank lines, the second half of CR LF and the line
            // end after a full row add nothing.
            if (col) complete();
            p++;
            continue;
        }
        if (c == '/' && p[1] == '/') {
            for (p += 2; *p && *p != '\r' && *p != '\n';) p += CMPcharLen(p);
            continue;
        }
        int32_t v;
        const char* e;
        if (c == '*') {
            v = above(col);
            e = p + 1;
        } else if (c == ',') {
            // The comma is left for the common step below, so "1,,2" gives 1, 0, 2.
            v = 0;  // an empty field
            e = p;
        } else {
            v = TBLreadNumber(p, &e);
            if (e == p) {
                // Mended: a character that starts no number is passed over (the original
                // stood on it for ever).
                p += CMPcharLen(p);
                continue;
            }
        }
        // Growth can fail only at the start of a row, where col is 0, so the completion after the
        // loop does not write past the buffer.
        if (!b.ensure(r)) break;
        b.words[(size_t)r * kColumns + col] = v;
        if (++col == kColumns) {
            r++;
            col = 0;
        }
        for (p = e; *p == ' ' || *p == '\t';) p++;
        if (*p == ',') p++;
    }
    if (col) complete();
    *rows = r;
    return b.words;
}

int32_t* TBLallocLines(int32_t slot, int32_t rows) {
    return reinterpret_cast<int32_t*>(TBLalloc(slot, int64_t{kRowBytes} * rows));
}

int32_t* TBLloadLines(int32_t slot, const char* name, int32_t* rows) {
    if (rows) *rows = 0;
    if (!TBLslot(slot)) return nullptr;
    uint8_t* text = TBLloadResource(name, "Dat", nullptr, true);
    if (!text) {
        DBGprint("LTbl Load Error:[%s] not found, empty or unreadable\n", name ? name : "");
        return nullptr;
    }
    uint32_t n = 0;
    int32_t* words = TBLparseLines(reinterpret_cast<const char*>(text), &n);
    FILEfree(text);
    int32_t* table = TBLallocLines(slot, (int32_t)n);
    if (!table && n) DBGprint("LTbl Load Error:[%s] more rows than a table can hold\n", name);
    // With no rows, words may be null, so the copy is skipped.
    if (table && n) std::memcpy(table, words, (size_t)n * kRowBytes);
    std::free(words);
    if (table && rows) *rows = (int32_t)n;
    return table;
}

void LTblAlloc(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), rows = VMargIntOr(t);
    TBLallocLines(slot, rows);
}

void LTblLoad(VmToken* t) {
    TBLloadCommand(t, [](int32_t slot, const char* name, int32_t* count) { TBLloadLines(slot, name, count); });
}

void LTblSet(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), row = VMargIntOr(t, -1), var = VMargIntOr(t, -1);
    uint8_t* p = TBLat(slot, int64_t{kRowBytes} * row, kRowBytes);
    if (!p) return;
    // The row's eight values come from eight consecutive script variables starting at var.
    for (int32_t c = 0; c < kColumns; c++) WRu32(p + 4 * c, (uint32_t)VARget(WRAPadd(var, c)));
}

void LTblSet2(VmToken* t) {
    const int32_t slot = VMargIntOr(t, -1), first = VMargIntOr(t, -1), count = VMargIntOr(t),
                  column = VMargIntOr(t, -1), value = VMargIntOr(t);
    if (column < 0 || column >= kColumns) return;
    // The sum is taken in 64 bits, then both ends are clipped to the table: first = -2 with count
    // = 5 writes rows 0 to 2.
    const int64_t from = std::max<int64_t>(first, 0), to = std::min<int64_t>((int64_t)first + count, TBLcount(slot, kRowBytes));
    for (int64_t r = from; r < to; r++) WRu32(TBLat(slot, r * kRowBytes + 4 * column, 4), (uint32_t)value);
}
