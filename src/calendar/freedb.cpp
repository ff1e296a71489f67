#include "calendar/freedb.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include "base/checked.h"
#include "effects/efftable.h"
#include "effects/linetable.h"
#include "files/fileapi.h"
#include "graphics/cell.h"
#include "script/debug.h"
#include "script/lexer.h"
#include "script/vars.h"
#include "script/vmstack.h"

namespace {
// Element counts stay below 2^31, so that the product is a script value and every
// element number and offset fits 64-bit arithmetic.
constexpr uint64_t kProductCap = uint64_t{1} << 31;
constexpr int64_t kHeaderBytes = 4 * kFdbHeaderWords;

// The product of the sizes, kProductCap when it reaches it; false for a negative size.
bool sizeProduct(const int32_t* dims, int64_t count, uint64_t* product) {
    uint64_t p = 1;
    for (int64_t i = 0; i < count; i++) {
        if (dims[i] < 0) return false;
        p = std::min(p * (uint64_t)dims[i], kProductCap);
    }
    *product = p;
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// The white space that strtol and strtod skip in the C locale, line ends included.
bool isSpace(char c) { return isBlank(c) || isLineEnd(c) || c == '\v' || c == '\f'; }

// Numbers in the files are written with a decimal point whatever the host's locale.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c;
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Passes over a text field's value: a quoted text to its closing quote (a backslash
// escapes the byte after it) or the line end, a bare text to the next comma or line end.
const char* skipText(const char* p) {
    if (*p == '"') {
        for (p++; *p && *p != '"' && !isLineEnd(*p);) p += (*p == '\\' && p[1]) ? 2 : CMPcharLen(p);
        return *p == '"' ? p + 1 : p;
    }
    while (*p && *p != ',' && !isLineEnd(*p)) p += CMPcharLen(p);
    return p;
}

// The records being read, grown by kFdbGrowRecords zero-filled records at a time and
// never beyond what the largest table can hold.
struct RecordBuffer {
    int32_t* words = nullptr;
    uint32_t capacity = 0;
    uint32_t recordWords;
    uint32_t limit;

    explicit RecordBuffer(uint32_t w) : recordWords(w), limit((uint32_t)(kEffectTableMaxBytes / (4u * w))) {}
    int32_t* at(uint32_t r) const { return words + (size_t)r * recordWords; }
    bool hold(uint32_t r) {
        if (r < capacity) return true;
        if (capacity >= limit) return false;
        const uint32_t grown = std::min(capacity + kFdbGrowRecords, limit);
        void* p = std::realloc(words, (size_t)grown * recordWords * 4);
        if (!p) return false;
        words = static_cast<int32_t*>(p);
        std::memset(at(capacity), 0, (size_t)(grown - capacity) * recordWords * 4);
        capacity = grown;
        return true;
    }
};

// A table block of count elements of elemBytes each, its header and sizes written (the
// elements zero-filled); null above the table cap or without memory.
uint8_t* newTable(int32_t id, int32_t type, uint64_t elemBytes, int32_t dimCount, const int32_t* dims,
                  uint64_t count) {
    if (count >= kProductCap || elemBytes > kEffectTableMaxBytes) return nullptr;
    const uint64_t bytes = (uint64_t)kHeaderBytes + 4u * (uint64_t)dimCount + elemBytes * count;
    if (bytes > kEffectTableMaxBytes) return nullptr;
    uint8_t* b = TBLalloc(id, (int64_t)bytes);
    if (!b) return nullptr;
    WRu32(b, (uint32_t)type);
    WRu32(b + 4, (uint32_t)elemBytes);
    WRu32(b + 8, (uint32_t)dimCount);
    std::memcpy(b + kHeaderBytes, dims, 4 * (size_t)dimCount);
    return b;
}

int32_t readElementWords(VmToken* t, int32_t id, bool toVars) {
    const int32_t var0 = VMargIntOr(t), word0 = VMargIntOr(t), count = VMargIntOr(t);
    FdbView v;
    if (!FDBview(id, &v)) return 0;
    int32_t indices[kFdbMaxDims] = {};
    for (uint32_t k = 0; k < v.dimCount; k++) indices[k] = VMargIntOr(t);
    uint8_t* e = FDBelement(id, indices, (int32_t)v.dimCount);
    if (!e) return 0;
    const int64_t words = v.elemSize / 4;
    int32_t copied = 0;
    // The k with a negative variable or word are passed over; the copy then stops at the
    // first variable or word beyond its end, so at most 5000 steps are taken.
    for (int64_t k = std::max<int64_t>({0, -(int64_t)var0, -(int64_t)word0}); k < count; k++) {
        const int64_t var = var0 + k, w = word0 + k;
        if (var >= kGlobalVarCount || w >= words) break;
        if (toVars) GlobalVars[var] = RDi32(e + 4 * w);
        else WRu32(e + 4 * w, (uint32_t)GlobalVars[var]);
        copied++;
    }
    return copied;
}
}  // namespace

bool FDBview(int32_t id, FdbView* view) {
    const EffectTableSlot* s = TBLslot(id);
    if (!s || !s->data || s->size < kHeaderBytes) return false;
    uint8_t* b = s->data;
    const int32_t elemSize = RDi32(b + 4), dimCount = RDi32(b + 8);
    if (elemSize < 0 || dimCount < 0 || dimCount > kFdbMaxDims || (int64_t)dimCount > (s->size - kHeaderBytes) / 4)
        return false;
    int32_t dims[kFdbMaxDims];
    std::memcpy(dims, b + kHeaderBytes, 4 * (size_t)dimCount);
    uint64_t product;
    if (!sizeProduct(dims, dimCount, &product) || product >= kProductCap) return false;
    const uint64_t header = (uint64_t)kHeaderBytes + 4u * (uint64_t)dimCount, area = s->size - header;
    if ((uint64_t)elemSize * product > area) return false;
    *view = FdbView{b, (uint32_t)elemSize, (uint32_t)dimCount, b + kHeaderBytes, b + header, product, area};
    return true;
}

void FDBparseFormat(const char* format, FdbFormat* out) {
    out->count = 0;
    out->words = 0;
    auto add = [out](FdbFieldKind kind, uint32_t words) {
        out->fields[out->count++] = FdbField{kind, words};
        out->words += words;
    };
    for (const char* p = format; *p && out->count < kFdbMaxFields;) {
        if (*p != '%') {
            p = SJISnext(p);
            continue;
        }
        const char c = *++p;
        if (c == 'd' || c == 'D') {
            add(FDB_INT, 1);
            p++;
        } else if (c == 'f' || c == 'F') {
            add(FDB_FLOAT, 1);
            p++;
        } else {
            const char* s = p;
            while (isSpace(*s)) s++;
            const char* e;
            const int32_t n = TBLreadNumber(s, &e);
            if (e != s && (*e == 's' || *e == 'S')) {
                // Mended: a negative size takes no word (the original's layout went backwards).
                add(FDB_TEXT, n > 0 ? ((uint32_t)n + 3) / 4 : 0);
                p = e + 1;
            }
            // Anything else makes no field; the scan goes on from the character after "%".
        }
    }
}

int32_t* FDBparseRecords(const char* text, const FdbFormat& fmt, uint32_t* records, bool* failed) {
    *records = 0;
    *failed = false;
    // Mended: a format of no words reads no records (the original counted records of
    // nothing without end).
    if (fmt.words == 0) return nullptr;
    if (fmt.words > kEffectTableMaxBytes / 4) {
        *failed = true;
        return nullptr;
    }
    RecordBuffer b((uint32_t)fmt.words);
    uint32_t r = 0;    // the record being read
    int32_t f = 0;     // its next field
    uint32_t off = 0;  // that field's first word
    // The fields not given in record r, from the record before; r is then complete.
    auto completeFromAbove = [&] {
        std::memcpy(b.at(r) + off, b.at(r - 1) + off, (size_t)(b.recordWords - off) * 4);
        r++;
        f = 0;
        off = 0;
    };
    const char* p = text;
    for (;;) {
        while (isBlank(*p)) p++;
        if (p[0] == '/' && p[1] == '/')
            while (*p && !isLineEnd(*p)) p += CMPcharLen(p);
        if (!*p) break;
        // Line ends between records are skipped and end a record after the first one;
        // inside the first record they are white space for the fields that follow.
        if (isLineEnd(*p) && (f == 0 || r > 0)) {
            if (f > 0) completeFromAbove();
            p++;
            continue;
        }
        if (f == 0 && !b.hold(r)) {
            std::free(b.words);
            *failed = true;
            return nullptr;
        }
        const FdbField& field = fmt.fields[f];
        int32_t* dst = b.at(r) + off;
        if (*p == '*') {
            if (r > 0) std::memcpy(dst, b.at(r - 1) + off, (size_t)field.words * 4);
            p++;
        } else if (field.kind == FDB_TEXT) {
            p = skipText(p);
        } else {
            const char* s = p;
            while (isSpace(*s)) s++;
            if (!*s) {  // the text ends inside this record
                p = s;
                break;
            }
            const char* e;
            if (field.kind == FDB_INT) {
                *dst = TBLreadNumber(s, &e);
            } else {
                char* end;
                *dst = (int32_t)floatBits((float)strtod_l(s, &end, cLocale()));
                e = end;
            }
            if (e == s) {
                // Mended: text that holds no number is passed over up to the next comma or
                // line end (the original stood on it for ever); the field stays 0.
                *dst = 0;
                while (*e && *e != ',' && !isLineEnd(*e)) e += CMPcharLen(e);
            }
            p = e;
        }
        while (isBlank(*p)) p++;
        if (*p == ',') p++;
        off += field.words;
        if (++f == fmt.count) {
            r++;
            f = 0;
            off = 0;
        }
    }
    if (f > 0 && r > 0) completeFromAbove();  // a first record never completed is dropped
    *records = r;
    if (!r) {
        std::free(b.words);
        return nullptr;
    }
    return b.words;
}

uint8_t* FDBallocTable(int32_t id, int32_t type, int32_t elemSize, int32_t dimCount, const int32_t* dims) {
    TBLfree(id);
    uint64_t product;
    // Mended: negative sizes are refused and the block size is worked out in 64 bits
    // under the table cap (the original's 32-bit product wrapped).
    if (elemSize < 0 || dimCount < 0 || dimCount > kFdbMaxDims || !sizeProduct(dims, dimCount, &product))
        return nullptr;
    const uint64_t elem = ((uint64_t)elemSize + 3) & ~uint64_t{3};
    return newTable(id, type, elem, dimCount, dims, product);
}

uint8_t* FDBloadText(int32_t id, const char* name, int32_t type, const char* format, int32_t dimCount,
                     int32_t* dims) {
    if (!TBLslot(id) || dimCount < 0 || dimCount > kFdbMaxDims) return nullptr;
    uint64_t rowSize;
    // Mended: a negative size or a row of no elements is refused before anything is read
    // (the original divided by the row size and padded towards a multiple of 0 for ever).
    if (!sizeProduct(dims, std::max(dimCount - 1, 0), &rowSize) || rowSize == 0 || rowSize >= kProductCap)
        return nullptr;

    char path[260];
    uint32_t flags = 0, size = 0;
    uint8_t* file = nullptr;
    if (!FILEresolve(path, sizeof path, &flags, name, "Dat", 0x1010100) ||
        (file = FILEload(path, &size, 0, 0)) == nullptr) {
        DBGprint("GLine Load Error:[%s]\n", name);
        return nullptr;
    }
    // Loaded but not made into a table: named with the reason, once.
    auto refused = [&](const char* why) {
        DBGprint("GLine Load Error:[%s] %s\n", name, why);
        return nullptr;
    };
    if (size == UINT32_MAX) {
        FILEfree(file);
        return refused("larger than a table can be");
    }
    // A NUL after the bytes, so that the text always ends; an empty file is an empty text.
    uint8_t* text = static_cast<uint8_t*>(MEMrealloc(nullptr, MEM_ZEROFILL, file, size, size + 1));
    if (!text) {
        FILEfree(file);
        TBLfree(id);
        return refused("no memory for its text");
    }
    FdbFormat fmt;
    FDBparseFormat(format, &fmt);
    uint32_t records = 0;
    bool failed = false;
    int32_t* words = FDBparseRecords(reinterpret_cast<const char*>(text), fmt, &records, &failed);
    FILEfree(text);

    // The last record is repeated until the rows are whole.
    const uint64_t rows = (records + rowSize - 1) / rowSize, total = rows * rowSize;
    const uint64_t recordBytes = 4 * fmt.words;
    if (dimCount > 0 && total < kProductCap) dims[dimCount - 1] = (int32_t)rows;
    uint8_t* b = failed ? nullptr : newTable(id, type, recordBytes, dimCount, dims, total);
    if (!b) {
        std::free(words);
        TBLfree(id);
        return refused("more records than a table can hold");
    }
    uint8_t* elements = b + kHeaderBytes + 4 * (size_t)dimCount;
    if (records) {
        std::memcpy(elements, words, (size_t)(recordBytes * records));
        for (uint64_t r = records; r < total; r++)
            std::memcpy(elements + recordBytes * r, elements + recordBytes * (records - 1), (size_t)recordBytes);
    }
    std::free(words);
    return b;
}

uint8_t* FDBelement(int32_t id, const int32_t* indices, int32_t count) {
    FdbView v;
    if (!FDBview(id, &v) || count != (int32_t)v.dimCount) return nullptr;
    uint64_t number = 0, stride = 1;
    for (uint32_t k = 0; k < v.dimCount; k++) {
        const int32_t d = RDi32(v.dims + 4 * k);
        if (indices[k] < 0 || indices[k] >= d) return nullptr;
        // Every index lies below its size, so the number stays below the product.
        number += (uint64_t)indices[k] * stride;
        stride *= (uint64_t)d;
    }
    return v.elements + number * v.elemSize;
}

void FDBfreeTable(int32_t id) { TBLfree(id); }

void FDBfillPairs(int32_t id, int32_t subOp, int32_t start, int32_t n, int32_t cell, const int32_t* values) {
    const CellRec* c = CELLget(cell);
    FdbView v;
    if (!c || !FDBview(id, &v)) return;
    const int64_t q = n / 4, pairs = (int64_t)(v.areaBytes / 8);
    if (q <= 0) return;
    // The constants as the single-precision values they were.
    const double hundredth = 0.01f, sqrt2 = 1.4142135f, halfPi = (float)(M_PI / 2), quarterPi = (float)(M_PI / 4);
    const double a = values[0] * hundredth, b = values[1] * hundredth;
    const int32_t m = values[1];
    double scale = a;
    if (subOp != 16 && subOp != 32) {
        const int32_t d[4] = {c->originX, c->originY, WRAPsub(c->srcW, c->originX), WRAPsub(c->srcH, c->originY)};
        int32_t dmin = d[0], dmax = d[0];
        for (int32_t x : d) {
            dmin = std::min(dmin, x);
            dmax = std::max(dmax, x);
        }
        if (a * dmax > values[2]) scale = values[2] / (double)dmax;
        else if (a * dmin < values[1]) scale = values[1] / (double)dmin;
    }
    auto value = [&](int64_t j) {
        if (subOp == 16) {
            const double k = 1 / (a + sqrt2);
            if (j < m) return a * (k + (1 - k) * std::sin(j * halfPi / m));
            if (j >= q - m) return a * (k + (1 - k) * std::sin((q - j) * halfPi / m));
            return a;
        }
        if (subOp == 32) {
            const double theta = j * halfPi / q;
            return sqrt2 * (a + 1) * std::cos(theta - quarterPi) * (1 + 0.5 * b * (1 - std::cos(4 * theta))) - 1;
        }
        return scale;
    };
    // Four quarters of q pairs from pair start on; only the pairs inside the area.
    for (int64_t quarter = 0; quarter < 4; quarter++) {
        const int64_t first = (int64_t)start + quarter * q;
        for (int64_t j = std::max<int64_t>(0, -first), end = std::min(q, pairs - first); j < end; j++) {
            uint8_t* pair = v.elements + 8 * (first + j);
            WRu32(pair, floatBits((float)value(j)));
            WRu32(pair + 4, 0);
        }
    }
}

void FreeDBCtrl(VmToken* t) {
    const int32_t resultVar = VMargIntOr(t, -1), id = VMargIntOr(t, -1), op = VMargIntOr(t, -1);
    int32_t result = -1;
    int32_t dims[kFdbMaxDims] = {};
    auto readDims = [&](int32_t dimCount) {
        for (int32_t k = 0; k < std::min(dimCount, kFdbMaxDims); k++) dims[k] = VMargIntOr(t);
    };
    auto product = [&](int32_t dimCount) {
        uint64_t p = 0;
        sizeProduct(dims, dimCount, &p);
        return (int32_t)p;
    };
    switch (op) {
        case 0: {
            const int32_t type = VMargIntOr(t), elemSize = VMargIntOr(t), dimCount = VMargIntOr(t);
            readDims(dimCount);
            result = FDBallocTable(id, type, elemSize, dimCount, dims) ? product(dimCount) : 0;
            break;
        }
        case 1: {
            char name[260] = "";
            char format[8192] = "";
            VMargStr(t, name);
            const int32_t type = VMargIntOr(t);
            VMargStr(t, format);
            const int32_t dimCount = VMargIntOr(t);
            readDims(dimCount);
            result = FDBloadText(id, name, type, format, dimCount, dims) ? product(dimCount) : 0;
            break;
        }
        case 256:
        case 257: result = readElementWords(t, id, op == 256); break;
        case 0x8000: {
            const int32_t subOp = VMargIntOr(t), start = VMargIntOr(t), n = VMargIntOr(t), cell = VMargIntOr(t, -1);
            int32_t values[3] = {};
            for (int32_t& x : values) x = VMargIntOr(t);
            FDBfillPairs(id, subOp, start, n, cell, values);
            break;
        }
        case 0xFFFF: FDBfreeTable(id); break;
        default: break;
    }
    VARset(resultVar, result);
}
