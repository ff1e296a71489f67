#include "calendar/plan.h"
#include "base/checked.h"
#include "calendar/calobj.h"
#include "files/fileapi.h"
#include "files/path.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char CALrootFolder[kCalFolderSize];
char CALdataFolder[kCalFolderSize];

namespace {

inline bool isLead(char c) { return SJISisLead((uint8_t)c); }
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
inline bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The one token scanner behind skipping, measuring and copying, so that a copy can
// never need more than the length measured for it. Stores at most `room` bytes into
// dst (null: none), never splitting a character; returns the end of the token (before
// the separators after it) and the bytes the whole value takes in *need.
const char* scanToken(const char* p, char* dst, size_t room, size_t* need, size_t* stored) {
    size_t total = 0, out = 0;
    bool storing = dst != nullptr;
    auto put = [&](const char* bytes, size_t n) {
        total += n;
        if (!storing) return;
        if (n > room - out) {
            storing = false;  // a character that does not fit ends the copy
            return;
        }
        std::memcpy(dst + out, bytes, n);
        out += n;
    };
    if (*p == '"') {
        const char* q = p + 1;
        while (*q && *q != '"') {
            if (*q == '\\') {
                const char e = q[1];
                if (!e) {
                    q++;
                    break;
                }
                if (isLead(e)) {  // a double-byte character after a backslash stays whole
                    if (!q[2]) {
                        q += 2;
                        break;
                    }
                    put(q + 1, 2);
                    q += 3;
                } else if (e == 'n' || e == 'N') {
                    put("\r\n", 2);
                    q += 2;
                } else if (e == 't' || e == 'T') {
                    put("\t", 1);
                    q += 2;
                } else {
                    put(q + 1, 1);
                    q += 2;
                }
            } else if (isLead(*q)) {
                if (!q[1]) {  // a lead byte at the end of the text is dropped
                    q++;
                    break;
                }
                put(q, 2);
                q += 2;
            } else {
                put(q, 1);
                q++;
            }
        }
        if (*q == '"') q++;
        p = q;
    } else if (*p) {
        const char* q = p;
        if (isLead(*q)) {
            if (q[1]) put(q, 2);
            q += q[1] ? 2 : 1;
        } else {
            put(q, 1);
            q++;
        }
        const char* run = q;
        while (isWordByte(*q)) q++;
        if (storing) {
            const size_t n = std::min((size_t)(q - run), room - out);
            std::memcpy(dst + out, run, n);
            out += n;
        }
        total += (size_t)(q - run);
        p = q;
    }
    *need = total;
    if (stored) *stored = out;
    return p;
}

const char* scanInto(char* dst, size_t size, const char* p) {
    size_t need = 0, stored = 0;
    const char* end = scanToken(p, dst, size > 0 ? size - 1 : 0, &need, &stored);
    if (size > 0) dst[stored] = 0;
    return CALskipSeparators(end);
}

// An integer as strtol with base 0 reads it on a system with 32-bit longs; a value
// that does not fit is read again as strtoul would. False when no digit is read.
bool readInteger(const char* p, int32_t* value, const char** end) {
    while (isSpace(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t base = 10;
    auto digit = [](char c) -> int32_t {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 99;
    };
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t magnitude = 0;
    const char* start = p;
    for (; digit(*p) < (int32_t)base; p++) {
        magnitude = magnitude * base + (uint64_t)digit(*p);
        if (magnitude > 0xFFFFFFFFull) magnitude = 0x100000000ull;  // saturated: out of range
    }
    if (p == start) return false;
    *end = p;
    if (!negative && magnitude <= 0x7FFFFFFF)
        *value = (int32_t)magnitude;
    else if (negative && magnitude <= 0x80000000ull)
        *value = (int32_t)(0u - (uint32_t)magnitude);
    else if (magnitude > 0xFFFFFFFFull)
        *value = -1;  // strtoul's ULONG_MAX
    else
        *value = (int32_t)(negative ? 0u - (uint32_t)magnitude : (uint32_t)magnitude);
    return true;
}

// Stores integer field f (0-11) of the record; false when its value is not accepted.
bool storeField(CALPlan& r, int field, int32_t v) {
    SYSTEMTIME& w = r.when;
    switch (field) {
        case 0: r.kindFlags = (uint32_t)v; return true;
        case 1: w.wYear = (uint16_t)v; return v >= 1 && v <= 9999;
        case 2: w.wMonth = (uint16_t)v; return v >= 1 && v <= 12;
        case 3: w.wDay = (uint16_t)v; return v >= 1 && v <= CALdaysInMonth(&w);
        case 4: w.wDayOfWeek = (uint16_t)v; return v >= 0 && v <= 7;
        case 5: w.wHour = (uint16_t)v; return true;
        case 6: w.wMinute = (uint16_t)v; return true;
        case 7: w.wSecond = (uint16_t)v; return true;
        case 8: w.wMilliseconds = (uint16_t)v; return true;
        case 9: r.field9 = v; return true;
        case 10: r.field10 = v; return true;
        default: r.field11 = v; return true;
    }
}

const char* skipLine(const char* p) {
    while (*p && !isLineEnd(*p)) p = SJISnext(p);
    return p;
}

// folder + "\" + name, or name alone when the folder is empty; false when it does not fit.
bool joinPath(char* out, size_t cap, const char* folder, const char* name) {
    const int n = folder[0] ? std::snprintf(out, cap, "%s\\%s", folder, name) : std::snprintf(out, cap, "%s", name);
    return n >= 0 && (size_t)n < cap;
}

// The three tries at one location: the path as given, then with the extension FBX,
// then CPD (a name without extension gets one). Tests the disk only.
bool findAt(char* out, const char* path) {
    if (!path[0] || std::strlen(path) >= kCalFolderSize) return false;
    std::memcpy(out, path, std::strlen(path) + 1);
    if (FILEexists(out)) return true;
    for (const char* ext : {"FBX", "CPD"}) {
        std::memcpy(out, path, std::strlen(path) + 1);
        char* e = FILEext(out);
        if (!*e) {
            if (e > out && e[-1] == '.') {
                // a trailing dot: the extension goes right after it
            } else {
                if ((size_t)(e - out) + 1 >= kCalFolderSize) return false;
                *e++ = '.';
            }
        }
        if ((size_t)(e - out) + 4 > kCalFolderSize) return false;
        std::memcpy(e, ext, 4);
        if (FILEexists(out)) return true;
    }
    return false;
}

}  // namespace

const char* CALskipSeparators(const char* p) {
    for (;;) {
        while (isSpace(*p)) p++;
        if (p[0] != '/' || p[1] != '/') return p;
        p = skipLine(p + 2);
    }
}

const char* CALskipToken(const char* p) {
    size_t need;
    return CALskipSeparators(scanToken(p, nullptr, 0, &need, nullptr));
}

size_t CALtokenLength(const char* p) {
    size_t need;
    scanToken(p, nullptr, 0, &need, nullptr);
    return need + 1;
}

const char* CALreadTokenN(char* dst, size_t size, const char* p) { return scanInto(dst, size, p); }

const char* CALreadToken(char* dst, const char* p) { return scanInto(dst, CALtokenLength(p), p); }

int32_t CALaddPlan(int32_t* index, CALCalendar* cal, const CALPlan* plan) {
    // Mended: the array grows geometrically; one element per append made loading quadratic.
    if (cal->planCount >= cal->planCapacity) {
        if (cal->planCapacity > (1 << 24)) return 0;
        const int32_t capacity = cal->planCapacity ? cal->planCapacity * 2 : 16;
        CALPlan* grown = (CALPlan*)std::realloc(cal->plans, sizeof(CALPlan) * (size_t)capacity);
        if (!grown) return 0;
        cal->plans = grown;
        cal->planCapacity = capacity;
    }
    CALPlan& p = cal->plans[cal->planCount];
    p = *plan;
    p.title[sizeof p.title - 1] = 0;
    if (!p.text && p.title[0]) {
        const size_t n = std::strlen(p.title) + 1;
        if ((p.text = (char*)std::malloc(n))) std::memcpy(p.text, p.title, n);
    }
    if (index) *index = cal->planCount;
    cal->planCount++;
    return 1;
}

int32_t CALfreePlans(CALCalendar* cal) {
    for (int32_t i = 0; i < cal->planCount; i++) std::free(cal->plans[i].text);
    std::free(cal->plans);
    cal->plans = nullptr;
    cal->planCount = 0;
    cal->planCapacity = 0;
    return 1;
}

int32_t CALclearPlans(CALCalendar* cal) { return CALfreePlans(cal); }

void CALparsePlans(CALCalendar* cal, const char* text, uint32_t sourceBits) {
    sourceBits &= ~CALLOAD_FIRSTONLY;
    CALPlan rec{};
    int field = 0;
    const char* p = CALskipSeparators(text);
    while (*p) {
        const char* start = p;
        bool good = true;
        if (field < 12) {
            int32_t v = 0;
            good = readInteger(p, &v, &p) && storeField(rec, field, v);
        } else if (field == 12) {
            p = CALreadTokenN(rec.title, sizeof rec.title, p);
        } else {
            const size_t length = CALtokenLength(p);
            if (length < 2) {
                p = CALskipToken(p);
            } else if ((rec.text = (char*)std::malloc(length))) {
                p = CALreadTokenN(rec.text, length, p);
            } else {
                good = false;
            }
        }
        if (!good) {
            std::free(rec.text);
            rec = CALPlan{};
            field = 0;
            p = CALskipSeparators(skipLine(start));
            continue;
        }
        p = CALskipSeparators(p);
        if (*p == ',') p = CALskipSeparators(p + 1);
        if (++field == 14) {
            rec.kindFlags |= sourceBits;
            if (!CALaddPlan(nullptr, cal, &rec)) std::free(rec.text);
            rec = CALPlan{};
            field = 0;
        }
    }
    std::free(rec.text);  // a record cut short by the end of the text is dropped
}

int32_t CALloadPlanFile(CALCalendar* cal, const char* name, uint32_t flags) {
    if (!name) return 0;
    char path[kCalFolderSize], found[kCalFolderSize];
    bool ok = false;
    if (CALrootFolder[0]) {
        char data[kCalFolderSize];
        ok = joinPath(data, sizeof data, CALdataFolder, name) && joinPath(path, sizeof path, CALrootFolder, data) &&
             findAt(found, path);
        if (!ok && (flags & CALLOAD_FIRSTONLY)) return 0;
    }
    if (!ok) ok = joinPath(path, sizeof path, CALdataFolder, name) && findAt(found, path);
    if (!ok) return 0;

    uint32_t size = 0;
    uint8_t* block = FILEload(found, &size, 0, 0);
    if (!block) return 0;
    if (size == 0 || block[size - 1] != 0) {
        uint8_t* grown = (uint8_t*)MEMrealloc(nullptr, 0, block, size, size + 1);
        if (!grown) {
            FILEfree(block);
            return 0;
        }
        block = grown;
        block[size] = 0;
    }
    CALparsePlans(cal, (const char*)block, flags);
    FILEfree(block);
    return 1;
}
