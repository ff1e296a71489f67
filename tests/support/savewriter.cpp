/*
 * Builds each save file as a zero-filled buffer of fixed size and sets just the fields a test
 * gives, so whatever is left out reads as zero. Indices go into the offsets unchecked, so callers
 * must keep them within their tables.
 */
#include "savewriter.h"
#include "files/mask.h"
#include "imagewriter.h"
#include "save/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

Bytes SUPglobalSave(const GlobalSaveFields& f) {
    Bytes b(6128, 0);
    for (int i = 0; i < 6; i++) {
        // Low byte first: 2024 is stored as E8 07.
        b[2 * i] = (uint8_t)f.stamp[i];
        b[2 * i + 1] = (uint8_t)(f.stamp[i] >> 8);
    }
    std::memcpy(&b[12], f.magic, std::min<size_t>(8, std::strlen(f.magic)));
    uint32_t size = 20;
    if (!f.plainHead) MASKapply(b.data(), &size, 0);
    // Eight pages share a byte, lowest bit first: page 13 sets bit 5 of byte 29.
    for (int32_t p : f.readPages) b[28 + p / 8] |= (uint8_t)(1u << (p % 8));
    for (int32_t n : f.flags) b[2528 + n / 8] |= (uint8_t)(1u << (n % 8));
    for (const auto& [n, v] : f.values) SUPput32(b, 2928 + 4 * (size_t)n, (uint32_t)v);
    for (const auto& [n, e] : f.selections) {
        // Eight bytes an entry: entry 3 has its page at 4552 and its bits at 4556.
        SUPput32(b, 4528 + 8 * (size_t)n, e.first);
        SUPput32(b, 4528 + 8 * (size_t)n + 4, e.second);
    }
    return b;
}

Bytes SUPpageInfo(const std::map<int32_t, PageInfoEntry>& pages) {
    Bytes b(240008, 0);
    SUPput32(b, 0, 0x12345678);
    for (const auto& [p, e] : pages) {
        SUPput32(b, 8 + 4 * (size_t)p, e.key);
        SUPput32(b, 80008 + 4 * (size_t)p, e.offset);
        SUPput32(b, 160008 + 4 * (size_t)p, e.attributes);
    }
    return b;
}

void SUPregisterFile(int32_t entry, const char* name) {
    ScriptFileEntry& e = ScriptFiles[entry];
    e.key = (uint32_t)entry + 1;
    std::snprintf(e.name, sizeof e.name, "%s", name);
}
