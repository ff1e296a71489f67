// The input areas shared by the backends: key state and buffered key events by
// DirectInput key code, the mouse in page coordinates with buffered buttons and wheel,
// two joysticks, and the input method's strings. Backends feed them (feed.h); the
// engine reads them once per tick (platform.h).
#include "platform/feed.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Reading may lag behind feeding, so the queue holds at most kPLTinputBuffer entries. A lost event
// doesn't affect the state variables, which are updated apart from the queue.
template <class T>
void pushBounded(std::deque<T>& q, const T& e) {
    if (q.size() >= (size_t)kPLTinputBuffer) q.pop_front();  // the oldest is lost, as with a full device buffer
    q.push_back(e);
}

// Oldest first; what doesn't fit in max stays queued for the next call. A max of zero or less
// takes nothing and leaves out untouched.
template <class T>
int takeEvents(std::deque<T>& q, T* out, int max) {
    int n = 0;
    while (n < max && !q.empty()) {
        out[n++] = q.front();
        q.pop_front();
    }
    return n;
}

// Indexed by DirectInput key code: 0x80 while held, 0 when up. PLTkeyState hands out this array as
// it is.
uint8_t g_keys[256];
std::deque<PLTkeyEvent> g_keyEvents;
int g_mouseX, g_mouseY;
// Bit b is set while button b is held, for buttons 0 to 4.
uint32_t g_mouseHeld;
std::deque<PLTmouseEvent> g_mouseEvents;
// A joystick at rest: axes in the middle, no button, the hat centred.
constexpr PLTjoyState kJoyIdle{0, {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000}, 0, 0xFFFFFFFFu};
// Static initialisation leaves the axes at 0, not in the middle; PLTfeedReset has to run first to
// bring them to kJoyIdle.
PLTjoyState g_joy[kPLTjoysticks];
std::deque<PLTjoyEvent> g_joyEvents;
// Goes up by one at each attach or detach, so a reader can compare it with the last value seen to
// notice a change.
uint32_t g_joyGeneration;

bool g_focused;          // the window has the focus, as far as the engine was told
// Kept apart from g_focused so that a later show gives back only a focus that the hide took.
bool g_focusTakenByHide;  // the engine's own hide took it

bool g_textOpen;
std::string g_comp;             // code page 932
// Must stay the same length as g_comp, because PLTtextComposition copies as many attributes as it
// copied text bytes.
std::vector<uint8_t> g_compAttr; // one per byte
// A byte offset into g_comp, although backends report the caret in characters.
int g_compCaret;
std::string g_result;
constexpr size_t kTextCap = 4096;

// US-layout virtual keys by DirectInput key code.
uint8_t g_keyToVk[256];
// 0 means that no key has this virtual key, which is also how the table builder recognises a free
// slot.
uint8_t g_vkToKey[256];

