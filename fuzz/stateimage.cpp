// A state image of any bytes (a short input is padded with zeros, a long one cut) goes
// through the validator: it reads nothing outside the image, and whatever it accepts
// keeps every count and depth inside its table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "save/history.h"
#include "save/stateimage.h"
#include "text/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SaveStateImage image;
    std::memset(&image, 0, sizeof image);
    std::memcpy(&image, data, size < sizeof image ? size : sizeof image);
    std::string why;
    if (SAVcheckImage(image, &why)) {
        if (image.historyCount < 0 || image.historyCount > kHistoryMax) std::abort();
        for (int32_t s = 0; s < kCallStacks; s++)
            if (image.depths[s] < 0 || image.depths[s] > kCallDepth) std::abort();
        const int32_t warmup = image.chip.w[kChipWarmUp];
        if (image.chip.w[kChipRoot] > 0 && (warmup < 0 || warmup > kWarmupMax)) std::abort();
        for (const MsgWin& w : image.windows)
            if (w.font < 0 || w.font >= kFontSlots || w.rubyFont < 0 || w.rubyFont >= kFontSlots) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
