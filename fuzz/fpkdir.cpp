// The archive directory reader: the input is an archive file, mounted, searched and read.
#include "files/fileapi.h"
#include "files/fpk.h"
#include "gamefolder.h"

#include <cstring>
#include <string>

// Writes the input as an archive, mounts it from slot 0 and loads up to eight entries of each slot
// by prefixed name, then unmounts before the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FZputFile("", "fuzz.fpk", data, size);
    const int32_t n = FPKmount("fuzz.fpk", 0);
    for (int32_t s = 0; s < n && s < FPK_SLOTS; s++) {
        const FPKMountSlot& slot = FPKslots[s];
        for (uint32_t i = 0; i < slot.count && i < 8; i++) {
            std::string name = slot.prefix;
            // A 12-byte name may have no terminator, so its length is bounded.
            name.append(slot.entries[i].name, strnlen(slot.entries[i].name, 12));
            uint32_t got = 0;
            if (uint8_t* b = FILEload(name.c_str(), &got, 0, 0)) FILEfree(b);
        }
    }
    FPKunmountAll();
    return 0;
}
