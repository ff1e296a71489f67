/*
 * Runs the script commands that treat the global variables both as 32-bit words and as one run of
 * bytes. Each handler reads its operands off the token in order, then writes the variables
 * directly. Text is built in a local buffer first and stored through REGstoreText, with areaBytes
 * cutting the area to the room left. Copies and fills check each index and charge their bytes as
 * work up front. RegCalc resolves two operands to addresses, computes as integers or doubles, and
 * writes back in the first operand's type.
 */
#include "vm/regs.h"
#include "base/checked.h"
#include "base/work.h"
#include "files/fileapi.h"
#include "graphics/cell.h"
#include "script/debug.h"
#include "script/format.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "script/vmstack.h"

#include <algorithm>
#include <cstring>

namespace {
// Does no range check, so a caller first needs a nonzero areaBytes or a VARvalid register.
char* registerBytes(int32_t reg) { return reinterpret_cast<char*>(GlobalVars) + (size_t)reg * 4; }
// Bytes of the area of count registers from reg, cut at the end of the variables.
size_t areaBytes(int32_t reg, int32_t count) {
    if (!VARvalid(reg) || count <= 0) return 0;
    // 64-bit, so a huge count cannot overflow when multiplied. Two registers before the end, a
    // count of 5 gives 8 bytes, not 20.
    int64_t n = (int64_t)count * 4, room = (int64_t)(kGlobalVarCount - reg) * 4;
    return (size_t)(n < room ? n : room);
}
}  // namespace

void REGstoreText(int32_t reg, int32_t count, const char* text) {
    size_t bytes = areaBytes(reg, count);
    if (!bytes) return;
    char* area = registerBytes(reg);
    STRcopy(area, bytes, text);
    area[bytes - 1] = 0;
}

void REGwriteText(int32_t reg, const char* text) {
    // The full variable count always exceeds or equals the room left, so this yields everything
    // from reg to the end.
    size_t bytes = areaBytes(reg, kGlobalVarCount);
    if (bytes) STRcopy(registerBytes(reg), bytes, text);
}

int32_t REGloadFile(void* buffer, int32_t maxBytes, const char* name, int32_t offset) {
    char path[260];
    uint32_t flags = 0, size = 0;
    uint8_t* file = nullptr;
    if (!FILEresolve(path, sizeof path, &flags, name, "Dat", 0x1010100) ||
        (file = FILEload(path, &size, 0, 0)) == nullptr) {
        DBGprint("Data Load Error:[%s]\n", name);
        return 0;
    }
    int64_t from = offset < 0 ? 0 : offset;
    int64_t n = (int64_t)size - from;  // an offset past the end copies nothing
    if (n < 0) n = 0;
    if (maxBytes > 0 && n > maxBytes) n = maxBytes;
    // Mended: "the whole file" had no bound; it stops at the end of the variables (and
    // gives nothing into a buffer elsewhere, whose size is not known).
    const uintptr_t at = (uintptr_t)buffer, begin = (uintptr_t)GlobalVars, end = (uintptr_t)(GlobalVars + kGlobalVarCount);
    if (maxBytes <= 0 && n > 0) n = at >= begin && at < end ? std::min<int64_t>(n, (int64_t)(end - at)) : 0;
    if (n > 0) std::memcpy(buffer, file + from, (size_t)n);
    FILEfree(file);
    return (int32_t)n;
}

