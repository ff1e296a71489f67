// kestrel [--sdl | --headless] [--frames N] [--input FILE] [--screenshot FILE] [--audio FILE.wav] [GAMEDIR]
// Command line -> backend choice -> process entry; nothing else.
#include "base/appstate.h"
#include "app/entry.h"
#include "platform/headless/headless.h"
#include "platform/headless/inputfile.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "script/scrcache.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Set by --frames; 0 means no limit.
uint32_t g_frameLimit;
std::vector<HLinputEvent> g_input;  // --input: the events in frame order
// Index of the first event not yet queued. It only moves forward, so an event is queued once, and
// g_input must be in frame order or an early event behind a later one would be held back.
size_t g_inputNext;

// The events of frame n reach the engine at its start: queued when frame n - 1 ends.
void queueInputUpTo(uint32_t frame) {
    while (g_inputNext < g_input.size() && g_input[g_inputNext].frame <= frame) HLqueueInputEvent(g_input[g_inputNext++]);
}

// Reads and parses the input file; false after saying why.
bool loadInput(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "kestrel: cannot read the input file %s\n", path);
        return false;
    }
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    // Checked before the buffer is allocated; tellg gives -1 when the seek failed.
    if (size < 0 || size > (64 << 20)) {
        std::fprintf(stderr, "kestrel: the input file %s is larger than 64 MB\n", path);
        return false;
    }
    f.seekg(0);
    std::string data((size_t)size, '\0');
    f.read(data.data(), size);
    HLinputError e;
    // Fills g_input; on failure e holds the line number and the reason for the message.
    if (!HLparseInput(data.data(), data.size(), &g_input, &e)) {
        std::fprintf(stderr, "kestrel: %s:%zu: %s\n", path, e.line, e.why.c_str());
        return false;
    }
    return true;
}

// Installed by main as the frame hook. At the end of frame 4 it queues the events up to frame 5,
// so they are waiting when that frame starts.
void afterFrame(uint32_t frame) {
    queueInputUpTo(frame + 1);
    // The end of a headless run: a close from outside, which shuts down at once.
    // The screenshot shows the last frame as it was seen: the shut-down closes the movies.
    if (g_frameLimit && frame == g_frameLimit) {
        HLkeepScreen();
        PLTpostMessage(AppState.mainWindow, PLTM_CLOSE, 0, 0);
    }
}

// The exit statuses listed here come from processStatus and from the returns in main; a change to
// one of them needs this text changed too.
void usage(FILE* to) {
    std::fprintf(to,
                 "usage: kestrel [--sdl | --headless] [--frames N] [--input FILE] [--screenshot FILE] [--audio FILE.wav]\n"
                 "               [GAMEDIR]\n"
                 "  --sdl              run in a window on the desktop (the default)\n"
                 "  --headless         run without a window or sound card (virtual clock)\n"
                 "  --frames N         end the run after N frames\n"
                 "  --input FILE       with --headless: feed the timed input events of a text file (key,\n"
                 "                     move, button, wheel, close, text by frame number; see the README)\n"
                 "  --screenshot FILE  with --headless: write the screen of the last frame as PNG at the end\n"
                 "  --audio FILE.wav   with --headless: write all the sound the run made (16-bit stereo,\n"
                 "                     15 ms a logic tick) as a WAV file at the end\n"
                 "  GAMEDIR            the game folder (default: the current directory)\n"
                 "exit status: 0 normal end, 1 another copy runs on that game folder, 2 no window or backend,\n"
                 "  3 the game could not start (its folder, its start script or the display; the message\n"
                 "  says which), 5 the screenshot or sound file could not be written at the end,\n"
                 "  64 a usage error, 65 a malformed --input file, 73 a --screenshot or --audio file that\n"
                 "  cannot be written (refused before the run)\n"
                 "environment: KESTREL_DEBUG=1 prints the engine's diagnostics on standard error;\n"
                 "  KESTREL_MASK_WORD1, _START, _MUL, _ADD, _SHIFTR, _SHIFTL, _STEP set the scrambler's\n"
                 "  key word and constants for a game made with other values (see the README)\n");
}

