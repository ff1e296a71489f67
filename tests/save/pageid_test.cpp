// The script-file registry's lookup by path prefix.
#include "save/standins.h"

#include <gtest/gtest.h>

TEST(PageFileId, PrefixWithoutCaseButDoubleByteCharactersWhole) {
    SAVresetStandins();
    PAGEstandinNames[0] = "Graph\\\x83\x41.png";  // a double-byte character whose trail byte is 'A'
    PAGEstandinNames[1] = "graph\\BG01.png";
    EXPECT_EQ(PAGEfileIdByPath("GRAPH\\bg01"), 2);
    EXPECT_EQ(PAGEfileIdByPath("Graph\\\x83\x41"), 1);
    EXPECT_EQ(PAGEfileIdByPath("Graph\\\x83\x61"), 0);  // another character, not the same one in lower case
    EXPECT_EQ(PAGEfileIdByPath("Graph\\bg02"), 0);
    EXPECT_EQ(PAGEfileIdByPath(nullptr), 0);
}