// Digits are produced lowest first, then written backwards after the padding. Width 4 with a
// signed decimal -5 gives two spaces and "-5". A negative width pads with zeros and turns the sign
// off, so the same value at width -4 prints as 4294967291.
bool REGformatNumber(char* out, size_t cap, int32_t zenkaku, int32_t width, int32_t radix, int32_t isSigned,
                     int32_t value) {
    if (radix < 2 || radix > 36 || cap < 2) return false;
    char digits[40];
    int32_t n = 0;
    bool negative = width >= 0 && isSigned != 0 && radix == 10 && value < 0;
    // Negating as unsigned keeps the lowest integer defined: its magnitude 2147483648 fits here
    // but not in an int32_t.
    uint32_t v = negative ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % (uint32_t)radix];
        v /= (uint32_t)radix;
    } while (v);
    if (negative) digits[n++] = '-';
    char text[68];  // the number buffer: padding is cut to it
    // The limit is tested before the negation, so the lowest integer is never negated.
    int32_t w = width < 0 ? (width < -66 ? 66 : -width) : (width > 66 ? 66 : width);
    char pad = width < 0 ? '0' : ' ';
    int32_t len = 0;
    for (int32_t i = n; i < w; i++) text[len++] = pad;
    for (int32_t i = n - 1; i >= 0 && len < 67; i--) text[len++] = digits[i];
    text[len] = 0;
    if (zenkaku != 1) {
        STRcopy(out, cap, text);
        return true;
    }
    size_t o = 0;
    // Stops while a whole pair and the NUL still fit, so a character is never split.
    for (int32_t i = 0; i < len && o + 2 < cap; i++) {
        char c = text[i];
        uint8_t hi = 0, lo = 0;
        // Shift-JIS full-width forms: '7' becomes 0x82 0x56, from 0x4F + 7.
        if (c >= '0' && c <= '9') hi = 0x82, lo = (uint8_t)(0x4F + (c - '0'));
        else if (c >= 'A' && c <= 'Z') hi = 0x82, lo = (uint8_t)(0x60 + (c - 'A'));
        else if (c >= 'a' && c <= 'z') hi = 0x82, lo = (uint8_t)(0x81 + (c - 'a'));
        else if (c == '-') hi = 0x81, lo = 0x7C;
        else if (c == ' ') hi = 0x81, lo = 0x40;
        out[o++] = (char)hi;
        out[o++] = (char)lo;
    }
    out[o] = 0;
    return true;
}

void RegSetStr(VmToken* t) {
    int32_t reg = -1, count = 0;
    char text[1024] = "";
    VMargStr(VMargInt(VMargInt(t, &reg), &count), text);
    REGstoreText(reg, count, text);
}

void RegSetNum(VmToken* t) {
    int32_t reg = -1, count = 0, zenkaku = 0, width = 0, radix = 10, isSigned = 0, value = 0;
    VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(VMargInt(t, &reg), &count), &zenkaku), &width), &radix),
                      &isSigned),
             &value);
    // Enough for the longest result: 66 characters of two bytes each and a NUL.
    char text[140];
    if (REGformatNumber(text, sizeof text, zenkaku, width, radix, isSigned, value)) REGstoreText(reg, count, text);
}

void RegLoad(VmToken* t) {
    int32_t reg = -1, count = 0;
    char file[260] = "";
    VMargStr(VMargInt(VMargInt(t, &reg), &count), file);
    size_t bytes = areaBytes(reg, count);
    // The check matters because REGloadFile takes a size of 0 as a request for the whole file. The
    // bytes go in raw, with no NUL added.
    if (bytes) REGloadFile(registerBytes(reg), (int32_t)bytes, file, 0);
}

void RegPrintf(VmToken* t) {
    int32_t reg = -1, count = 0;
    char format[1024] = "";
    VMargStr(VMargInt(VMargInt(t, &reg), &count), format);
    // Arguments are passed on as tokens, not values; after 16 the rest stay unread.
    VmToken args[16];
    int32_t n = 0;
    while (n < 16 && VMargsLeft(t)) VMargToken(t, &args[n++]);
    char text[1024];
    FMTtokens(text, sizeof text, format, args, n);
    REGstoreText(reg, count, text);
}

void RegCopy(VmToken* t) {
    int32_t dst = 0, src = 0, n = 0;
    VMargInt(VMargInt(VMargInt(t, &dst), &src), &n);
    // Clamped first, so a negative count charges nothing and a huge one no more than the whole
    // variable space.
    WORKcharge((uint64_t)std::clamp(n, 0, kGlobalVarCount) * 4);
    // With overlapping ranges the order shows: source 10, destination 11 and n 3 spread variable
    // 10 over 11 to 13.
    for (int32_t i = 0; i < n && i < kGlobalVarCount; i++) {
        int64_t d = (int64_t)dst + i, s = (int64_t)src + i;
        // Skips the element instead of stopping, since a negative start can still reach valid
        // indices: from -2, the third element lands on 0.
        if (d < 0 || s < 0 || d >= kGlobalVarCount || s >= kGlobalVarCount) continue;
        GlobalVars[d] = GlobalVars[s];  // ascending, as the original copied
    }
}

