// gkxdis: lists a compiled image's header, labels, blocks and tokens.
//   gkxdis IMAGE.GKX
#include "script/cmdtable.h"
#include "script/scrcache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {
// Turns a string pool offset into quoted, printable text. kNone and offsets past the pool give a
// marker instead of a read.
std::string poolText(const std::vector<uint8_t>& img, const ImageHeader& h, uint32_t off) {
    if (off == kNone) return "(none)";
    if (off >= h.poolSize) return "(bad offset)";
    const char* p = reinterpret_cast<const char*>(img.data()) + h.poolOffset + off;
    // The search for the terminator stops at the pool's end: offset 10 in a 16-byte pool scans at
    // most 6 bytes.
    size_t n = strnlen(p, h.poolSize - off);
    std::string s;
    for (size_t i = 0; i < n; i++) {
        // Unsigned, because bytes from 0x80 up could otherwise be negative, pass the test below
        // 0x20 and be printed as control codes. They are copied unchanged, while a tab becomes
        // \x09.
        unsigned char c = (unsigned char)p[i];
        if (c == '\n') s += "\\n";
        else if (c == '"' || c == '\\') s += std::string("\\") + (char)c;
        else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            s += b;
        } else
            s += (char)c;
    }
    return "\"" + s + "\"";
}
}  // namespace

// Loads the image, has it checked, then walks the label, block and code tables in turn, using the
// offsets and sizes in the header. Names and string operands go through poolText.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gkxdis IMAGE.GKX\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gkxdis: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    // This must come before the header is copied: the loops below take its offsets and sizes as
    // they are, with no bounds checks of their own.
    if (!SCRcheckImage(img.data(), img.size(), &reason)) {
        std::fprintf(stderr, "gkxdis: %s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    ImageHeader h;
    // Records are copied out with memcpy here and below, since a byte buffer can't simply be read
    // as a struct at any offset.
    std::memcpy(&h, img.data(), sizeof h);
    // Header sizes are in bytes. A label takes 16, a block or token 8, so a labelSize of 48 means
    // 3 labels.
    std::printf("version 0x%08X  pool %u bytes  %u labels  %u blocks  %u tokens\n", h.version, h.poolSize,
                h.labelSize / 16, h.blockSize / 8, h.codeSize / 8);
    std::printf("labels:\n");
    for (uint32_t i = 0; i < h.labelSize / 16; i++) {
        LabelEntry e;
        std::memcpy(&e, img.data() + h.labelOffset + i * 16, sizeof e);
        std::printf("  %-24s code +%u\n", poolText(img, h, e.name).c_str(), e.code);
    }
    std::printf("blocks:\n");
    auto kindName = [](uint16_t k) {
        switch (k) {
            case BK_IF2: return "If2";
            case BK_ELSE: return "Else";
            case BK_ENDIF: return "EndIf";
            case BK_SWITCH: return "Switch";
            case BK_CASE: return "Case";
            case BK_ENDSWITCH: return "EndSwitch";
            default: return "?";
        }
    };
    for (uint32_t i = 0; i < h.blockSize / 8; i++) {
        BlockEntry e;
        std::memcpy(&e, img.data() + h.blockOffset + i * 8, sizeof e);
        std::printf("  %4u depth %d %-9s code +%u\n", i, e.depth, kindName(e.kind), e.code);
    }
    std::printf("code:\n");
    for (uint32_t i = 0; i < h.codeSize / 8; i++) {
        VmToken t;
        std::memcpy(&t, img.data() + h.codeOffset + i * 8, sizeof t);
        // Tokens are listed by byte offset, not index: token 3 shows as +24.
        std::printf("  +%-6u ", i * 8);
        switch (t.kind) {
            case OK_INT: std::printf("int %d\n", (int32_t)t.value); break;
            // The value field holds the float's raw bits, so they are copied, not converted:
            // 0x3F800000 prints as 1.
            case OK_FLOAT: { float f; std::memcpy(&f, &t.value, 4); std::printf("float %g\n", f); break; }
            case OK_STRING: std::printf("str %s\n", poolText(img, h, t.value).c_str()); break;
            case OK_VAR: std::printf("var @%u\n", t.value); break;
            case OK_VARFLOAT: std::printf("var-float @%u\n", t.value); break;
            case OK_VARTEXT: std::printf("var-text @%u\n", t.value); break;
            case OK_LOCAL: std::printf("local @@%u\n", t.value); break;
            case OK_LOCALFLOAT: std::printf("local-float @@%u\n", t.value); break;
            case OK_LOCALTEXT: std::printf("local-text @@%u\n", t.value); break;
            default:
                // Every kind without a case above is an index into CmdTable. For these, value is
                // shown as a source position, not an operand, and argc is read as signed, so 0xFF
                // prints as -1.
                std::printf("%-12s argc %d  (source +%u)\n", CmdTable[t.kind].name, (int8_t)t.argc, t.value);
                break;
        }
    }
    return 0;
}
