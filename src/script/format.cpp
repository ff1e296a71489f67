/*
 * Formats text into a fixed buffer without calling printf. FMTformat copies the leading plain
 * text, then for each '%' parses the field, lets convert fetch an argument through the FmtArgs
 * getters and write it padded, and adds the plain text that follows only if that worked. Output
 * passes through putBytes, which sets Out.full at the first piece that does not fit, and the
 * writing loops stop on that flag. FMTtokens runs the same walk over an array of script tokens.
 */
#include "script/format.h"
#include "base/work.h"
#include "platform/text.h"
#include "script/vmstack.h"

#include <cstring>

namespace {
constexpr int32_t kFieldMax = 1024;  // widths and precisions beyond the output are cut

struct Out {
    char* buf;
    size_t cap;
    size_t len;
    bool full;
};

void putBytes(Out& o, const char* s, size_t n) {
    if (o.full) return;
    // One byte is kept for the terminator: a cap of 8 holds 7 bytes. cap must be at least 1 or the
    // subtraction wraps, which FMTformat ensures.
    if (o.len + n > o.cap - 1) {
        o.full = true;  // the output stays a prefix of whole characters
        return;
    }
    std::memcpy(o.buf + o.len, s, n);
    o.len += n;
}
void putText(Out& o, const char* s, size_t n) {
    for (size_t i = 0; i < n && !o.full;) {
        // A lead byte and its trail byte go out as one piece, so both fit or neither does. A lead
        // byte with nothing after it goes alone.
        size_t step = (SJISisLead((uint8_t)s[i]) && i + 1 < n && s[i + 1]) ? 2 : 1;
        putBytes(o, s + i, step);
        i += step;
    }
}
void putRepeat(Out& o, char c, int32_t n) {
    for (int32_t i = 0; i < n && !o.full; i++) putBytes(o, &c, 1);
}

struct Field {
    bool left = false, alt = false, zero = false;
    // -1 means no precision was given.
    int32_t width = 0, precision = -1;
    char conv = 0;
};

int32_t readNumber(const char*& p) {
    int32_t n = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits past the limit are consumed but not added, so n cannot overflow: 99999 stops
        // growing at 9999 and returns 1024.
        if (n < kFieldMax) n = n * 10 + (*p - '0');
        p++;
    }
    return n > kFieldMax ? kFieldMax : n;
}

// '%' [-] [#] [0] [width] [.precision] conversion; p stands after the '%'.
Field readField(const char*& p) {
    Field s;
    // Each flag is accepted once and in this order. In "%0-5d" the '-' after the 0 is taken as the
    // conversion, which convert rejects.
    if (*p == '-') s.left = true, p++;
    if (*p == '#') s.alt = true, p++;
    if (*p == '0') s.zero = true, p++;
    if (*p >= '1' && *p <= '9') s.width = readNumber(p);
    if (p[0] == '.' && p[1] >= '1' && p[1] <= '9') {
        p++;
        s.precision = readNumber(p);
    }
    // At the end of the format p stays on the terminator and conv stays 0, which convert rejects
    // too.
    if (*p) s.conv = *p++;
    return s;
}

// The digits of v in radix 10 or 16, most significant first; returns their count.
int32_t digits(char* out, uint32_t v, uint32_t radix, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[16];
    int32_t n = 0;
    // Runs at least once, so 0 gives "0". A 32-bit value needs at most 10 digits, which tmp holds.
    do {
        tmp[n++] = set[v % radix];
        v /= radix;
    } while (v);
    for (int32_t i = 0; i < n; i++) out[i] = tmp[n - 1 - i];
    return n;
}

// The order puts a sign or "0x" after padding spaces but before padding zeros: -42 with "%05d"
// gives "-0042", with "%5d" two spaces and "-42". A '-' flag overrides '0'.
void putField(Out& o, const Field& s, const char* prefix, const char* body, size_t bodyLen, int32_t zeros) {
    int32_t plen = (int32_t)std::strlen(prefix);
    int32_t total = plen + zeros + (int32_t)bodyLen;
    int32_t pad = s.width > total ? s.width - total : 0;
    bool zeroPad = s.zero && !s.left;
    if (!s.left && !zeroPad) putRepeat(o, ' ', pad);
    putBytes(o, prefix, (size_t)plen);
    if (zeroPad) putRepeat(o, '0', pad);
    putRepeat(o, '0', zeros);
    putText(o, body, bodyLen);
    if (s.left) putRepeat(o, ' ', pad);
}