struct KeyPair {
    uint8_t code, vk;
};
// Order matters where two keys share a virtual key: 0x1C and 0x9C both give 0x0D, and the reverse
// table keeps 0x1C because it is listed first.
constexpr KeyPair kKeyPairs[] = {
    {0x01, 0x1B}, {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'},
    {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'}, {0x0C, 0xBD}, {0x0D, 0xBB}, {0x0E, 0x08}, {0x0F, 0x09},
    {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'}, {0x16, 'U'}, {0x17, 'I'},
    {0x18, 'O'}, {0x19, 'P'}, {0x1A, 0xDB}, {0x1B, 0xDD}, {0x1C, 0x0D}, {0x1D, 0x11}, {0x1E, 'A'},
    {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'}, {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'},
    {0x27, 0xBA}, {0x28, 0xDE}, {0x29, 0xC0}, {0x2A, 0x10}, {0x2B, 0xDC}, {0x2C, 'Z'}, {0x2D, 'X'},
    {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'}, {0x33, 0xBC}, {0x34, 0xBE},
    {0x35, 0xBF}, {0x36, 0x10}, {0x37, 0x6A}, {0x38, 0x12}, {0x39, 0x20}, {0x3A, 0x14}, {0x3B, 0x70},
    {0x3C, 0x71}, {0x3D, 0x72}, {0x3E, 0x73}, {0x3F, 0x74}, {0x40, 0x75}, {0x41, 0x76}, {0x42, 0x77},
    {0x43, 0x78}, {0x44, 0x79}, {0x45, 0x90}, {0x46, 0x91}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69},
    {0x4A, 0x6D}, {0x4B, 0x64}, {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B}, {0x4F, 0x61}, {0x50, 0x62},
    {0x51, 0x63}, {0x52, 0x60}, {0x53, 0x6E}, {0x56, 0xE2}, {0x57, 0x7A}, {0x58, 0x7B}, {0x64, 0x7C},
    {0x65, 0x7D}, {0x66, 0x7E}, {0x70, 0x15}, {0x73, 0xE2}, {0x79, 0x1C}, {0x7B, 0x1D}, {0x7D, 0xDC},
    {0x9C, 0x0D}, {0x9D, 0x11}, {0xA0, 0xAD}, {0xAE, 0xAE}, {0xB0, 0xAF}, {0xB5, 0x6F}, {0xB7, 0x2C},
    {0xB8, 0x12}, {0xC5, 0x13}, {0xC7, 0x24}, {0xC8, 0x26}, {0xC9, 0x21}, {0xCB, 0x25}, {0xCD, 0x27},
    {0xCF, 0x23}, {0xD0, 0x28}, {0xD1, 0x22}, {0xD2, 0x2D}, {0xD3, 0x2E}, {0xDB, 0x5B}, {0xDC, 0x5C},
    {0xDD, 0x5D}, {0xDF, 0x5F},
};

const bool g_tables = [] {
    for (const KeyPair& p : kKeyPairs) {
        g_keyToVk[p.code] = p.vk;
        if (!g_vkToKey[p.vk]) g_vkToKey[p.vk] = p.code;  // the first (main-block) key wins
    }
    // The left and right forms of Shift, Ctrl and Alt.
    const uint8_t sides[6] = {0x2A, 0x36, 0x1D, 0x9D, 0x38, 0xB8};
    // These are one-way entries: 0xA1 leads to key 0x36, while key 0x36 still translates to the
    // general 0x10.
    for (int i = 0; i < 6; i++) g_vkToKey[0xA0 + i] = sides[i];
    return true;
}();

bool altHeld() { return g_keys[0x38] || g_keys[0xB8]; }
bool ctrlHeld() { return g_keys[0x1D] || g_keys[0x9D]; }

// Goes through the feed functions so that the engine gets the same events and messages as for real
// releases. With Alt (0x38) and F (0x21) held, F is released first and still counts as a system
// key.
void releaseAll(PLTwindow w) {
    for (int c = 1; c < 256; c++)
        if (g_keys[c]) PLTfeedKey(w, (uint8_t)c, 0, 0);
    for (uint8_t b = 0; b < 5; b++)
        if (g_mouseHeld & (1u << b)) PLTfeedMouseButton(b, 0);
}

bool validJoy(int joy) { return joy >= 0 && joy < kPLTjoysticks; }

// Byte offset in a code page 932 string of the character with index chars (clamped).
size_t byteOfChar(const std::string& s, int chars) {
    // Walks from the start because characters take one or two bytes. For a two-byte character
    // followed by "a", index 1 gives 2; an index past the end gives the full length, a negative
    // one 0.
    const char* p = s.c_str();
    for (int i = 0; i < chars && *p; i++) p = SJISnext(p);
    return (size_t)(p - s.c_str());
}

// The length of the longest run of whole characters at the start of code page 932 text
// s that fits max bytes.
size_t fitLength(const std::string& s, size_t max) {
    const char* p = s.c_str();
    while (*p) {
        const char* q = SJISnext(p);
        // Two double-byte characters with max 3 give 2, since the second would end at byte 4.
        if ((size_t)(q - s.c_str()) > max) break;
        p = q;
    }
    return (size_t)(p - s.c_str());
}

// Code page 932 text cut to fit cap bytes with the terminator, at a character.
int copyOut(const std::string& s, char* out, int cap) {
    // One byte is set aside for the terminator, so a cap of 1 writes just that and returns 0.
    if (!out || cap <= 0) return 0;
    const size_t n = fitLength(s, (size_t)cap - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return (int)n;
}

std::string toSjisBounded(const char* utf8) {
    std::string s = SJISfromUtf8(utf8 ? utf8 : "");
    if (s.size() > kTextCap) s.resize(fitLength(s, kTextCap));
    return s;
}

}  // namespace

// ------------------------------------------------------------------ feeding
void PLTfeedReset() {
    // Starting as focused means that a first report of gained focus changes nothing, while a first
    // loss is acted on.
    g_focused = true;
    g_focusTakenByHide = false;
    std::memset(g_keys, 0, sizeof g_keys);
    g_keyEvents.clear();
    g_mouseX = g_mouseY = 0;
    g_mouseHeld = 0;
    g_mouseEvents.clear();
    for (PLTjoyState& j : g_joy) j = kJoyIdle;
    g_joyEvents.clear();
    g_joyGeneration = 0;
    g_textOpen = false;
    g_comp.clear();
    g_compAttr.clear();
    g_compCaret = 0;
    g_result.clear();
}

void PLTfeedKey(PLTwindow w, uint8_t code, int down, int repeat) {
    if (code == 0) return;
    // Taken before the state changes, since bit 30 of the message tells whether the key was down
    // beforehand.
    bool wasDown = g_keys[code] != 0;
    // Auto-repeat leaves the state and the buffered events alone but still goes on to post a
    // message.
    if (!repeat && wasDown != (down != 0)) {
        g_keys[code] = down ? 0x80 : 0;
        pushBounded(g_keyEvents, PLTkeyEvent{code, (uint8_t)(down ? 1 : 0)});
    } else if (!down && !wasDown) {
        return;  // a release of a key never pressed (pressed before the window had focus)
    }
    uint8_t vk = g_keyToVk[code];
    if (!vk || !w) return;
    // Alt alone, F10, and keys with Alt (not AltGr) held are system keys.
    bool sys = (altHeld() && !ctrlHeld()) || vk == 0x12 || vk == 0x79;
    // Repeat count 1, the scan code from bit 16 and the extended flag in bit 24. Pressing 0xC8
    // gives 0x01480001; its release adds bits 30 and 31, giving 0xC1480001.
    int64_t lp = 1 | ((int64_t)(code & 0x7F) << 16) | ((int64_t)(code & 0x80 ? 1 : 0) << 24);
    // The state is already updated here, so releasing the only held Alt leaves this bit clear; the
    // test for 0x12 above still makes it a system key.
    if (altHeld()) lp |= (int64_t)1 << 29;
    if (wasDown) lp |= (int64_t)1 << 30;
    if (!down) lp |= (int64_t)1 << 31;
    uint32_t msg = down ? (sys ? PLTM_SYSKEYDOWN : PLTM_KEYDOWN) : (sys ? PLTM_SYSKEYUP : PLTM_KEYUP);
    PLTpostMessage(w, msg, vk, lp);
}

void PLTfeedMouseMove(int x, int y) {
    g_mouseX = x;
    g_mouseY = y;
}

void PLTfeedMouseButton(uint8_t button, int down) {
    if (button >= 5) return;
    uint32_t bit = 1u << button;
    // Repeated reports are dropped, so the buffered presses and releases of a button alternate.
    if (((g_mouseHeld & bit) != 0) == (down != 0)) return;
    g_mouseHeld = down ? (g_mouseHeld | bit) : (g_mouseHeld & ~bit);
    pushBounded(g_mouseEvents, PLTmouseEvent{PLTMOUSE_BUTTON, button, (uint8_t)(down ? 1 : 0), 0});
}

void PLTfeedWheel(PLTwindow w, int notches, int horizontal) {
    if (notches == 0) return;
    // 273 x 120 is 32760, which still fits a signed 16-bit value; 274 x 120 would not.
    notches = std::clamp(notches, -273, 273);  // the message's distance is 16 bits
    pushBounded(g_mouseEvents, PLTmouseEvent{horizontal ? PLTMOUSE_HWHEEL : PLTMOUSE_WHEEL, 0, 0, notches});
    if (!horizontal && w) {
        // The distance goes into the high word. The step through uint16_t stops sign extension: -1
        // notch is -120, or 0xFF88, giving 0xFF880000.
        uint64_t wp = (uint64_t)(uint16_t)(int16_t)(notches * 120) << 16;
        PLTpostMessage(w, PLTM_MOUSEWHEEL, wp, PLTpackPoint(g_mouseX, g_mouseY));
    }
}

namespace {
// With now set the messages are sent, otherwise posted. g_focused changes before either, so a
// repeated report arriving while a message is handled returns at once.
void focusChanged(PLTwindow w, int active, bool now) {
    if (g_focused == (active != 0)) return;  // told twice (the hide already said so)
    g_focused = active != 0;
    // A key let go while another window has the focus may not be reported here, and would
    // otherwise stay held.
    if (!active) releaseAll(w);
    if (!w) return;
    if (now) {
        PLTsendMessage(w, PLTM_ACTIVATEAPP, active ? 1 : 0, 0);
        PLTsendMessage(w, PLTM_ACTIVATE, active ? 1 : 0, 0);
    } else {
        PLTpostMessage(w, PLTM_ACTIVATEAPP, active ? 1 : 0, 0);
        PLTpostMessage(w, PLTM_ACTIVATE, active ? 1 : 0, 0);
    }
}
}  // namespace

// After a hide, a report of loss finds g_focused already false and keeps the flag, so the show can
// restore the focus. A report of gain clears it, and the show then has nothing to do.
void PLTfeedFocus(PLTwindow w, int active) {
    // A late report of the loss the hide caused leaves the show to give the focus back.
    if (active || g_focused) g_focusTakenByHide = false;
    focusChanged(w, active, false);
}

void PLTfocusOnShow(PLTwindow w, int show) {
    if (!show) {
        // A hide without the focus takes nothing, so the next show must not claim it; a second
        // hide in a row leaves the first one's flag standing.
        if (!g_focused) return;
        g_focusTakenByHide = true;
        focusChanged(w, 0, true);
    } else if (g_focusTakenByHide) {
        g_focusTakenByHide = false;
        focusChanged(w, 1, true);
    }
}

void PLTfeedJoyAttach(int joy, int attached) {
    if (!validJoy(joy)) return;
    PLTjoyState& j = g_joy[joy];
    if ((j.attached != 0) == (attached != 0)) return;
    // Both directions start from rest, so buttons held at a detach don't survive it. No release
    // events are queued for them; the generation is the signal.
    j = kJoyIdle;
    j.attached = attached ? 1 : 0;
    g_joyGeneration++;
}

void PLTfeedJoyAxis(int joy, int axis, int32_t value) {
    if (!validJoy(joy) || !g_joy[joy].attached || axis < 0 || axis >= 6) return;
    // Clamping before the comparison makes 70000 followed by 80000 a single event of 65535.
    value = std::clamp(value, 0, 0xFFFF);
    if (g_joy[joy].axes[axis] == value) return;
    g_joy[joy].axes[axis] = value;
    pushBounded(g_joyEvents, PLTjoyEvent{(uint8_t)joy, PLTJOY_AXIS, (uint8_t)axis, (uint32_t)value});
}

void PLTfeedJoyButton(int joy, int button, int down) {
    if (!validJoy(joy) || !g_joy[joy].attached || button < 0 || button >= 32) return;
    uint32_t bit = 1u << button;
    uint32_t& b = g_joy[joy].buttons;
    if (((b & bit) != 0) == (down != 0)) return;
    b = down ? (b | bit) : (b & ~bit);
    pushBounded(g_joyEvents, PLTjoyEvent{(uint8_t)joy, PLTJOY_BUTTON, (uint8_t)button, down ? 0x80u : 0u});
}

void PLTfeedJoyPov(int joy, uint32_t pov) {
    if (!validJoy(joy) || !g_joy[joy].attached) return;
    // The centred value must skip the modulo, which would turn it into the direction 23295. A full
    // turn of 36000 becomes 0.
    if (pov != 0xFFFFFFFFu) pov %= 36000;
    if (g_joy[joy].pov == pov) return;
    g_joy[joy].pov = pov;
    pushBounded(g_joyEvents, PLTjoyEvent{(uint8_t)joy, PLTJOY_POV, 0, pov});
}

namespace {
// was tells whether there was composition text before the change. New text posts start and
// composition, changed text composition alone, emptied text composition and end; empty to empty
// posts nothing.
void postComposition(PLTwindow w, bool was) {
    if (!w) return;
    if (!was && !g_comp.empty()) PLTpostMessage(w, PLTM_IME_STARTCOMPOSITION, 0, 0);
    if (was || !g_comp.empty())
        PLTpostMessage(w, PLTM_IME_COMPOSITION, 0, PLTGCS_COMPSTR | PLTGCS_COMPATTR | PLTGCS_CURSORPOS);
    if (was && g_comp.empty()) PLTpostMessage(w, PLTM_IME_ENDCOMPOSITION, 0, 0);
}
}  // namespace

// Without a clause being converted everything is input; with one, the text around it
// counts as converted.
void PLTfeedComposition(PLTwindow w, const char* utf8, int caretChars, int targetStart, int targetLength) {
    if (!g_textOpen) return;
    bool was = !g_comp.empty();
    g_comp = toSjisBounded(utf8);
    g_compAttr.assign(g_comp.size(), PLTATTR_INPUT);
    if (targetLength > 0 && targetStart >= 0) {
        // Both numbers are limited so that their sum can't overflow; byteOfChar then clamps to the
        // actual text.
        targetStart = std::min(targetStart, (int)kTextCap);
        size_t a = byteOfChar(g_comp, targetStart);
        size_t b = byteOfChar(g_comp, targetStart + std::min(targetLength, (int)kTextCap));
        std::fill(g_compAttr.begin(), g_compAttr.end(), PLTATTR_CONVERTED);
        // For three double-byte characters with target start 1 and length 1, a is 2 and b is 4:
        // bytes 2 and 3 become the target, the other four stay converted.
        std::fill(g_compAttr.begin() + (ptrdiff_t)a, g_compAttr.begin() + (ptrdiff_t)b, PLTATTR_TARGET);
    }
    g_compCaret = (int)byteOfChar(g_comp, std::max(caretChars, 0));
    postComposition(w, was);
}

void PLTfeedCompositionAttrs(PLTwindow w, const char* utf8, const uint8_t* charAttrs, int count, int caretChars) {
    if (!g_textOpen) return;
    bool was = !g_comp.empty();
    g_comp = toSjisBounded(utf8);
    g_compAttr.assign(g_comp.size(), PLTATTR_INPUT);
    for (int c = 0; c < count; c++) {
        size_t a = byteOfChar(g_comp, c), b = byteOfChar(g_comp, c + 1);
        // An empty range means the text has ended, so surplus attributes are ignored. If count is
        // too short, the remaining characters stay input.
        if (a >= b) break;
        std::fill(g_compAttr.begin() + (ptrdiff_t)a, g_compAttr.begin() + (ptrdiff_t)b, charAttrs[c]);
    }
    g_compCaret = (int)byteOfChar(g_comp, std::max(caretChars, 0));
    postComposition(w, was);
}

void PLTfeedResult(PLTwindow w, const char* utf8) {
    if (!g_textOpen || !utf8 || !*utf8) return;
    bool was = !g_comp.empty();
    g_comp.clear();
    g_compAttr.clear();
    g_compCaret = 0;
    std::string s = toSjisBounded(utf8);
    if (g_result.size() + s.size() <= kTextCap) g_result += s;  // unread text beyond the cap is dropped whole
    if (!w) return;
    // Text committed without a composition still gets a start message, so that the engine sees a
    // complete start, result, end sequence.
    if (!was) PLTpostMessage(w, PLTM_IME_STARTCOMPOSITION, 0, 0);
    PLTpostMessage(w, PLTM_IME_COMPOSITION, 0, PLTGCS_RESULTSTR);
    PLTpostMessage(w, PLTM_IME_ENDCOMPOSITION, 0, 0);
}

// ------------------------------------------------------------------ reading
void PLTkeyState(uint8_t state[256]) { std::memcpy(state, g_keys, 256); }
int PLTkeyEvents(PLTkeyEvent* out, int max) { return takeEvents(g_keyEvents, out, max); }
uint8_t PLTkeyToVirtual(uint8_t code) { return g_keyToVk[code]; }
uint8_t PLTvirtualToKey(uint8_t vk) { return g_vkToKey[vk]; }

void PLTmousePos(int* x, int* y) {
    if (x) *x = g_mouseX;
    if (y) *y = g_mouseY;
}
uint32_t PLTmouseButtons() { return g_mouseHeld; }
int PLTmouseEvents(PLTmouseEvent* out, int max) { return takeEvents(g_mouseEvents, out, max); }

// An index out of range gives the idle state and 0, so a caller can use out without checking the
// result.
int PLTjoyGet(int joy, PLTjoyState* out) {
    if (!validJoy(joy)) {
        if (out) *out = kJoyIdle;
        return 0;
    }
    if (out) *out = g_joy[joy];
    return g_joy[joy].attached;
}
int PLTjoyEvents(PLTjoyEvent* out, int max) { return takeEvents(g_joyEvents, out, max); }
uint32_t PLTjoyGeneration() { return g_joyGeneration; }

void PLTtextInputOpen(int open) {
    g_textOpen = open != 0;
    // Closing discards the unfinished composition without posting an end message, but g_result
    // stays readable.
    if (!g_textOpen) {
        g_comp.clear();
        g_compAttr.clear();
        g_compCaret = 0;
    }
    if (const PLTbackend* b = PLTcurrent(); b && b->textInputOpen) b->textInputOpen(g_textOpen);
}
int PLTtextInputIsOpen() { return g_textOpen; }
void PLTtextInputRect(const PLTrect& r) {
    if (const PLTbackend* b = PLTcurrent(); b && b->textInputRect) b->textInputRect(r);
}

// attrs gets one byte per text byte and no terminator. When the text is cut to fit cap, the caret
// is pulled back to the end of the copied part.
int PLTtextComposition(char* out, int cap, uint8_t* attrs, int* caret) {
    int n = copyOut(g_comp, out, cap);
    if (attrs && n > 0) std::memcpy(attrs, g_compAttr.data(), (size_t)n);
    if (caret) *caret = std::min(g_compCaret, n);
    return n;
}

int PLTtextResult(char* out, int cap) {
    int n = copyOut(g_result, out, cap);
    // Removes just what was copied, so a long result can be read in pieces. A cap of at least 3 is
    // needed to get past a double-byte character.
    g_result.erase(0, (size_t)n);
    return n;
}