// A distinct process status for each way the engine can end.
int processStatus(int32_t code) {
    // Engine codes become small numbers because a process status keeps only 8 bits. The values 5,
    // 64, 65 and 73 are returned by main itself and must not be reused here.
    switch (code) {
    case kExitNormal: return 0;
    case kExitSecondCopy: return 1;
    case kExitBackendFailed: return 2;
    case kExitEngineFailed: return 3;
    default: return 4;
    }
}

// Whether the file can be written, tried without changing it: opened for writing when
// it exists, else created and removed again. errno says why not.
bool canWrite(const char* path) {
    // Without O_TRUNC an existing file keeps its content. O_NONBLOCK makes a pipe without a reader
    // fail at once instead of hanging, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // Only a missing file is worth a second try; after another error, such as a directory or
    // missing rights, errno is left for main to print.
    if (errno != ENOENT) return false;
    // O_EXCL makes this fail if the file has appeared since the first try, so the unlink below is
    // reached only for a file created here. A missing parent folder also fails here, again with
    // ENOENT.
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(path);
    return true;
}

// Says why the game in dir could not start.
void startFailure(const char* dir) {
    // Reads the reason left in APPstartFailure, so it makes sense only after WinMain returned
    // kExitEngineFailed.
    switch (APPstartFailure) {
    case AppStartFailure::FolderMissing: std::fprintf(stderr, "kestrel: the game folder %s does not exist\n", dir); break;
    case AppStartFailure::NotAFolder: std::fprintf(stderr, "kestrel: %s is not a folder: give the game's folder\n", dir); break;
    case AppStartFailure::FolderEmpty:
        // Index 9 needs kArchiveNames to keep at least ten entries.
        std::fprintf(stderr, "kestrel: the game folder %s is empty: a game holds %s or its archives (%s, ...)\n", dir,
                     kStartScriptPath, kArchiveNames[9]);
        break;
    case AppStartFailure::NoStartScript: {
        std::string archives;
        // The separator goes in front of a name once the list has one, so the first name gets
        // none.
        for (const char* name : kArchiveNames) archives += (archives.empty() ? "" : ", ") + std::string(name);
        // With no archive mounted the message lists the names that were looked for; otherwise it
        // lists the mounted ones, since the script is missing from those.
        if (APPmountedNames.empty())
            std::fprintf(stderr,
                         "kestrel: no compiled start script in %s: looked for %s in the folder and in the archives %s, "
                         "none of which is there\n",
                         dir, kStartScriptPath, archives.c_str());
        else
            std::fprintf(stderr, "kestrel: no compiled start script in %s: %s is neither in the folder nor in its archives %s\n",
                         dir, kStartScriptPath, APPmountedNames.c_str());
        break;
    }
    case AppStartFailure::BadStartScript:
        std::fprintf(stderr, "kestrel: the start script %s in %s did not load: %s\n", kStartScriptPath, dir,
                     SCRlastError());
        break;
    case AppStartFailure::NoDisplay:
        std::fprintf(stderr, "kestrel: the display could not be set up (800 x 600, 32 bits) for %s\n", dir);
        break;
    // Reached when the engine failed without recording a reason.
    case AppStartFailure::None: std::fprintf(stderr, "kestrel: the game in %s could not start\n", dir); break;
    }
}

}  // namespace

