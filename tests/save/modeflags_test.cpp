#include "script/modeflags.h"

#include <gtest/gtest.h>

TEST(ModeFlags, RequestsDriveMirrorsAndRunningBit) {
    struct Case {
        uint32_t before, bits;
        int32_t mode;
        uint32_t after;
    } cases[] = {
        {0, 0x10000, 1, 0x10110},            // skip on: request, mirror, running
        {0x10110, 0x10000, 2, 0x10},         // skip off: running stays
        {0x10110 | 0x800, 0, 0, 0},          // assign 0: everything goes, replay too
        {0, 0x20000, 1, 0x20210},            // auto on
        {0x20210, 0x20200, 2, 0x10},         // auto off with its mirror
        {0x200, 0, 1, 0},                    // a mirror without its request is dropped
        {0x03000000, 0x100000, 1, 0x03100000},  // a stop request alone touches nothing else
    };
    for (const Case& c : cases) {
        VmModeFlags = c.before;
        PAGEsetModeFlags(c.bits, c.mode);
        EXPECT_EQ(VmModeFlags, c.after) << std::hex << c.before << " " << c.bits << " " << c.mode;
    }
    PAGEresetModeFlags();
    EXPECT_EQ(VmModeFlags, 0x03000000u);
}
