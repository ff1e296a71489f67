#include "savewriter.h"
#include "files/mask.h"
#include "save/registry.h"

#include <cstdio>

#include <algorithm>
#include <cstring>

namespace {
void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
}  // namespace

Bytes SUPglobalSave(const GlobalSaveFields& f) {
    Bytes b(6128, 0);
    for (int i = 0; i < 6; i++) {
        b[2 * i] = (uint8_t)f.stamp[i];
        b[2 * i + 1] = (uint8_t)(f.stamp[i] >> 8);
    }
    std::memcpy(&b[12], f.magic, std::min<size_t>(8, std::strlen(f.magic)));
    uint32_t size = 20;
    if (!f.plainHead) MASKapply(b.data(), &size, 0);
    for (int32_t p : f.readPages) b[28 + p / 8] |= (uint8_t)(1u << (p % 8));
    for (int32_t n : f.flags) b[2528 + n / 8] |= (uint8_t)(1u << (n % 8));
    for (const auto& [n, v] : f.values) putU32(b, 2928 + 4 * (size_t)n, (uint32_t)v);
    for (const auto& [n, e] : f.selections) {
        putU32(b, 4528 + 8 * (size_t)n, e.first);
        putU32(b, 4528 + 8 * (size_t)n + 4, e.second);
    }
    return b;
}

Bytes SUPpageInfo(const std::map<int32_t, PageInfoEntry>& pages) {
    Bytes b(240008, 0);
    putU32(b, 0, 0x12345678);
    for (const auto& [p, e] : pages) {
        putU32(b, 8 + 4 * (size_t)p, e.key);
        putU32(b, 80008 + 4 * (size_t)p, e.offset);
        putU32(b, 160008 + 4 * (size_t)p, e.attributes);
    }
    return b;
}

void SUPregisterFile(int32_t entry, const char* name) {
    ScriptFileEntry& e = ScriptFiles[entry];
    e.key = (uint32_t)entry + 1;
    std::snprintf(e.name, sizeof e.name, "%s", name);
}