// Works in a fixed order: read the options, refuse bad combinations, load the input file, probe
// the output files, and only then choose a backend and run the engine. A mistake on the command
// line therefore ends the process before a window opens. After the run it explains a bad exit code
// on standard error, writes the requested files and returns the process status.
int main(int argc, char** argv) {
    bool headless = false;
    const char* screenshot = nullptr;
    const char* audio = nullptr;
    const char* input = nullptr;
    const char* gameDir = nullptr;
    bool sdl = false;
    // what is the printf format, so it must be a literal with exactly one %s; a message without an
    // argument is passed as arg under a bare %s. The 64 lets a caller return the call directly.
    auto usageError = [](const char* what, const char* arg) {
        std::fprintf(stderr, "kestrel: ");
        std::fprintf(stderr, what, arg);
        std::fprintf(stderr, " (kestrel --help lists the options)\n");
        return 64;
    };
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const bool takesValue = !std::strcmp(a, "--frames") || !std::strcmp(a, "--screenshot") ||
                                !std::strcmp(a, "--input") || !std::strcmp(a, "--audio");
        // Checked once for the four options, so argv[++i] below has an element to read. The next
        // word is taken whatever it is: --input --sdl names a file called --sdl.
        if (takesValue && i + 1 >= argc) return usageError("%s needs a value", a);
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(stdout);
            return 0;
        } else if (!std::strcmp(a, "--headless")) {
            headless = true;
        } else if (!std::strcmp(a, "--sdl")) {
            sdl = true;
        } else if (!std::strcmp(a, "--frames")) {
            char* end;
            long n = std::strtol(argv[++i], &end, 10);
            // strtol leaves end at the first character it cannot use, so 12x is refused at the x.
            // An empty value converts to 0 and fails the second test.
            if (*end || n <= 0) {
                std::fprintf(stderr, "kestrel: --frames needs a positive number\n");
                return 64;
            }
            g_frameLimit = (uint32_t)n;
        } else if (!std::strcmp(a, "--screenshot")) {
            screenshot = argv[++i];
        } else if (!std::strcmp(a, "--input")) {
            input = argv[++i];
        } else if (!std::strcmp(a, "--audio")) {
            audio = argv[++i];
        } else if (a[0] == '-' && a[1]) {
            // A lone - does not come here: it is taken as the game folder.
            return usageError("unknown option %s", a);
        } else if (gameDir) {
            return usageError("one game folder only: %s is one too many", a);
        } else {
            gameDir = a;
        }
    }
    if (!gameDir) gameDir = ".";
    // Tested after the loop, so the order of the options does not matter.
    if (sdl && headless) return usageError("%s", "--sdl and --headless exclude each other");
    if (screenshot && !headless) {
        std::fprintf(stderr, "kestrel: --screenshot needs --headless\n");
        return 64;
    }
    if (audio && !headless) {
        std::fprintf(stderr, "kestrel: --audio needs --headless\n");
        return 64;
    }
    if (input && !headless) {
        std::fprintf(stderr, "kestrel: --input needs --headless\n");
        return 64;
    }
    // Comes before the output probe and the engine start, so an unreadable or malformed file ends
    // with 65 before anything runs.
    if (input && !loadInput(input)) return 65;
    // The files written at the end are tried now, so that a long run does not end in
    // a path that was never writable.
    for (const char* path : {screenshot, audio}) {
        if (path && !canWrite(path)) {
            // errno still belongs to the open that failed in canWrite; a library call put in
            // between could overwrite it.
            std::fprintf(stderr, "kestrel: cannot write %s: %s\n", path, std::strerror(errno));
            return 73;
        }
    }
    // With neither --sdl nor --headless given, the window backend is used.
    const PLTbackend* backend = headless ? HLbackend() : SDLbackend();
    // Switched on before WinMain, so the capture covers the run from its start.
    if (audio) HLaudioCapture(1);

    PLTsetGameFolder(gameDir);
    APPresetAll();
    APPhooks.afterFrame = afterFrame;
    // afterFrame first runs when a frame has ended, too late for the events of frame 1, so they
    // are queued here together with any numbered 0.
    queueInputUpTo(1);
    // Returns when the run is over. The result is an engine code; processStatus turns it into the
    // process status at the end.
    int32_t code = WinMain(backend, 0);

    switch (code) {
    case kExitNormal: break;
    case kExitSecondCopy:
        std::fprintf(stderr, "kestrel: another copy of the game in %s is already running\n",
                     PLTgameFolderAbsolute().c_str());
        break;
    case kExitBackendFailed:
        if (headless) std::fprintf(stderr, "kestrel: the %s backend could not start\n", backend->name);
        else std::fprintf(stderr, "kestrel: no window could be opened (%s); --headless runs without one\n", SDLlastError());
        break;
    case kExitEngineFailed: startFailure(gameDir); break;
    default: std::fprintf(stderr, "kestrel: ended with code 0x%X\n", (unsigned)code); break;
    }
    // Both files are written only after a normal end; otherwise the message above and the engine's
    // own status stand. A failed write replaces the status 0 by 5.
    if (screenshot && code == kExitNormal) {
        if (!HLwriteScreenshot(screenshot)) {
            std::fprintf(stderr, "kestrel: could not write the screenshot %s\n", screenshot);
            return 5;
        }
    }
    if (audio && code == kExitNormal) {
        if (!HLaudioWriteWav(audio)) {
            std::fprintf(stderr, "kestrel: could not write the sound file %s\n", audio);
            return 5;
        }
    }
    return processStatus(code);
}
