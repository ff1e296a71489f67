/*
 * Converts text between code page 932 and UTF-8 with iconv. Both directions run through one loop,
 * convert, which opens a converter for each call, gathers the output in chunks and puts a
 * replacement where the input does not convert. The public functions choose the direction and the
 * replacement; the fixed-buffer variant then cuts the finished string to size.
 */
#include "platform/text.h"
#include <iconv.h>
#include <cerrno>
#include <cstring>

namespace {

// "CP932" rather than "SHIFT_JIS": the latter maps 0x5C and 0x7E to the yen sign and
// overline and lacks the NEC and IBM extension rows that Windows text uses.
std::string convert(const char* from, const char* to, const char* src, size_t len, const char* replacement,
                    bool* clean = nullptr) {
    if (clean) *clean = true;
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
        out.assign(src, len);
        return out;
    }
    out.reserve(len * 3 / 2 + 4);
    char buf[256];
    char* in = const_cast<char*>(src);
    size_t inLeft = len;
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        // iconv moves in and inLeft past what it has converted even when it then stops with an
        // error, so buf is appended before the error is looked at, and a full buffer (E2BIG) just
        // goes round again.
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, (size_t)(o - buf));
        if (r == (size_t)-1) {
            if (errno == E2BIG) continue;
            if (clean) *clean = false;
            // EILSEQ or EINVAL: skip one unconvertible character and mark it.
            size_t skip = 1;
            if (std::strcmp(from, "CP932") == 0 && inLeft >= 2 && SJISisLead((uint8_t)in[0])) skip = 2;
            else if (std::strcmp(from, "UTF-8") == 0) {
                uint8_t c = (uint8_t)in[0];
                // The lead byte gives the expected length, but the skip ends at the first byte
                // that is no continuation: E3 81 41 skips two bytes and keeps the 41 as 'A'.
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > inLeft) skip = inLeft;
                for (size_t i = 1; i < skip; i++)
                    if (((uint8_t)in[i] & 0xC0) != 0x80) { skip = i; break; }
            }
            in += skip;
            inLeft -= skip;
            out += replacement;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string SJIStoUtf8(const char* sjis, size_t len) { return convert("CP932", "UTF-8", sjis, len, "\xEF\xBF\xBD"); }
std::string SJIStoUtf8(const char* sjis) { return SJIStoUtf8(sjis, std::strlen(sjis)); }
bool SJIStoUtf8Exact(const char* sjis, size_t len, std::string* out) {
    bool clean;
    *out = convert("CP932", "UTF-8", sjis, len, "\xEF\xBF\xBD", &clean);
    return clean;
}
std::string SJISfromUtf8(const char* utf8) { return convert("UTF-8", "CP932", utf8, std::strlen(utf8), "?"); }

size_t SJISfromUtf8(const char* utf8, char* out, size_t cap) {
    if (cap == 0) return 0;
    std::string s = SJISfromUtf8(utf8);
    size_t n = 0;
    while (n < s.size()) {
        // With cap 4 and two double-byte characters, n reaches 2 and the next step would pass the
        // 3 usable bytes, so 2 is returned.
        size_t step = (SJISisLead((uint8_t)s[n]) && n + 1 < s.size()) ? 2 : 1;
        if (n + step > cap - 1) break;
        n += step;
    }
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return n;
}
