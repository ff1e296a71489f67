/*
 * Takes the game from process entry to exit, and holds the reset that returns the engine's modules
 * to their starting state. WinMain acquires things in steps: folder check, instance lock,
 * archives, start script, backend, saved settings, window, engine. Up to the backend, a failing
 * step undoes by hand what was taken before it; from the engine on, the bits of the exit code
 * select the clean-up. The main loop empties the message queue before it lets FCLKstep run a
 * frame. WinMain does not install the upward hooks itself, so APPinstallSeams or APPresetAll has
 * to run before it.
 */
#include "app/entry.h"
#include "app/cmdbind.h"
#include "effects/kernels.h"
#include "base/appstate.h"
#include "base/trace.h"
#include "app/engine.h"
#include "base/frameclock.h"
#include "app/appinfo.h"
#include "input/buttons.h"
#include "app/desktop.h"
#include "input/devices.h"
#include "app/inputcmd.h"
#include "app/modeswitch.h"
#include "app/syscmd.h"
#include "app/window.h"
#include "calendar/calobj.h"
#include "calendar/event.h"
#include "calendar/slgprm.h"
#include "effects/chip.h"
#include "effects/efftable.h"
#include "graphics/extprm.h"
#include "files/fpk.h"
#include "files/mask.h"
#include "files/random.h"
#include "graphics/blt.h"
#include "graphics/cell.h"
#include "graphics/device.h"
#include "graphics/snapshot.h"
#include "frame/compose.h"
#include "graphics/picture.h"
#include "graphics/present.h"
#include "graphics/view.h"
#include "vm/celltask.h"
#include "graphics/surface.h"
#include "script/modeflags.h"
#include "save/pagetable.h"
#include "save/savename.h"
#include "save/global.h"
#include "save/history.h"
#include "save/registry.h"
#include "sound/movie.h"
#include "graphics/drawcell.h"
#include "save/skip.h"
#include "save/ring.h"
#include "save/slotsave.h"
#include "save/stateimage.h"
#include "script/compiler.h"
#include "vm/interp.h"
#include "script/scrcache.h"
#include "script/vars.h"
#include "script/vmstack.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/sndcmd.h"
#include "sound/voice.h"
#include "text/backlog.h"
#include "text/excmd.h"
#include "text/font.h"
#include "text/menu.h"
#include "text/menuctrl.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/mwbt.h"
#include "text/pagewait.h"
#include "text/render.h"
#include "text/textfield.h"
#include "input/ime.h"

#include <cstring>

APPhooksRec APPhooks;
uint32_t APPframesRun;

AppStartFailure APPstartFailure;
std::string APPmountedNames;
const char* const kStartScriptPath = "ScrBin/_SYSTEM.GKX";
// WinMain mounts these in array order, and APPmountedNames lists them in the same order. The size
// is repeated in the extern declaration, so a new archive means changing both.
const char* const kArchiveNames[17] = {
    "Zam_AD9.fpk", "Zam_AD8.fpk", "Zam_AD7.fpk", "Zam_AD6.fpk", "Zam_AD5.fpk", "Zam_AD4.fpk",
    "Zam_AD3.fpk", "Zam_AD2.fpk", "Zam_AD1.fpk", "Zam_Sys.fpk", "Zam_Grp.fpk", "Zam_Snd.fpk",
    "Zam_Vo1.fpk", "Zam_Vo2.fpk", "Zam_Vo3.fpk", "Zam_Vo4.fpk", "Zam_Bgm.fpk",
};

// The seams by which a lower layer calls up (docs/layers.md), filled before anything runs.
void APPinstallSeams() {
    CMDbindHandlers();
    EFXinstallKernels();
    VMloadHook = SAVperformLoad;
    // Hands back the movie slot that owns the surface, or a negative number when no movie does; in
    // that case no lock is entered.
    DRAWsourceLock.enter = [](int32_t surface) {
        const int32_t slot = MOVfindBySurface(surface);
        if (slot >= 0) MOVenterLock(slot);
        return slot;
    };
    DRAWsourceLock.leave = MOVleaveLock;
    // A freed cell may still have a task and a script context tied to its index, so both are told
    // before the index can serve another cell.
    CELLfreedHook = [](int32_t i) {
        CELLstopTask(i);
        VMcontextFreed(i);
    };
    EXCcaptureThumbnailHook = SAVcaptureThumbnail;
}

