/*
 * Runs a whole start-up over a folder with three archives and checks the order they are mounted
 * in, which entry wins for a name held twice, and that the slots are free after exit. The archives
 * are written first, and the results are gathered from inside a frame, since the mounts are gone
 * once HARNrun returns.
 */
#include <gtest/gtest.h>
#include "base/appstate.h"
#include "files/fileapi.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "fixtures.h"
#include "harness.h"

#include <filesystem>
#include <string>
#include <vector>

TEST(FilesStartup, ArchivesMountInTheirOrderWithTheKeyWordSet) {
    const std::string dir = HARNtempDir();
    // Start-up needs a start script: the one of the idle fixture game.
    std::filesystem::create_directories(dir + "/ScrBin");
    std::filesystem::copy_file(KESTREL_BINARY_DIR "/games/idle/ScrBin/_SYSTEM.GKX", dir + "/ScrBin/_SYSTEM.GKX");
    // Written with the key word start-up will set.
    MASKsetMode1(0);
    MASKsetWord1(MASKsettings().word1);
    // This archive is stored as an entry of Zam_AD9.fpk, so n.txt can be read only if start-up
    // mounts nested archives too.
    const Bytes nested = FIXarchive("inner\\", {{"n.txt", FIXbytes("nested"), false}});
    FIXwrite(dir, "Zam_AD9.fpk", FIXarchive("", {{"same.txt", FIXbytes("AD9"), true}, {"x.fpk", nested, false}}));
    FIXwrite(dir, "Zam_Sys.fpk", FIXarchive("", {{"same.txt", FIXbytes("Sys"), false}}));
    FIXwrite(dir, "Zam_Bgm.fpk", FIXarchive("Sound\\", {{"bgm01.ogg", FIXbytes("ogg"), false}}));

    std::vector<std::string> paths;
    int32_t mounted = -1;
    std::string same, deep;
    HarnessRun run;
    run.gameDir = dir;
    run.frames = 2;
    run.afterFrame = [&](uint32_t frame) {
        if (frame != 1) return;
        mounted = AppState.mountedArchives;
        for (const FPKMountSlot& s : FPKslots)
            if (s.mounted) paths.push_back(s.path);
        for (auto [name, out] : {std::pair{"same.txt", &same}, std::pair{"inner\\n.txt", &deep}}) {
            uint32_t size = 0;
            if (uint8_t* b = FILEload(name, &size, 0, 0)) {
                out->assign((const char*)b, size);
                FILEfree(b);
            }
        }
    };
    HARNrun(run);
    EXPECT_EQ(mounted, 4);
    // Three files give four mounts: the nested archive takes a slot of its own right after its
    // container and carries the container's path.
    EXPECT_EQ(paths, (std::vector<std::string>{"Zam_AD9.fpk", "Zam_AD9.fpk", "Zam_Sys.fpk", "Zam_Bgm.fpk"}));
    EXPECT_EQ(same, "AD9");  // the first mounted wins, and its scrambled entry reads back
    EXPECT_EQ(deep, "nested");
    for (const FPKMountSlot& s : FPKslots) EXPECT_FALSE(s.mounted);  // unmounted at exit
}
