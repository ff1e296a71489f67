// The --input file parser over arbitrary bytes: every parse ends, a failure names a line
// inside the file, and every event it accepts holds values the feed can take.
#include "platform/headless/inputfile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<HLinputEvent> events;
    HLinputError error;
    const bool ok = HLparseInput(reinterpret_cast<const char*>(data), size, &events, &error);
    if (!ok && (error.line == 0 || error.line > size + 1 || !events.empty())) __builtin_trap();
    uint32_t last = 0;
    for (const HLinputEvent& e : events) {
        if (e.frame < 1 || e.frame < last) __builtin_trap();
        last = e.frame;
        switch (e.kind) {
        case HLinputKind::Key:
            if (e.a < 1 || e.a > 255 || (e.b != 0 && e.b != 1)) __builtin_trap();
            break;
        case HLinputKind::Button:
            if (e.a < 0 || e.a > 2 || (e.b != 0 && e.b != 1)) __builtin_trap();
            break;
        case HLinputKind::Wheel:
            if (e.a == 0 || e.a < -1000 || e.a > 1000) __builtin_trap();
            break;
        case HLinputKind::Text:
            if (e.text.empty() || e.text.size() > kInputLineMax) __builtin_trap();
            break;
        default: break;
        }
    }
    return 0;
}