void RegFill(VmToken* t) {
    int32_t reg = 0, n = 0, value = 0;
    VMargInt(VMargInt(VMargInt(t, &reg), &n), &value);
    WORKcharge((uint64_t)std::clamp(n, 0, kGlobalVarCount) * 4);
    for (int32_t i = 0; i < n && i < kGlobalVarCount; i++) {
        int64_t d = (int64_t)reg + i;
        if (d >= 0 && d < kGlobalVarCount) GlobalVars[d] = value;
    }
}

void RegStrLen(VmToken* t) {
    int32_t var = -1, reg = -1;
    VMargInt(VMargInt(t, &var), &reg);
    if (!VARvalid(var) || !VARvalid(reg)) return;
    // Counts bytes, stopping at the end of the variables if no NUL comes first. The length is
    // taken before var is written, so var may lie inside the text.
    GlobalVars[var] = (int32_t)strnlen(registerBytes(reg), areaBytes(reg, kGlobalVarCount));
}

namespace {
// One RegCalc operand: where it lives and how it is viewed.
struct Operand {
    int32_t* at;  // null: an immediate, or an index outside its space
    bool isFloat, immediate;
    // The word as read, a float's bit pattern if isFloat; for an immediate, the operand number
    // itself.
    int32_t raw;
};
Operand operandOf(int32_t n, uint32_t space, bool isFloat) {
    Operand o{nullptr, isFloat, false, n};
    switch (space) {
        case 1:
            if (VmRunningRec && n >= 0 && n < 4) o.at = &VmRunningRec->work[n];
            break;
        case 2: o.at = LOCALptr(VmRunningContext, n); break;
        case 3:
            o.immediate = true;
            o.isFloat = false;  // an immediate is always an integer
            break;
        default: o.at = VARptr(n); break;
    }
    if (o.at) o.raw = *o.at;
    return o;
}
double asDouble(const Operand& o) {
    if (!o.isFloat) return (double)o.raw;
    float f;
    std::memcpy(&f, &o.raw, 4);
    return (double)f;
}
}  // namespace

// The third operand packs the operation in its low byte, b's space in bits 16-19 and float flag in
// bit 20, a's space in bits 24-27 and float flag in bit 28. For example, 0x10030010 adds (code 16)
// an immediate b to global variable a, viewed as a float.
void RegCalc(VmToken* t) {
    int32_t a = 0, b = 0, op = 0;
    VMargInt(VMargInt(VMargInt(t, &a), &b), &op);
    const uint32_t word = (uint32_t)op, code = word & 0xFF;
    Operand x = operandOf(a, (word >> 24) & 0xF, (word & 0x10000000u) != 0);
    Operand y = operandOf(b, (word >> 16) & 0xF, (word & 0x100000u) != 0);
    if (!x.at && !x.immediate) return;  // a variable outside its space
    if (!y.at && !y.immediate) return;
    if (!x.isFloat && !y.isFloat) {
        int32_t r;
        if (code == 128) {
            r = y.raw > 0 ? 1 : y.raw < 0 ? -1 : 0;
        } else {
            bool known = false;
            r = REGapplyOp(code, x.raw, y.raw, &known);
            // An unknown code leaves the destination untouched.
            if (!known) return;
        }
        if (x.at) *x.at = r;
        return;
    }
    // One float operand is enough to come here; a double holds each int32_t exactly, so the
    // integer side loses nothing.
    const double xa = asDouble(x), yb = asDouble(y);
    double r;
    switch (code) {
        case 0: r = yb; break;
        case 16: r = xa + yb; break;
        case 17: r = xa - yb; break;
        case 18: r = xa * yb; break;
        case 19: r = xa / yb; break;  // by zero: an infinity or NaN, never a trap
        case 128: r = yb > 0.0 ? 1.0 : yb < 0.0 ? -1.0 : 0.0; break;
        case 1: case 2: case 3: case 4: case 20: case 34: case 35: {
            int32_t i = REGapplyOp(code, F2Itrunc(xa), F2Itrunc(yb), nullptr);
            // For a float destination these two codes' results are read as unsigned: all bits set
            // gives 4294967295, not -1.
            r = (x.isFloat && (code == 34 || code == 35)) ? (double)(uint32_t)i : (double)i;
            break;
        }
        default: return;
    }
    // An immediate first operand has nowhere to store the result.
    if (!x.at) return;
    if (x.isFloat) {
        float f = (float)r;
        // The variable keeps the float's bits in its integer slot, the form asDouble reads back.
        std::memcpy(x.at, &f, 4);
    } else {
        *x.at = F2Itrunc(r);
    }
}
