// The headless harness: runs the engine in-process for N frames with the headless
// backend, with scripted events per frame, and leaves its state for the test to read.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PLTbackend;

struct HarnessRun {
    std::string gameDir = ".";  // host path of the game folder
    uint32_t frames = 0;        // after this many frames: a close from outside (0 = none)
    std::function<void(uint32_t frame)> afterFrame;  // scripted events, checks
};

// A fresh folder under the build's temporary area, unique to this test process.
std::string HARNtempDir();
// The folder that holds this process's instance lock during harness runs.
const std::string& HARNlockDir();

// The kestrel executable `kestrel` run headless for `frames` frames on the game folder
// `game` (run where it is: copy a fixture first when the run writes files), fed the
// --input lines `input`: the last screen as its --screenshot wrote it, 800 x 600 pixels
// 0x00RRGGBB. Empty when the run did not end normally or the picture does not decode.
std::vector<uint32_t> HARNplayedScreen(const std::string& kestrel, const std::string& game, uint32_t frames,
                                       const std::string& input);
// A copy of the folder `from` in a fresh temporary folder; its path, empty on failure.
std::string HARNcopyGame(const std::string& from);

// Resets every table, points the instance lock at a private folder, runs the process
// entry and returns its exit code.
int32_t HARNrun(const HarnessRun& run);

// The executable at exe run from outside: --headless for `frames` frames on the game
// folder, fed the --input lines when there are any; the last screen as its --screenshot
// wrote it (800 x 600 pixels, as the headless screen holds them). Empty when the run did
// not end normally or the picture does not decode.
std::vector<uint32_t> HARNexeScreenshot(const std::string& exe, const std::string& game, uint32_t frames,
                                        const std::string& input = "");
#ifdef KESTREL_BINARY_DIR
inline std::vector<uint32_t> HARNkestrelScreenshot(const std::string& game, uint32_t frames,
                                                   const std::string& input = "") {
    return HARNexeScreenshot(KESTREL_BINARY_DIR "/kestrel", game, frames, input);
}
#endif

// A run that records the names the stand-ins report, in order.
struct HarnessTrace {
    void start();
    void stop();
    std::string joined(const char* sep = " ") const;
    std::vector<std::string> names;
};

// Fresh tables, the headless backend (or the one given), the main window and the display
// device, as the engine has them between start-up and shut-down (without the main
// loop). True when ready.
bool HARNopenDisplay(const PLTbackend* backend = nullptr);

// Whether the names of `expect` appear in `names` in this order (others may come between).
bool HARNinOrder(const std::vector<std::string>& names, const std::vector<std::string>& expect);

// Makes the running context the one that replays a past page (guarded commands then
// return after reading their arguments), or ends the replay.
void HARNsetReplaying(bool on);
