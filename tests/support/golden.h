// Golden pictures in tests/golden/: pixels compared exactly (colour bytes only);
// KESTREL_UPDATE_GOLDEN=1 rewrites them.
#pragma once
#include <cstdint>
#include <string>

// "" when the pixels equal the golden picture at path, else what differs.
std::string GOLDENcompareFile(const std::string& path, const uint32_t* px, int w, int h, int pitchPx);
std::string GOLDENcompareSurfaceFile(const std::string& path, int32_t surface);

// By name in tests/golden/ (the test programs know the source folder).
#ifdef KESTREL_SOURCE_DIR
inline std::string GOLDENcompare(const std::string& name, const uint32_t* px, int w, int h, int pitchPx) {
    return GOLDENcompareFile(KESTREL_SOURCE_DIR "/tests/golden/" + name + ".png", px, w, h, pitchPx);
}
inline std::string GOLDENcompareSurface(const std::string& name, int32_t surface) {
    return GOLDENcompareSurfaceFile(KESTREL_SOURCE_DIR "/tests/golden/" + name + ".png", surface);
}
#endif
