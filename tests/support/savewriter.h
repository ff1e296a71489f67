// Save files written field by field from their byte layouts, independently of the
// engine's own records: the global save and the page table "PageInfo".
#pragma once
#include <cstdint>
#include <map>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct GlobalSaveFields {
    uint16_t stamp[6] = {2024, 5, 6, 7, 8, 9};  // year, month, day, hour, minute, second
    const char* magic = "ZAM1G100";
    bool plainHead = false;                       // stamp and magic left unscrambled, no trailer
    std::vector<int32_t> readPages;               // pages whose read flag is set
    std::vector<int32_t> flags;                   // global flags set
    std::map<int32_t, int32_t> values;            // global values
    std::map<int32_t, std::pair<uint32_t, uint32_t>> selections;  // entry -> page, bits
};
// The 6,128-byte file: bytes 0-19 scrambled with the content scrambler (trailer at 20),
// the read flags at 28, the flags at 2,528, the values at 2,928, the choices at 4,528.
Bytes SUPglobalSave(const GlobalSaveFields& f);

struct PageInfoEntry {
    uint32_t key, offset, attributes;
};
// The 240,008-byte page table: a FILETIME, then file keys, code offsets and attributes
// of 20,000 pages each.
Bytes SUPpageInfo(const std::map<int32_t, PageInfoEntry>& pages);

// Registers name in registry entry i with id i (key i + 1), as IFileSet into that
// entry would.
void SUPregisterFile(int32_t entry, const char* name);
