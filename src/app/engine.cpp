#include "app/engine.h"
#include "base/trace.h"
#include "base/appstate.h"
#include "base/frameclock.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "input/ime.h"
#include "app/window.h"
#include "effects/chip.h"
#include "files/random.h"
#include "graphics/blt.h"
#include "frame/compose.h"
#include "graphics/device.h"
#include "graphics/picture.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "graphics/view.h"
#include "platform/platform.h"
#include "text/font.h"
#include "save/global.h"
#include "save/history.h"
#include "save/ring.h"
#include "vm/interp.h"
#include "script/vars.h"
#include "sound/dsl.h"
#include "sound/ogg.h"
#include "sound/sndcmd.h"
#include "sound/movie.h"
#include "sound/voice.h"
#include "text/excmd.h"
#include "text/menuctrl.h"
#include "text/msgcmd.h"


void ENGresetState() {
    EngineState = EngineStateRec{};
    EngineState.quietRequest = 1;
    EngineState.active = 1;
    EngineState.previouslyActive = 1;
}

int32_t ENGinit() {
    SoundAvailable = 0;
    if (DSLcreate(AppState.mainWindow, 0x800)) SoundAvailable = 1;
    OGGinit();

    uint32_t flags = 0x300 | (AppState.fullscreen == 1 ? 0x4 : 0);
    if (!DXGLinit(AppState.mainWindow, 800, 600, 32, flags)) {
        EngineState.initFailure = kEngineNoDisplay;
        return 0;
    }

    DXGLsetFov(0.25f);
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    const float angles[3] = {0.5235988f, 0.7853982f, 0.0f};
    DXGLsetCamera(eye, 20.0f, angles);

    BLTselectKernels();

    PLTwindowShow(AppState.mainWindow, 1);
    WINplace(0);

    INPinit(AppState.mainWindow);
    // The backends take pointer positions in page coordinates, windowed or fullscreen.
    INPsetCursorPos(400, 300);

    MOVinit();
    IMEattach(AppState.mainWindow);
    IMEresetRequests(200);

    VMstartup();
    FNTsetup();
    if (!VMstartScript("_system.gks")) {
        EngineState.initFailure = kEngineNoStartScript;
        return 0;
    }
    RNDseedTime();
    RNDmtSeedTime();

    DXGLloadSurf(998, "cur.fbx", 0);
    DXGLloadSurf(999, "cur.fbx", 0);
    DXGLcreateSurf(997, 800, 600, 0);
    SNDloadChannel("SEcmove", 31);
    INPflushAsyncKeys();  // key presses made before start-up do not count
    return 1;
}

static void destroyMainWindow() {
    AppState.quitting = 1;
    PLTwindowDestroy(AppState.mainWindow);
}

