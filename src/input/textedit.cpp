/*
 * Measures, steps over, filters and escapes code page 932 text. Stepping goes through SJISnext,
 * whose zero step at the terminator ends the measuring loops, so the strings must be terminated.
 * EDTcaretPos and EDTposFromCaret pass different stop tests to one shared walk, which keeps their
 * wrapping equal. The copying functions stop before a character that would take the terminator's
 * place. Nothing here keeps state between calls.
 */
#include "input/textedit.h"

#include "platform/text.h"

namespace {
// Bytes that no test claims fall through to 3, so unused ones such as 0x80 have to be taken out
// first.
constexpr uint8_t classOf(int c) {
    if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD) return 0;
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) return 1;
    if (c == '%' || c == '\\') return 2;
    if (c == ' ' || c == '_') return 4;
    if (c >= 0xA1 && c <= 0xDF) return 5;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 6;
    if (c >= '0' && c <= '9') return 7;
    return 3;
}
constexpr auto makeClasses() {
    struct T {
        uint8_t v[256];
    } t{};
    for (int c = 0; c < 256; c++) t.v[c] = classOf(c);
    return t;
}
// Built at compile time, so the exported table below is ready before any dynamic initialiser runs.
constexpr auto kClasses = makeClasses();

// The measure of the character at p; a lead byte before the terminator is one byte.
inline int32_t measure(const char* p, int32_t* width) {
    const int32_t bytes = (int32_t)(SJISnext(p) - p);
    *width = bytes;
    return bytes;
}
}  // namespace

const uint8_t EDTcharClass[256] = {
#define R(i) kClasses.v[i], kClasses.v[i + 1], kClasses.v[i + 2], kClasses.v[i + 3]
#define R16(i) R(i), R(i + 4), R(i + 8), R(i + 12)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
#undef R
};

int32_t EDTcharAt(int32_t* bytes, int32_t* width, const char* text, int32_t pos) {
    int32_t b = 0, w = 0;
    if (text && pos >= 0) b = measure(text + pos, &w);
    if (bytes) *bytes = b;
    if (width) *width = w;
    return pos + b;
}

int32_t EDTcharBefore(int32_t* bytes, int32_t* width, const char* text, int32_t pos) {
    int32_t b = 0;
    if (text && pos >= 1) {
        const char* q = text;
        // A trail byte can look like a lead byte, so stepping backwards would be ambiguous. With a
        // single-byte and then a double-byte character and pos 3, q stops at 1 and b is 2.
        for (;;) {
            const char* n = SJISnext(q);
            if (n == q || n - text >= pos) break;
            q = n;
        }
        b = pos - (int32_t)(q - text);
        if (b > 2) b = 0;  // pos lies past the terminator
    }
    if (bytes) *bytes = b;
    if (width) *width = b;
    return pos - b;
}

// The walk both caret operations share: wraps before a character that would pass the
// line's end; stop(pos, col, row, bytes) ends it before the character at pos.
template <typename Stop>
static int32_t walk(int32_t wrapEnd, int32_t lineWidth, const char* text, int32_t* col, int32_t* row, Stop stop) {
    int32_t pos = 0, c = 0, r = 0;
    for (;;) {
        int32_t w;
        const int32_t b = measure(text + pos, &w);
        // The terminator has width 0, so it does not wrap off an exactly full line; EDTcaretPos
        // handles that case. The 64-bit sum cannot overflow.
        if (pos < wrapEnd && (int64_t)c + w > lineWidth) {
            c = 0;
            r++;
        }
        // Tested after the wrap, so stop sees the row on which the character is drawn.
        if (stop(pos, c, r) || b == 0) break;
        c += w;
        pos += b;
    }
    *col = c;
    *row = r;
    return pos;
}

void EDTcaretPos(int32_t* col, int32_t* row, int32_t* atEnd, int32_t wrapEnd, int32_t lineWidth, const char* text,
                 int32_t stop) {
    int32_t c = 0, r = 0, end = 0;
    if (text) {
        const int32_t pos =
            walk(wrapEnd, lineWidth, text, &c, &r, [stop](int32_t p, int32_t, int32_t) { return p >= stop; });
        // Four single-byte characters in lines of 4 columns end the walk at column 4, row 0; the
        // caret moves to column 0, row 1, where the next character would go.
        if (pos < wrapEnd && c >= lineWidth) {
            c = 0;
            r++;
        }
        end = text[pos] == 0 && pos > 0;
    }
    if (col) *col = c;
    if (row) *row = r;
    if (atEnd) *atEnd = end;
}

void EDTposFromCaret(int32_t* pos, int32_t* atEnd, int32_t wrapEnd, int32_t lineWidth, const char* text, int32_t col,
                     int32_t row) {
    // A column past the end of a short row ends the walk at the first character of the next row.
    int32_t p = 0, c, r;
    if (text)
        p = walk(wrapEnd, lineWidth, text, &c, &r,
                 [col, row](int32_t, int32_t cc, int32_t rr) { return rr > row || (rr == row && cc >= col); });
    if (pos) *pos = p;
    if (atEnd) *atEnd = text && p > 0 && text[p] == 0;
}

int32_t EDTfilterChars(char* dst, size_t cap, const char* src) {
    if (!dst || cap == 0) return 0;
    size_t n = 0;
    for (const char* p = src ? src : ""; *p;) {
        const uint8_t k = EDTcharClass[(uint8_t)*p];
        const char* next = SJISnext(p);
        const size_t len = (size_t)(next - p);
        // A lead byte without its trail byte is no character: dropped like a control.
        const bool keep = k != 0 && !(k == 1 && len < 2);
        if (keep) {
            if (n + len >= cap) break;
            for (size_t i = 0; i < len; i++) dst[n++] = p[i];
        }
        p = next;
    }
    dst[n] = 0;
    return (int32_t)n;
}

// dst can need twice the length of src plus one, so the two must not overlap. With cap 4, a#b is
// cut to a, backslash, #, since b would take the terminator's place.
int32_t EDTescapeTags(char* dst, size_t cap, const char* src) {
    if (!dst || cap == 0) return 0;
    size_t n = 0;
    for (const char* p = src ? src : ""; *p;) {
        const char* next = SJISnext(p);
        const size_t len = (size_t)(next - p);
        const bool escape = len == 1 && (*p == '#' || *p == '\\');
        if (n + len + (escape ? 1 : 0) >= cap) break;
        if (escape) dst[n++] = '\\';
        for (size_t i = 0; i < len; i++) dst[n++] = p[i];
        p = next;
    }
    dst[n] = 0;
    return (int32_t)n;
}

int32_t EDTescapeName(char* dst, size_t cap, const char* src) { return EDTescapeTags(dst, cap, src); }