// One conversion; false when its argument is of the wrong kind or the conversion unknown.
bool convert(Out& o, const Field& s, const FmtArgs& a) {
    char num[40];
    switch (s.conv) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': {
            int32_t v = 0;
            if (!a.nextInt || !a.nextInt(a.context, &v)) return false;
            if (s.conv == 'c') {
                char c = (char)v;
                Field plain = s;
                plain.precision = -1;
                // A zero character has an empty body, since it would end the text early; "%3c"
                // then gives three spaces.
                putField(o, plain, "", &c, c ? 1 : 0, 0);
                return true;
            }
            const char* prefix = "";
            uint32_t mag = (uint32_t)v;
            uint32_t radix = (s.conv == 'x' || s.conv == 'X') ? 16 : 10;
            if ((s.conv == 'd' || s.conv == 'i') && v < 0) {
                prefix = "-";
                // Negated as unsigned, so INT_MIN gives 2147483648 without signed overflow.
                mag = 0u - (uint32_t)v;
            }
            if (radix == 16 && s.alt && v != 0) prefix = s.conv == 'x' ? "0x" : "0X";
            int32_t n = digits(num, mag, radix, s.conv == 'X');
            // Precision is a minimum digit count: "%.5d" of 42 adds three zeros.
            int32_t zeros = s.precision > n ? s.precision - n : 0;
            Field f = s;
            // With a precision the width is filled with spaces: "%08.3d" of 5 gives five spaces
            // and "005".
            if (s.precision >= 0) f.zero = false;
            putField(o, f, prefix, num, (size_t)n, zeros);
            return true;
        }
        case 's': {
            char text[1024];
            text[0] = 0;
            if (!a.nextText || !a.nextText(a.context, text, sizeof text)) return false;
            size_t n = std::strlen(text);
            if (s.precision >= 0 && (size_t)s.precision < n) {
                // Cut to the precision by whole characters.
                size_t keep = 0;
                for (const char* p = text; *p;) {
                    const char* q = SJISnext(p);
                    // Precision counts bytes, so 3 on a text of two-byte characters keeps one
                    // character, 2 bytes.
                    if ((size_t)(q - text) > (size_t)s.precision) break;
                    keep = (size_t)(q - text);
                    p = q;
                }
                n = keep;
            }
            putField(o, s, "", text, n, 0);
            return true;
        }
        default:
            // No getter has been called here, so the argument remains for the next conversion.
            return false;
    }
}

// Plain text from p up to the next '%' that is not "%%"; "%%" stands for '%'.
const char* plainEnd(const char* p) {
    while (*p) {
        if (*p == '%') {
            if (p[1] != '%') break;
            p += 2;
            continue;
        }
        p = SJISnext(p);
    }
    return p;
}
// end must come from plainEnd: each '%' before it then starts a pair, and the step of 2 cannot
// pass end.
void putPlain(Out& o, const char* p, const char* end) {
    while (p < end) {
        if (*p == '%') {  // "%%"
            putBytes(o, "%", 1);
            p += 2;
            continue;
        }
        const char* q = SJISnext(p);
        putText(o, p, (size_t)(q - p));
        p = q;
    }
}

struct TokenSource {
    const VmToken* args;
    // Both getters advance the same index, so integers and texts are taken in argument order.
    int32_t count, next;
};
bool tokenInt(void* c, int32_t* out) {
    TokenSource* s = (TokenSource*)c;
    if (s->next >= s->count) return false;
    // The index moves on even if the token is of the wrong kind, which keeps later conversions
    // matched to their own arguments.
    return VMtokenInt(s->args[s->next++], out);
}
bool tokenText(void* c, char* out, size_t cap) {
    TokenSource* s = (TokenSource*)c;
    if (s->next >= s->count) return false;
    return VMtokenText(s->args[s->next++], out, cap);
}
}  // namespace

size_t FMTformat(char* out, size_t cap, const char* format, const FmtArgs& args) {
    if (!out || !cap) return 0;
    // Charged before formatting and by buffer size, not by the length produced.
    WORKcharge(kWorkPerFormat + cap);
    Out o{out, cap, 0, false};
    const char* p = format ? format : "";
    const char* end = plainEnd(p);
    putPlain(o, p, end);
    p = end;
    while (*p && !o.full) {
        p++;  // the '%'
        Field s = readField(p);
        // The conversion is made into the output; a failed segment is taken back.
        size_t mark = o.len;
        bool ok = convert(o, s, args);
        // Found even after a failure, so the text behind a rejected conversion is skipped with it:
        // "a%qb%dc" with 5 gives "a5c".
        end = plainEnd(p);
        if (ok) {
            putPlain(o, p, end);
        } else {
            o.len = mark;
            o.full = false;
        }
        p = end;
    }
    out[o.len] = 0;
    return o.len;
}

size_t FMTtokens(char* out, size_t cap, const char* format, const VmToken* args, int32_t count) {
    // A negative count acts as no arguments, so conversions give no output.
    TokenSource src{args, count < 0 ? 0 : count, 0};
    return FMTformat(out, cap, format, FmtArgs{&src, tokenInt, tokenText});
}
