// An FBX encoder for test data and benchmarks: greedy back-references found by hashing,
// literal runs of every length class, optional no-op codes, end-code padding and blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct FbxEncodeOptions {
    uint32_t blockSize = 0;   // a new block after this many output bytes (0: one block)
    uint32_t endPadding = 0;  // padding bytes after each end code (0..63)
    bool noOps = false;       // a code of class 10 before every block's end codes
    bool matches = true;      // false: literals only
};

std::vector<uint8_t> FBXencode(const uint8_t* data, size_t n, const FbxEncodeOptions& options = {},
                               const char* innerType = "BMP");
inline std::vector<uint8_t> FBXencode(const std::vector<uint8_t>& data, const FbxEncodeOptions& options = {}) {
    return FBXencode(data.data(), data.size(), options);
}

// A hand-made stream: header for unpacked bytes, then the given stream bytes.
std::vector<uint8_t> FBXwrap(uint32_t unpacked, const std::vector<uint8_t>& stream);
