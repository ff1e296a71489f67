// A backend's own copy of the movie windows it was last given (PLTdisplayOverlays: the
// pixels are copied), kept as a list PLToverlayCompose takes.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"

class PLToverlayCopy {
public:
    // Copies the list; an entry without pixels or with no size is left out.
    void assign(const PLToverlay* list, int count) {
        clear();
        for (int i = 0; i < count; i++) {
            const PLToverlay& o = list[i];
            if (!o.pixels || o.width <= 0 || o.height <= 0) continue;
            // A moved vector keeps its buffer, so the pointers taken here stay good.
            pixels_.emplace_back(o.pixels, o.pixels + (size_t)o.width * o.height);
            list_.push_back(PLToverlay{pixels_.back().data(), o.width, o.height, o.pageRect});
        }
    }
    void clear() {
        pixels_.clear();
        list_.clear();
    }
    bool empty() const { return list_.empty(); }
    const PLToverlay* data() const { return list_.data(); }
    int size() const { return (int)list_.size(); }

private:
    std::vector<std::vector<uint32_t>> pixels_;
    std::vector<PLToverlay> list_;
};