int32_t ENGframe(int32_t ticks) {
    EngineStateRec& e = EngineState;
    e.frameStart = PLTnowMs();
    IMEsync();
    // An IME event (a composition, a candidate list) took keys the input tick will also
    // report: this frame's ticks clear their triggers, and the first one consumes the
    // event. (The original cleared them before the input tick, which recomputed them,
    // and never consumed it.)
    const bool imeEvent = TextEntryImeEvent != 0;

    FrameClock.lastTicks = 0;
    e.requestedTicks = ticks;
    int32_t remaining = ticks;
    while (remaining-- > 0) {
        if (GlobalVars[10] == 1) {
            destroyMainWindow();
            return 1;
        }
        if (AppState.drawing == 0) return 1;
        INPtick();
        if (imeEvent) {
            INPclearTriggers(1, 1, 0, 0);
            TextEntryImeEvent = 0;
        }
        if ((e.active == 1 && e.previouslyActive == 0) || e.quietRequest) {
            e.quietCountdown = 1000 / FrameClock.period;
            e.quietRequest = 0;
        }
        // A quiet tick ends its frame: the countdown is spread one tick a frame, so game
        // time goes on at its pace after a start, a switch or an activation instead of
        // leaping a second ahead inside one frame.
        if (e.quietCountdown > 0) {
            INPclearTriggers(1, 1, 0, 0);
            remaining = 0;
            e.quietCountdown--;
        }
        e.previouslyActive = e.active;
        if ((EXCprocess() & 1) == 0) {
            if (VMrunFrame() != 0) {
                destroyMainWindow();
                return 1;
            }
            MENUtick();
            CHIPupdateAll();
        }
        FrameClock.lastTicks++;
        SAVflushGlobal();  // the tick's changes of the global save, written once
        PLTaudioTick((uint32_t)FrameClock.period);  // the headless device renders the tick's sound
        e.frameDrawn = 0;
        if (SkipPageEndFlag) {
            SkipPageEndFlag = 0;
            break;
        }
    }
    FrameClock.lastLogicMs = (int32_t)(PLTnowMs() - e.frameStart);
    if (AppState.drawing == 0) return 1;

    CurrentPage = 0;
    // A movie that started in this frame's ticks stops the drawing only after this
    // frame: what the ticks hid, erased or moved before it started is drawn, and does not
    // stay on the screen round the movie (the original froze the page as it was).
    const bool movieStarted = MOVpageDue != 0 && NoDraw != 0;
    MOVpageDue = 0;
    if (movieStarted) NoDraw = 0;
    FRMbuildDrawList();
    FRMsortDrawList();
    const int32_t listedWithoutDrawing = NoDraw;
    ForceRedraw |= MOVpollEvents();
    if (listedWithoutDrawing && !NoDraw) {
        // The movie ended in the poll: the page is drawn whole in this frame, not the
        // one after (the list above was empty).
        FRMbuildDrawList();
        FRMsortDrawList();
    }
    int32_t base = FRMdrawBase();
    DirtyRectCount = 0;
    int32_t f = base == 1 ? (int32_t)0x80000000 : 0;
    int32_t overlay = FRMdrawOverlayCells(f) != 0;
    int32_t cursor = FRMdrawCursors(f + overlay) != 0;
    FRMclearDirty();
    FrameClock.lastDrawMs = (int32_t)(PLTnowMs() - e.frameStart) - FrameClock.lastLogicMs;

    if (base == 1) {
        DXGLpresent(CurrentPage, nullptr, 1);
    } else if (overlay || cursor) {
        if (DirtyRectCount > 0) DXGLpresent(CurrentPage, DirtyRects, DirtyRectCount > 16 ? 16 : DirtyRectCount);
        else DXGLpresent(CurrentPage, nullptr, 1);
    }
    if (movieStarted && MOVisPlaying()) NoDraw = 1;
    ForceRedraw = 0;
    e.frameDrawn = 1;
    PLTcursorAnimate(PLTnowMs());  // an animated system cursor moves on with the frames
    return 0;
}

// Traced, so that the shut-down order (hidden before the exit voice is waited for) shows.
static void hideMainWindow() {
    TRACE("hideMainWindow");
    PLTwindowShow(AppState.mainWindow, 0);
}

void ENGterm() {
    SAVflushGlobal();
    if (GlobalVars[23] & 0x10000) {
        if (SAVcaptureThumbnail()) SAVpushMemorySave();
    }
    int32_t character = ExitVoiceCharacter;
    if (character != 0) {
        int32_t selection = SAVgetGlobalValue(27);
        if (selection == 1) {
            if (character > 0) {
                selection = -1;
            } else {
                selection = -3;
                character = -character;
            }
        }
        SNDplaySysVoice(7, character, selection);
    }
    VMshutdown();
    FNTrelease();
    IMEdetach();
    MOVreset();
    DXGLrelease();
    hideMainWindow();
    if (ExitVoiceCharacter != 0) {
        // Bounded: a voice that never reports its end must not hold the exit for ever.
        uint32_t start = PLTnowMs();
        while (SNDisSysVoiceBusy(0) && PLTnowMs() - start < kExitVoiceWaitMs) PLTsleepMs(8);
    }
    OGGshutdown();
    DSLrelease();
    INPreleaseAll();
    SAVflushGlobal();  // whatever the shut-down itself changed
}

int FCLKstep() {
    uint32_t now = PLTnowMs();
    int32_t elapsed = (int32_t)(now - FrameClock.lastFrameTime);
    if (elapsed < FrameClock.period) {
        int32_t wait = FrameClock.period - elapsed - 1;
        if (wait > 0) PLTsleepMs((uint32_t)wait);
        else PLTidle();
        return -1;
    }
    FrameClock.lastFrameTime = now;
    int ticks = FCLKticksFor(elapsed);
    ENGframe(ticks);
    return ticks;
}
