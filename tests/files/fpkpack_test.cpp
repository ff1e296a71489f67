/*
 * Runs the built fpkpack program as a separate process, then mounts the archive it wrote and loads
 * both entries by name, so writer and reader are checked against each other.
 */
#include <gtest/gtest.h>
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "fixtures.h"

#include <cstdlib>
#include <string>

TEST(FpkPack, PackedArchiveMountsAndReadsBack) {
    const std::string dir = FIXgameFolder();
    FIXwrite(dir, "src/bg01.PNG", FIXbytes("picture"));
    FIXwrite(dir, "src/secret.txt", FIXbytes("scrambled text"));
    const std::string tool = std::string(KESTREL_BINARY_DIR) + "/fpkpack";
    const std::string cmd = "'" + tool + "' -p Graph/ '" + dir + "/Zam_Grp.fpk' '" + dir + "/src/bg01.PNG' -s 'x.txt=" +
                            dir + "/src/secret.txt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(std::system(("'" + tool + "' '" + dir + "/bad.fpk' '" + dir + "/src/none' 2>/dev/null").c_str()), 0);
    // The entry name before the = sign has 13 characters, and the tool must exit with an error.
    EXPECT_NE(std::system(("'" + tool + "' '" + dir + "/bad.fpk' 'thirteen.byte=" + dir + "/src/bg01.PNG' 2>/dev/null").c_str()), 0);

    MASKsetMode1(0);
    // The tool scrambled in its own process, so this one takes key word 1 from the settings; under
    // another word x.txt would not load.
    MASKsetWord1(MASKsettings().word1);
    ASSERT_EQ(FPKmount("Zam_Grp.fpk", 0), 1);
    for (auto [name, content] : {std::pair{"graph\\BG01.png", "picture"}, std::pair{"Graph\\x.txt", "scrambled text"}}) {
        uint32_t size = 0;
        uint8_t* b = FILEload(name, &size, 0, 0);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(std::string((const char*)b, size), content);
        FILEfree(b);
    }
    EXPECT_EQ(FPKlastScrambled, 1);
}
