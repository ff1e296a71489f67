// The engine's seam to the machine, in place of the Windows and DirectX interfaces.
// A few procedural calls per area, served by the backend chosen at start-up through
// one table of function pointers. Texts crossing this seam are code page 932; the
// layer converts them for the host. This header includes no engine header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct PLTrect {
    int32_t left, top, right, bottom;
};

// ------------------------------------------------------------------ windows and messages
using PLTwindow = uint32_t;  // 0 = none

struct PLTmsg {
    PLTwindow window;  // 0 for thread messages (the quit message)
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

using PLTwndProc = int64_t (*)(PLTwindow window, uint32_t message, uint64_t wParam, int64_t lParam);

// Message numbers of the window messages the engine handles.
enum : uint32_t {
    PLTM_NULL = 0x0000,
    PLTM_DESTROY = 0x0002,
    PLTM_MOVE = 0x0003,
    PLTM_ACTIVATE = 0x0006,
    PLTM_PAINT = 0x000F,
    PLTM_CLOSE = 0x0010,
    PLTM_QUIT = 0x0012,
    PLTM_ACTIVATEAPP = 0x001C,
    PLTM_SETCURSOR = 0x0020,
    PLTM_KEYDOWN = 0x0100,
    PLTM_KEYUP = 0x0101,
    PLTM_CHAR = 0x0102,
    PLTM_SYSKEYDOWN = 0x0104,
    PLTM_SYSKEYUP = 0x0105,
    PLTM_INITMENU = 0x0116,
    PLTM_SYSCOMMAND = 0x0112,
    PLTM_MOUSEWHEEL = 0x020A,
    PLTM_IME_STARTCOMPOSITION = 0x010D,
    PLTM_IME_ENDCOMPOSITION = 0x010E,
    PLTM_IME_COMPOSITION = 0x010F,
    PLTM_IME_SETCONTEXT = 0x0281,
    PLTM_IME_NOTIFY = 0x0282,
    PLTM_IME_CONTROL = 0x0283,
    PLTM_IME_COMPOSITIONFULL = 0x0284,
    PLTM_IME_SELECT = 0x0285,
    PLTM_IME_CHAR = 0x0286,
    PLTM_IME_KEYDOWN = 0x0290,
    PLTM_IME_KEYUP = 0x0291,
    PLTM_USER = 0x0400,  // private messages start here
};

// PLTM_SYSCOMMAND codes (wParam). The close box posts PLTSC_CLOSE.
enum : uint64_t { PLTSC_SIZE = 0xF000, PLTSC_MINIMIZE = 0xF020, PLTSC_MAXIMIZE = 0xF030, PLTSC_CLOSE = 0xF060 };
// PLTM_IME_COMPOSITION: what changed (lParam bits).
enum : int64_t {
    PLTGCS_COMPSTR = 0x0008,
    PLTGCS_COMPATTR = 0x0010,
    PLTGCS_CURSORPOS = 0x0080,
    PLTGCS_RESULTSTR = 0x0800,
};
// Message parameters:
// - PLTM_KEYDOWN/KEYUP/SYSKEYDOWN/SYSKEYUP: wParam the virtual key; lParam bits 0-15
//   a repeat count of 1, 16-23 the scan code, 24 an extended key, 29 Alt held, 30 the
//   key was down before, 31 a release.
// - PLTM_MOUSEWHEEL: bits 16-31 of wParam the signed distance (120 a notch, positive
//   away from the user); lParam the pointer in page coordinates (PLTpackPoint).
// - PLTM_PAINT: lParam the page rectangle to show again (PLTpackRect).
// - PLTM_ACTIVATEAPP: wParam 1 activated, 0 deactivated. PLTM_ACTIVATE: low word of
//   wParam 1 active, 0 inactive.
// - PLTM_MOVE: lParam the client area's top-left corner on the desktop (PLTpackPoint).
// - PLTM_CLOSE: a close from outside (a signal, the session ending); shuts down at once.
int64_t PLTpackRect(const PLTrect& r);
PLTrect PLTunpackRect(int64_t lParam);
int64_t PLTpackPoint(int x, int y);  // Windows-style: x in the low 16 bits, y above, both signed
void PLTunpackPoint(int64_t lParam, int* x, int* y);

int PLTwindowCreate(const char* title, PLTwndProc proc);  // handle, 0 on failure (hidden at first)
int PLTwindowAlive(PLTwindow w);
// Sends PLTM_DESTROY to the window procedure synchronously, then the window is gone:
// messages posted to it later are dropped.
void PLTwindowDestroy(PLTwindow w);
// Hiding the focused window deactivates it at once; showing it again reactivates it
// (PLTM_ACTIVATEAPP and PLTM_ACTIVATE sent before the call returns, as on Windows).
void PLTwindowShow(PLTwindow w, int show);
void PLTwindowMove(PLTwindow w, int x, int y, int width, int height);
void PLTwindowSetTitle(PLTwindow w, const char* title);
// The window's outer rectangle (frame included) and its client area, both on the
// desktop. 1 ok.
int PLTwindowRects(PLTwindow w, PLTrect* outer, PLTrect* client);

// The thread's message queue. Peek looks without removing (after letting the backend
// turn its native events into messages); get removes the first message.
bool PLTpeekMessage(PLTmsg* out);
bool PLTgetMessage(PLTmsg* out);
void PLTpostMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam);
void PLTpostQuit(int code);
int64_t PLTsendMessage(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t PLTdispatch(const PLTmsg* m);
// What the system does with a message the window procedure does not handle.
int64_t PLTdefWindowProc(PLTwindow w, uint32_t message, uint64_t wParam, int64_t lParam);

// ------------------------------------------------------------------ message boxes
// Button sets, icons and default buttons as the Windows message box takes them;
// results likewise.
enum : uint32_t {
    PLTMB_OK = 0x0,
    PLTMB_OKCANCEL = 0x1,
    PLTMB_ABORTRETRYIGNORE = 0x2,
    PLTMB_YESNOCANCEL = 0x3,
    PLTMB_YESNO = 0x4,
    PLTMB_RETRYCANCEL = 0x5,
    PLTMB_BUTTONMASK = 0xF,
    PLTMB_ICONERROR = 0x10,
    PLTMB_ICONQUESTION = 0x20,
    PLTMB_ICONEXCLAMATION = 0x30,
    PLTMB_ICONINFORMATION = 0x40,
    PLTMB_ICONMASK = 0xF0,
    PLTMB_DEFBUTTON2 = 0x100,
    PLTMB_DEFBUTTON3 = 0x200,
    PLTMB_DEFMASK = 0xF00,
};
enum : int { PLTID_OK = 1, PLTID_CANCEL = 2, PLTID_ABORT = 3, PLTID_RETRY = 4, PLTID_IGNORE = 5, PLTID_YES = 6, PLTID_NO = 7 };
int PLTmessageBox(PLTwindow owner, const char* text, const char* title, uint32_t type);

// The buttons of a box type, left to right: their results and UTF-8 labels, which of
// them is the default (Return), and which one Escape chooses (-1: none).
struct PLTboxButtons {
    int count;
    int ids[3];
    const char* labels[3];
    int defaultIndex;
    int escapeIndex;
};
PLTboxButtons PLTmessageBoxButtons(uint32_t type);
enum PLTboxIcon { PLTBOX_NONE, PLTBOX_ERROR, PLTBOX_WARNING, PLTBOX_INFORMATION };
PLTboxIcon PLTmessageBoxIcon(uint32_t type);

// ------------------------------------------------------------------ clock
uint32_t PLTnowMs();           // wrapping millisecond clock
void PLTsleepMs(uint32_t ms);
void PLTidle();                // the loop found nothing to do and will poll again at once
// The local date and time of day, in the fields and order of the Windows SYSTEMTIME
// record (weekday 0 = Sunday). Headless: a virtual calendar that moves with PLTnowMs.
struct PLTsystemTime {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
void PLTlocalTime(PLTsystemTime* out);
// The same in UTC. Headless has no time zone: its virtual calendar serves both.
void PLTutcTime(PLTsystemTime* out);

// ------------------------------------------------------------------ instance lock
// One running copy per user and game folder: an advisory lock on a file in the user's
// runtime folder, named after `name` and the game folder's device and inode (two games,
// or two copies of one game in different folders, run side by side).
// 1 = this process holds it, 0 = another copy holds it.
int PLTlockInstance(const char* name);
std::string PLTinstanceLockPath(const char* name);  // the lock file of the game folder now set
void PLTunlockInstance();
void PLTsetRuntimeDir(const char* hostDir);  // tests: a folder of their own

// ------------------------------------------------------------------ display
// Opens the display for a page of width x height: in the window, or fullscreen on the
// desktop with the page scaled and letterboxed. Called again, it switches the mode and
// keeps the screen's pixels. 1 ok.
int PLTdisplayOpen(int width, int height, int fullscreen);
void PLTdisplayClose();
// Shows the given rectangles (page coordinates; none = the whole page) of a 32-bit
// B,G,R,x page, moved by (dx, dy) on the screen. The x byte is ignored.
void PLTpresent(const uint32_t* page, int pitchBytes, int width, int height, const PLTrect* rects, int count,
                int dx, int dy);
void PLTsetVsync(int on);  // wait for the vertical blank when presenting
// The part of rectangle r of a width x height page that lands on a screenW x screenH
// screen when moved by (dx, dy), in page coordinates; empty (right <= left) when none.
PLTrect PLTpresentClip(PLTrect r, int width, int height, int screenW, int screenH, int dx, int dy);
// Copies that part onto a screenW x screenH screen buffer; returns the screen
// rectangle written (empty when none). For the backends.
PLTrect PLTpresentCopy(const uint32_t* page, int pitchBytes, int width, int height, PLTrect r, uint32_t* screen,
                       int screenW, int screenH, int dx, int dy);

// The page's place in a window of windowW x windowH: as large as fits with the page's
// shape kept, centred (black bars on the other sides).
PLTrect PLTpageRect(int windowW, int windowH, int pageW, int pageH);
// A window point in page coordinates, clamped to the page; and back (the middle of the
// page pixel). Unclamped, a point outside the window or in a bar lies outside the page.
void PLTwindowToPage(const PLTrect& pageRect, int pageW, int pageH, int wx, int wy, int* px, int* py);
void PLTwindowToPageUnclamped(const PLTrect& pageRect, int pageW, int pageH, int wx, int wy, int* px, int* py);
void PLTpageToWindow(const PLTrect& pageRect, int pageW, int pageH, int px, int py, int* wx, int* wy);

// ------------------------------------------------------------------ desktop
void PLTdesktopSize(int* width, int* height);  // the desktop's size in pixels
PLTrect PLTworkArea();                          // the desktop less its panels

// ------------------------------------------------------------------ keyboard
// Keys by DirectInput key code (0x01 Escape ... 0xDD Apps): the state of all 256 (0x80
// down) and the presses and releases in the order they came since the last read, so a
// tap between two reads shows both. At most kPLTinputBuffer events wait; older ones are
// dropped past that.
constexpr int kPLTinputBuffer = 256;
struct PLTkeyEvent {
    uint8_t code;
    uint8_t down;  // 1 press, 0 release
};
void PLTkeyState(uint8_t state[256]);
int PLTkeyEvents(PLTkeyEvent* out, int max);  // takes up to max; the number taken
// The virtual key of a key code (0 where there is none) and back, on the US layout.
uint8_t PLTkeyToVirtual(uint8_t code);
uint8_t PLTvirtualToKey(uint8_t vk);

// ------------------------------------------------------------------ mouse
// Positions are in page coordinates (0..799, 0..599 for the 800x600 page) whatever the
// window's size or mode. Buttons: 0 left, 1 right, 2 middle, 3 X1, 4 X2.
enum : uint8_t { PLTMOUSE_BUTTON = 0, PLTMOUSE_WHEEL = 1, PLTMOUSE_HWHEEL = 2 };
struct PLTmouseEvent {
    uint8_t kind;    // PLTMOUSE_...
    uint8_t button;  // PLTMOUSE_BUTTON: which
    uint8_t down;    // PLTMOUSE_BUTTON: 1 press, 0 release
    int32_t delta;   // wheels: notches, positive up (away from the user) or right
};
void PLTmousePos(int* x, int* y);  // where the last event left the pointer
// The system pointer now, read from the window system each time, in page coordinates
// and not clamped: outside the window or in a bar it lies outside the page. The last
// event's position when the backend cannot read the pointer.
void PLTpointerPos(int* x, int* y);
uint32_t PLTmouseButtons();  // held now, bit n = button n
int PLTmouseEvents(PLTmouseEvent* out, int max);
void PLTwarpPointer(int x, int y);  // page coordinates

// ------------------------------------------------------------------ joysticks
// Two joysticks, attached and detached while running. Axes 0-5 are X, Y, Z, Rx, Ry,
// Rz from 0 to 0xFFFF (0x8000 the middle); 32 buttons; one point-of-view hat in
// hundredths of a degree clockwise from up, 0xFFFFFFFF when centred.
constexpr int kPLTjoysticks = 2;
struct PLTjoyState {
    int32_t attached;
    int32_t axes[6];
    uint32_t buttons;
    uint32_t pov;
};
enum : uint8_t { PLTJOY_AXIS = 0, PLTJOY_BUTTON = 1, PLTJOY_POV = 2 };
struct PLTjoyEvent {
    uint8_t joy;    // 0 or 1
    uint8_t kind;   // PLTJOY_...
    uint8_t index;  // axis 0-5 or button 0-31
    uint32_t value; // axis position, 0x80/0 for a button, the hat's angle
};
int PLTjoyGet(int joy, PLTjoyState* out);  // 1 when attached (out is filled either way)
int PLTjoyEvents(PLTjoyEvent* out, int max);
uint32_t PLTjoyGeneration();  // changes whenever a joystick comes or goes

// ------------------------------------------------------------------ text input
// The input method: open or closed (typed text arrives only while open); the string
// being composed, code page 932, with the caret and one attribute per byte (0 input,
// 1 the clause being converted, 2 converted text around it; the IME's codes 3-5 come
// only from a scripted input method); and the finished strings. Changes are also posted as
// PLTM_IME_STARTCOMPOSITION / PLTM_IME_COMPOSITION / PLTM_IME_ENDCOMPOSITION.
enum : uint8_t { PLTATTR_INPUT = 0, PLTATTR_TARGET = 1, PLTATTR_CONVERTED = 2 };
void PLTtextInputOpen(int open);
int PLTtextInputIsOpen();
void PLTtextInputRect(const PLTrect& pageRect);  // where the candidate list may go
// Copies the composition (terminated, cut at a character) and its attributes; returns
// its length in bytes. caret: byte offset of the caret.
int PLTtextComposition(char* out, int cap, uint8_t* attrs, int* caret);
// Takes the finished text (terminated, cut at a character); returns its length.
int PLTtextResult(char* out, int cap);

// ------------------------------------------------------------------ cursor
// The pointer's look: none, the system arrow, or a cursor made from RGBA frames
// (R,G,B,A bytes, straight alpha) with a hotspot each and a sequence of steps.
constexpr int PLTCURSOR_NONE = 0;
constexpr int PLTCURSOR_ARROW = -1;
struct PLTcursorFrame {
    const uint8_t* rgba;
    int width, height;
    int hotX, hotY;
};
struct PLTcursorStep {
    int frame;
    uint32_t delayMs;  // at least 1
};
// A handle above 0, or 0 when the frames are bad.
int PLTcursorCreate(const PLTcursorFrame* frames, int frameCount, const PLTcursorStep* steps, int stepCount);
void PLTcursorFree(int cursor);
void PLTcursorSet(int cursor);        // PLTCURSOR_NONE, PLTCURSOR_ARROW or a handle
int PLTcursorCurrent();
void PLTcursorAnimate(uint32_t nowMs); // the frame driver's call: moves the animation on

// ------------------------------------------------------------------ game folder
void PLTsetGameFolder(const char* hostPath);  // host encoding (UTF-8)
const char* PLTgameFolder();                  // host path, no trailing slash
// What the game folder is on the host: a folder with something in it, an empty folder,
// something else (a file), or nothing at all.
enum PLTfolderState { PLTFOLDER_OK, PLTFOLDER_EMPTY, PLTFOLDER_NOT_A_FOLDER, PLTFOLDER_MISSING };
PLTfolderState PLTgameFolderState();
std::string PLTgameFolderAbsolute();  // the folder's absolute path, links resolved (as given when that fails)

// ------------------------------------------------------------------ audio
// A software mixer in place of sound buffers. A voice holds PCM of its own format
// (1-8 channels of unsigned 8-bit or signed 16-bit samples, interleaved, at any rate
// from 100 to 768000 Hz) and plays it, resampled and downmixed, into the output device.
// All voice calls may come from any thread; one lock guards the voices.
using PLTvoice = uint32_t;  // 0 = none
struct PLTaudioFormat {
    int32_t rate;
    int32_t channels;
    int32_t bits;
};
// Opens the output device (the backend's: a real device, or headless rendering on
// demand) in the given format: 1 or 2 channels of 8 or 16 bits. 1 ok. Voices live
// independently of the device; without one, nothing advances.
int PLTaudioOpen(const PLTaudioFormat& format);
void PLTaudioClose();
int PLTaudioIsOpen();
PLTaudioFormat PLTaudioDeviceFormat();  // {0, 0, 0} while closed
// One logic tick of ms milliseconds has passed: the headless device renders exactly
// that much (the remainder of a frame carried to the next tick); a real device plays
// on its own and ignores it.
void PLTaudioTick(uint32_t ms);
// Called by the headless device before each tick's rendering, so that producers
// feeding voices from their own threads can be waited for (deterministic output).
void PLTaudioSetBarrier(void (*barrier)());

// The voice's buffer of bytes (a whole number of frames; at least one frame). 0 on a
// bad format or size.
PLTvoice PLTvoiceCreate(const PLTaudioFormat& format, uint32_t bytes);
void PLTvoiceFree(PLTvoice v);
// Copies bytes into the buffer at a byte offset, wrapping at its end (at most one
// buffer's worth); returns the bytes copied.
uint32_t PLTvoiceWrite(PLTvoice v, uint32_t offset, const void* data, uint32_t bytes);
// Plays from the current position; a one-shot voice stops at its end and rewinds to
// frame 0, a looping one goes on at frame 0. Resets the played-frame counter.
int PLTvoicePlay(PLTvoice v, int looping);
int PLTvoiceStop(PLTvoice v);                   // keeps the position
int PLTvoiceSetPosition(PLTvoice v, uint32_t frame);
// Loop points in frames: after frame loopEnd - 1 the voice plays frame max(loopStart, 0),
// looping or not. loopEnd <= 0: none; a loop end past the buffer is clamped to it.
int PLTvoiceSetLoop(PLTvoice v, int32_t loopStart, int32_t loopEnd);
// Volume in hundredths of a decibel (0 full, -10000 silent, clamped to that range).
// Pan likewise (-10000..10000): p > 0 attenuates the left side by p/100 dB, p < 0 the
// right side by -p/100 dB; +-10000 silences that side.
int PLTvoiceSetVolume(PLTvoice v, int32_t volume);
int PLTvoiceSetPan(PLTvoice v, int32_t pan);
struct PLTvoiceState {
    int32_t playing;
    uint32_t position;      // the play cursor in frames
    uint64_t framesPlayed;  // frames consumed since the last play, loops included
    uint32_t frames;        // the buffer's length in frames
};
int PLTvoiceGetState(PLTvoice v, PLTvoiceState* out);  // 1 when the voice exists
// Notification positions (frames, at most kPLTvoiceNotifies): when the cursor moves past
// position i, fn (user, i) is called from inside the mixer, with the voice lock held: it
// must not call the voice functions. Returning PLTNOTIFY_STOP stops the voice and rewinds
// it to frame 0. count 0 removes them.
constexpr int kPLTvoiceNotifies = 8;
enum : int { PLTNOTIFY_GO_ON = 0, PLTNOTIFY_STOP = 1 };
using PLTvoiceNotifyFn = int (*)(void* user, int index);
int PLTvoiceSetNotify(PLTvoice v, const uint32_t* positions, int count, PLTvoiceNotifyFn fn, void* user);

// The device side, for the backends: mixes the playing voices into frames of the
// given layout (1 or 2 channels; 8-bit unsigned or 16-bit signed samples) at the
// device's rate, advancing them; silence while nothing plays.
void PLTmixRender(void* out, int frames, int channels, int bits);
void PLTaudioRunBarrier();  // the barrier set above, if any
// The device functions of a backend.
struct PLTaudioDevice {
    int (*open)(const PLTaudioFormat& format);
    void (*close)();
    void (*tick)(uint32_t ms);
};

// ------------------------------------------------------------------ movies
// Movies in place of the filter graphs. A movie is a window over the page (a rectangle
// in page coordinates, scaled and letterboxed with it, drawn above the last presented
// page) showing up to kPLTmovieSources sources mixed with alpha; source 0 fills the
// window, the others sit at their own normalised rectangles. Sound goes into mixer
// voices; the audio clock leads (a wall clock when there is no sound) and late frames
// are dropped. Positions are in 100 ns units. Decoding and the windows move on in
// PLTmovieUpdate, once per frame, on the main thread.
using PLTmovie = uint32_t;  // 0 = none
constexpr int kPLTmovieSources = 4;
// Where a source's bytes come from: a host file, or a memory block that the caller
// keeps unchanged until the movie is closed.
struct PLTmovieSource {
    const char* hostPath;
    const void* data;
    size_t size;
};
// Stream 0 of a new movie, stopped at its start with its window hidden; 0 when the
// source is not a movie that can be played (only MPEG system streams are).
PLTmovie PLTmovieOpen(const PLTmovieSource& source);
void PLTmovieClose(PLTmovie m);
// A further source at (left, top, right, bottom) of the window, 0-1, with its alpha.
// 1 when added; a fifth source is refused.
int PLTmovieAddSource(PLTmovie m, const PLTmovieSource& source, float left, float top, float right, float bottom,
                      float alpha);
int PLTmovieVideoSize(PLTmovie m, int* width, int* height);  // source 0's picture; 1 ok
int PLTmovieSetWindow(PLTmovie m, const PLTrect& pageRect, int visible);
int PLTmovieSetVolume(PLTmovie m, int32_t volume, int32_t pan);  // as the voices take them
int PLTmoviePlay(PLTmovie m);   // runs on from where it stands
int PLTmoviePause(PLTmovie m);  // holds the picture
int PLTmovieStop(PLTmovie m);   // holds the picture and the position
int PLTmovieSeek(PLTmovie m, int64_t position);  // every source; clears the end
int64_t PLTmoviePosition(PLTmovie m);             // -1 when there is no movie
int PLTmovieEnded(PLTmovie m);  // 1 once every source has reached its end
void PLTmovieUpdate();          // every movie: decode what is due, show the windows
// The movie layer behind the calls above: FFmpeg unless a test puts its own in place
// (null restores FFmpeg).
struct PLTmovieBackend {
    PLTmovie (*open)(const PLTmovieSource& source);
    void (*close)(PLTmovie m);
    int (*addSource)(PLTmovie m, const PLTmovieSource& source, float left, float top, float right, float bottom,
                     float alpha);
    int (*videoSize)(PLTmovie m, int* width, int* height);
    int (*setWindow)(PLTmovie m, const PLTrect& pageRect, int visible);
    int (*setVolume)(PLTmovie m, int32_t volume, int32_t pan);
    int (*play)(PLTmovie m);
    int (*pause)(PLTmovie m);
    int (*stop)(PLTmovie m);
    int (*seek)(PLTmovie m, int64_t position);
    int64_t (*position)(PLTmovie m);
    int (*ended)(PLTmovie m);
    void (*update)();
};
void PLTmovieUse(const PLTmovieBackend* backend);

// Temporary copies of movies held in archives, in a private folder (mode 0700) of the
// system's temporary folder made on first use. Create makes fileName there exclusively
// (never over an existing file, no symlink followed) and writes all size bytes; the
// host path goes to path. 1 ok; 0 when the name is taken or the write fails (nothing is
// left behind). Delete removes a file of that folder only; 1 when removed.
int PLTtempCreate(const char* fileName, const void* data, size_t size, char* path, size_t cap);
int PLTtempDelete(const char* path);

// The movie windows as the display shows them: B,G,R,x pictures of their rectangle's
// size at page rectangles, drawn in order above the last presented page. Each call
// replaces the whole list (count 0: none) and shows the screen again. The pixels are
// copied.
struct PLToverlay {
    const uint32_t* pixels;
    int width, height;  // of the picture, = the rectangle's size
    PLTrect pageRect;
};
void PLTdisplayOverlays(const PLToverlay* list, int count);
// The page with the overlays drawn over it, for the backends: out = base, then each
// overlay clipped to the width x height page.
void PLToverlayCompose(const uint32_t* base, uint32_t* out, int width, int height, const PLToverlay* list, int count);

// ------------------------------------------------------------------ backend
struct PLTbackend {
    const char* name;
    int (*init)();
    void (*shutdown)();
    uint32_t (*nowMs)();
    void (*sleepMs)(uint32_t ms);
    void (*idle)();
    void (*pumpEvents)();  // native events -> PLTpostMessage
    int (*windowCreate)(PLTwindow w, const char* titleUtf8);
    void (*windowDestroy)(PLTwindow w);
    void (*windowShow)(PLTwindow w, int show);
    void (*windowMove)(PLTwindow w, int x, int y, int width, int height);
    void (*windowSetTitle)(PLTwindow w, const char* titleUtf8);
    int (*messageBox)(PLTwindow owner, const char* textUtf8, const char* titleUtf8, uint32_t type);
    int (*displayOpen)(int width, int height, int fullscreen);
    void (*displayClose)();
    void (*present)(const uint32_t* page, int pitchBytes, int width, int height, const PLTrect* rects, int count,
                    int dx, int dy);
    void (*setVsync)(int on);
    int (*windowRects)(PLTwindow w, PLTrect* outer, PLTrect* client);
    void (*desktop)(int* width, int* height, PLTrect* workArea);
    void (*warpPointer)(int x, int y);  // page coordinates
    void (*textInputOpen)(int open);
    void (*textInputRect)(const PLTrect& pageRect);
    // The native cursor for frame f of cursor c (c > 0), or arrow / none.
    int (*cursorMake)(int c, int f, const PLTcursorFrame& frame);
    void (*cursorDrop)(int c);
    void (*cursorShow)(int c, int f);
    void (*localTime)(PLTsystemTime* out);  // null: the host's local time
    const PLTaudioDevice* audio;  // null: no sound device
    int (*pointerPos)(int* x, int* y);  // the system pointer, page coordinates; 0 when unknown
    void (*overlays)(const PLToverlay* list, int count);  // the movie windows (PLTdisplayOverlays)
};

// Selects the backend; its init runs here. 1 ok, 0 when the backend cannot start.
int PLTinit(const PLTbackend* backend);
void PLTshutdown();
const PLTbackend* PLTcurrent();

// ------------------------------------------------------------------ fonts
// Japanese outline faces of fixed pitch (fontconfig's mono and dual spacing both count),
// one entry per localised family name, in code page 932, sorted by name. Created fonts
// draw one character at a time, bi-level (never anti-aliased), glyphs cached.
constexpr int kPLTfaceNameSize = 32;  // bytes of a face name, terminator included
struct PLTfontFace {
    char name[kPLTfaceNameSize];
    uint8_t charset;         // 128 (Shift-JIS)
    uint8_t pitchAndFamily;  // bit 0 fixed pitch
    uint8_t outline;         // 1 for an outline (TrueType or OpenType) face
};
// Copies up to max faces; returns how many there are.
int PLTfontFaces(PLTfontFace* out, int max);
// A font of a listed face (null or unknown: a font without glyphs) with the cell height
// (ascent + descent), the half-width advance (0 or less: the face's own proportions) and
// the weight (600 and above: bold, synthetic where the face has none). A handle above 0,
// 0 when no font can be made.
int PLTfontCreate(const char* face, int height, int width, int weight);
void PLTfontDestroy(int font);
struct PLTfontMetrics {
    int height;        // the cell height
    int ascent;
    int maxCharWidth;  // the full-width advance plus the bold widening
};
int PLTfontGetMetrics(int font, PLTfontMetrics* out);  // 1 ok
// Draws one character (1 or 2 code page 932 bytes) with its cell's top-left corner at
// (x, y) into a buffer of w x h 32-bit pixels (pitch in pixels): set pixels become fg;
// with opaque, the cell (the advance by the font's height) is first filled with bg.
// Clipped to the buffer. Returns the character's advance.
int PLTfontDraw(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y,
                uint32_t fg, int opaque, uint32_t bg);
// The same character drawn at each of n offsets (dx, dy pairs, at most 32 pixels each
// way) from (x, y) in fg without a background, in one pass: the pixels of n transparent
// PLTfontDraw calls. The union is kept with the glyph. 0 when the font layer cannot
// (the caller then draws the offsets one by one), else 1.
int PLTfontDrawUnion(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y,
                     uint32_t fg, const int16_t* offsets, int n);
// The font layer behind the calls above: fontconfig and FreeType unless a test puts its
// own in place (null restores the system's).
struct PLTfontBackend {
    int (*faces)(PLTfontFace* out, int max);
    int (*create)(const char* face, int height, int width, int weight);
    void (*destroy)(int font);
    int (*metrics)(int font, PLTfontMetrics* out);
    int (*draw)(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y,
                uint32_t fg, int opaque, uint32_t bg);
    // May be null: outlines are then drawn through draw, offset by offset.
    int (*drawUnion)(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y,
                     uint32_t fg, const int16_t* offsets, int n);
};
void PLTfontUse(const PLTfontBackend* backend);