void APPresetAll() {
    // What the reset releases is no part of a run: the trace does not see it.
    void (*const trace)(const char*) = TRACEhook;
    // Silenced only after the old hook is kept in a local. The last line puts it back, so an early
    // return added in between would lose the caller's trace.
    TRACEhook = nullptr;
    APPinstallSeams();
    APPresetState();
    ENGresetState();
    FCLKreset();
    VARreset();
    DXGLresetDevice();
    DXGLfreeAll();
    CELLfreeAll();
    CELLresetClips();
    FRMresetState();
    VIEWreset();
    PICresetHistory();
    ScreenShakeX = ScreenShakeY = 0;
    BLTcurDraw = nullptr;
    BLTdefaultDraw = CellRec{};
    SNAPreset();
    EXTprmReset();
    CHIPreset();
    TBLreset();
    CALreset();
    SLGreset();
    EVTreset();
    FPKreset();
    MASKreset();
    RNDreset();
    SCRreset();
    VMresetStack();
    VMresetInterp();
    CELLresetTasks();
    CMPreset();
    SAVresetStateImage();
    SAVresetRing();
    SAVresetSlots();
    SAVresetNames();
    SAVresetGlobal();
    PAGEresetRegistry();
    PAGEresetTable();
    PAGEresetHistory();
    PAGEresetReplay();
    WINshutdowns = 0;
    INPresetDevices();
    INPresetState();
    INPresetCursor();
    WINresetSwitch();
    SYSresetCommands();
    SNDresetCommands();
    MOVreset();
    OGGshutdown();
    DSLreset();
    VOCreset();
    PAGEresetModeFlags();
    MSWreset();
    MSWresetCommands();
    MSWresetPlates();
    TXTreset();
    FNTreset();
    IMEreset();
    MENUctrlReset();
    MENUreset();
    IMMreset();
    EXCreset();
    MWBTreset();
    HSTreset();
    // The run's own results are cleared here, but APPhooks is not, so a driver may set its
    // observers before or after the reset.
    APPframesRun = 0;
    APPstartFailure = AppStartFailure::None;
    APPmountedNames.clear();
    TRACEhook = trace;
}

int32_t SYSinitEnv() {
    // The game folder stands where the executable's folder stood. Its host path may be
    // long and is UTF-8, so it stays with the platform layer; the engine's own paths are
    // relative to it, and its name for it is ".".
    std::strcpy(AppState.baseFolder, ".");
    PLTdesktopSize(&AppState.screenWidth, &AppState.screenHeight);
    return 1;
}

// The game folder as the host sees it, before anything is locked or opened.
static AppStartFailure checkGameFolder() {
    switch (PLTgameFolderState()) {
    case PLTFOLDER_MISSING: return AppStartFailure::FolderMissing;
    case PLTFOLDER_NOT_A_FOLDER: return AppStartFailure::NotAFolder;
    case PLTFOLDER_EMPTY: return AppStartFailure::FolderEmpty;
    case PLTFOLDER_OK: break;
    }
    return AppStartFailure::None;
}

