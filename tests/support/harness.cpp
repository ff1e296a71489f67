/*
 * Drives the engine for tests, either inside this process through WinMain or as an executable
 * whose screenshot is read back. In-process runs reset the engine's tables first, then install a
 * frame hook that passes control to the test and posts the closing message. The frame callback,
 * frame count and current trace are file-wide, so one run and one trace are active at a time.
 * Temporary folders are recorded as they are made and removed at exit.
 */
#include "harness.h"
#include "base/appstate.h"
#include "app/entry.h"
#include "app/window.h"
#include "graphics/device.h"
#include "base/trace.h"
#include "script/modeflags.h"
#include "save/skip.h"
#include "script/vmstack.h"
#include "graphics/picdecode.h"
#include "platform/headless/headless.h"

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <unistd.h>

namespace {
std::function<void(uint32_t)> g_afterFrame;
uint32_t g_frames;
HarnessTrace* g_trace;

void afterFrame(uint32_t frame) {
    // The test's callback runs first, so its checks for the last frame happen before the close is
    // posted.
    if (g_afterFrame) g_afterFrame(frame);
    if (g_frames && frame == g_frames) PLTpostMessage(AppState.mainWindow, PLTM_CLOSE, 0, 0);
}
void traceHook(const char* name) {
    if (g_trace) g_trace->names.push_back(name);
}
}  // namespace

namespace {
// The folders this process made, removed when it ends (each test runs in a process of its
// own), so that runs of the tests do not pile up in the temporary folder. A forked child
// that ends normally leaves them to its parent.
std::vector<std::filesystem::path> g_tempDirs;
pid_t g_tempOwner;
void removeTempDirs() {
    if (getpid() != g_tempOwner) return;
    std::error_code ec;
    for (const auto& p : g_tempDirs) std::filesystem::remove_all(p, ec);
}
}  // namespace

std::string HARNtempDir() {
    static int counter;
    // An empty list means this is the first folder, so the clean-up is registered once and the
    // owner is known before it can run.
    if (g_tempDirs.empty()) {
        g_tempOwner = getpid();
        std::atexit(removeTempDirs);
    }
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path p = std::filesystem::path(base && *base ? base : "/tmp") /
                              ("kestrel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // A process that got a reused pid may find an older run's folder here.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    g_tempDirs.push_back(p);
    return p.string();
}

const std::string& HARNlockDir() {
    static std::string dir = HARNtempDir();
    return dir;
}

int32_t HARNrun(const HarnessRun& run) {
    PLTsetRuntimeDir(HARNlockDir().c_str());
    PLTsetGameFolder(run.gameDir.c_str());
    APPresetAll();
    g_afterFrame = run.afterFrame;
    g_frames = run.frames;
    APPhooks.afterFrame = afterFrame;
    return WinMain(HLbackend(), 0);
}

void HarnessTrace::start() {
    names.clear();
    // traceHook is a plain function without an object of its own, so it finds the trace through
    // this pointer.
    g_trace = this;
    TRACEhook = traceHook;
}
void HarnessTrace::stop() {
    TRACEhook = nullptr;
    g_trace = nullptr;
}
std::string HarnessTrace::joined(const char* sep) const {
    std::string s;
    for (size_t i = 0; i < names.size(); i++) {
        if (i) s += sep;
        s += names[i];
    }
    return s;
}

bool HARNinOrder(const std::vector<std::string>& names, const std::vector<std::string>& expect) {
    // i is the next name still awaited. Looking for a, c in a, b, a, c matches the first a, skips
    // b and a, then matches c; an empty expect is in order at once.
    size_t i = 0;
    for (const std::string& n : names)
        if (i < expect.size() && n == expect[i]) i++;
    return i == expect.size();
}

bool HARNopenDisplay(const PLTbackend* backend) {
    APPresetAll();
    if (!PLTinit(backend ? backend : HLbackend())) return false;
    // WINcreate comes first because DXGLinit takes the main window from AppState.
    WINcreate(1, 0);
    return DXGLinit(AppState.mainWindow, 800, 600, 32, 0x300) == 1;
}

void HARNsetReplaying(bool on) {
    if (on) {
        VmModeFlags |= MF_REPLAY;
        // Taken from the running context at this moment, so the context to replay must already be
        // the running one.
        ReplayContext = VmRunningContext;
    } else {
        VmModeFlags &= ~MF_REPLAY;
        ReplayContext = -1;
    }
}

std::vector<uint32_t> HARNexeScreenshot(const std::string& exe, const std::string& game, uint32_t frames,
                                        const std::string& input) {
    const std::string dir = HARNtempDir();
    std::string options = "--screenshot " + dir + "/shot.png";
    if (!input.empty()) {
        std::ofstream(dir + "/input.txt") << input;
        options += " --input " + dir + "/input.txt";
    }
    // The run gets its own runtime directory, and its standard error goes to a file there instead
    // of the test's output.
    const std::string cmd = "XDG_RUNTIME_DIR=" + dir + " " + exe + " --headless --frames " + std::to_string(frames) +
                            " " + options + " " + game + " 2>" + dir + "/err";
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::ifstream in(dir + "/shot.png", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> px((size_t)800 * 600);
    if (!PNGdecode(reinterpret_cast<uint8_t*>(px.data()), 4, 800 * 4, file.data(), file.size())) return {};
    return px;
}

std::vector<uint32_t> HARNplayedScreen(const std::string& kestrel, const std::string& game, uint32_t frames,
                                       const std::string& input) {
    std::vector<uint32_t> px = HARNexeScreenshot(kestrel, game, frames, input);
    // Clears the top byte so that only the colour is left to compare.
    for (uint32_t& p : px) p &= 0xFFFFFFu;
    return px;
}

std::string HARNcopyGame(const std::string& from) {
    namespace fs = std::filesystem;
    const std::string dir = HARNtempDir() + "/game";
    std::error_code ec;
    fs::copy(from, dir, fs::copy_options::recursive, ec);
    return ec ? std::string() : dir;
}
