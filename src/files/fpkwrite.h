// Builds FPK archive images, for the archive packer and for test fixtures. An entry whose
// data is itself an archive image (name ending in ".FPK") nests as it stands, since an
// archive's offsets count from its own start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FpkWriteEntry {
    std::string name;           // code page 932, at most 12 bytes
    std::vector<uint8_t> data;  // the content as it is to be read back
    bool scramble = false;      // stored scrambled (flag bit 0) with the current key words
};

// The archive image with the header prefix (for instance "Graph\\"); the directory is
// sorted by prefix + name without regard to case. 0 with a reason when a name is empty or
// longer than 12 bytes, the prefix too long, or the image would pass 4 GiB.
int32_t FPKbuild(const std::string& prefix, const std::vector<FpkWriteEntry>& entries, std::vector<uint8_t>* image,
                 std::string* why);