int32_t WinMain(const PLTbackend* backend, uint32_t previousInstance) {
    // Nothing to run in the folder: said before any lock or display.
    APPstartFailure = checkGameFolder();
    // Returned directly, without the clean-up its bits would select at the end, because nothing
    // has been taken yet.
    if (APPstartFailure != AppStartFailure::None) return kExitEngineFailed;
    if (!PLTlockInstance(kWindowClass)) return kExitSecondCopy;
    if (previousInstance) return kExitSecondCopy;

    // The archives need neither the backend nor the display, so they are mounted first
    // and a folder without the start script is told before a display is opened.
    MASKsetMode1(0);
    MASKsetWord1(MASKsettings().word1);
    MASKsetMode2(2);

    for (const char* name : kArchiveNames) {
        // The running total is passed as the position to fill from. An archive that fills nothing
        // leaves it unchanged, and the next name is tried at the same position.
        const int32_t filled = FPKmount(name, AppState.mountedArchives);
        // The separator goes in front of each name but the first, so two mounted archives read
        // "Zam_Sys.fpk, Zam_Grp.fpk".
        if (filled > 0) APPmountedNames += (APPmountedNames.empty() ? "" : ", ") + std::string(name);
        AppState.mountedArchives += filled;
    }
    if (!SCRfind("_system.gks")) {
        APPstartFailure = AppStartFailure::NoStartScript;
        // The backend has not been started here, so only the archives and the lock are given back.
        FPKunmountAll();
        PLTunlockInstance();
        return kExitEngineFailed;
    }

    AppState.instance = 1;
    if (!PLTinit(backend)) {
        FPKunmountAll();
        PLTunlockInstance();
        return kExitBackendFailed;
    }
    SYSinitEnv();

    APPinfoSetDefaults();
    AppState.gameWidth = 800;
    AppState.gameHeight = 600;

    // Defaults go in before the global save is read, so that saved values can replace them and a
    // first run still has something to use.
    SAVsetGlobalFlag(21);
    SAVsetGlobalFlag(11);
    SAVsetGlobalValue(31, 0);
    SAVsetGlobalValue(32, 1);
    SAVreadGlobal();
    SAVremoveLeftovers();

    // Taken from the save before the window and display exist, because ENGinit builds its display
    // flags from this field.
    AppState.fullscreen = SAVtestGlobalFlag(21);
    GlobalVars[9] = SAVgetGlobalValue(32);
    // The setting is the inverse of global value 32: the default 1 gives 0 here, and a stored 0
    // gives 1.
    SmoothOffSetting = SAVgetGlobalValue(32) == 0 ? 1 : 0;
    GlobalVars[8] = SAVgetGlobalValue(31);
    TextSizeSetting = SAVgetGlobalValue(31);
    INPdeviceSwitch[0] = INPdeviceSwitch[1] = INPdeviceSwitch[2] = 1;
    GlobalVars[11] = 0;

    DSKinit();
    if (AppState.fullscreen == 1) DSKsave();

    // ENGinit hands AppState.mainWindow to sound, display and input, so the window has to come
    // first.
    WINcreate(AppState.instance, 0);

    int32_t code;
    if (!ENGinit()) {
        code = kExitEngineFailed;
        // ENGinit records one of two reasons before it returns 0, so whatever is not the display
        // is the start script.
        APPstartFailure = EngineState.initFailure == kEngineNoDisplay ? AppStartFailure::NoDisplay
                                                                      : AppStartFailure::BadStartScript;
    } else {
        AppState.wheelMessage = PLTM_USER + 0x3F00;  // "MSWHEEL_ROLLMSG", registered once
        AppState.loopRunning = 1;
        // ENGframe returns early while this is 0, so it must be set before the first step of the
        // loop.
        AppState.drawing = 1;
        // Restarts the clock now, so that the time spent loading does not count as elapsed time
        // and turn into ticks in the first frame.
        FrameClock.lastFrameTime = PLTnowMs();
        code = kExitNormal;
        for (;;) {
            if (APPhooks.beforeMessage) APPhooks.beforeMessage();
            PLTmsg m;
            // Waiting messages are all dispatched before a frame is considered, since each one
            // loops back through continue. A quit message leaves the loop with kExitNormal still
            // in code.
            if (PLTpeekMessage(nullptr)) {
                PLTgetMessage(&m);
                if (m.message == PLTM_QUIT) break;
                PLTdispatch(&m);
                continue;
            }
            // Only -1 means that the step slept. A result of 0 ticks still went through ENGframe
            // and is counted, and the hook sees 1 for the first frame.
            if (FCLKstep() >= 0) {
                APPframesRun++;
                if (APPhooks.afterFrame) APPhooks.afterFrame(APPframesRun);
            }
        }
    }

    // Both codes that get here, 0xE813 and 0x6820, contain 0x2000, 0x800 and 0x4000, so a failed
    // engine start and a normal exit run the same three steps. A new exit code must carry the bits
    // for whatever it has to release.
    if (code & 0x2000) FPKunmountAll();
    if (code & 0x800) {
        if (AppState.fullscreen == 1) DSKrestore();
        DSKrelease();
    }
    if (code & 0x4000) PLTshutdown();
    PLTunlockInstance();
    return code;
}
