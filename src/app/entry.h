// Process entry: the single-instance guard, start-up, the main loop and the exit.
#pragma once
#include <cstdint>
#include <string>
#include "platform/platform.h"

// Exit codes; each doubles as the set of clean-up steps to run.
constexpr int32_t kExitSecondCopy = 1;
constexpr int32_t kExitBackendFailed = 0x8010;
constexpr int32_t kExitEngineFailed = 0xE813;
constexpr int32_t kExitNormal = 0x6820;

// The engine proper: runs the game in the game folder already given to the platform
// layer, with the backend already selected (its initialisation stands where the
// original initialised COM: a failure gives 0x8010).
int32_t WinMain(const PLTbackend* backend, uint32_t previousInstance);
int32_t SYSinitEnv();

// Why the game did not start (kExitEngineFailed), for the command line to say.
enum class AppStartFailure {
    None,
    FolderMissing,    // the game folder does not exist
    NotAFolder,       // it is a file
    FolderEmpty,      // nothing in it
    NoStartScript,    // ScrBin/_SYSTEM.GKX found neither loose nor in the archives
    BadStartScript,   // found, but it did not load (SCRlastError says why)
    NoDisplay,        // the display could not be set up
};
extern AppStartFailure APPstartFailure;
// The archives start-up mounted, by name, in mounting order, separated by ", ".
extern std::string APPmountedNames;
// Where the compiled start script is looked for, and the archives that may hold it.
extern const char* const kStartScriptPath;
extern const char* const kArchiveNames[17];

// Observers for drivers and tests: called after each frame the clock ran and on
// every pass of the main loop. Not part of the game's behaviour.
struct APPhooksRec {
    void (*afterFrame)(uint32_t frameNumber);
    void (*beforeMessage)();
};
extern APPhooksRec APPhooks;
extern uint32_t APPframesRun;

// Reset of all process-wide state the entry owns (tests start from here).
void APPinstallSeams();  // called first by APPresetAll
void APPresetAll();
