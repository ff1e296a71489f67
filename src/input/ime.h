// IME control: keeps the platform's input method in the state the text-entry fields
// and the menus ask for, swallows its messages while composing is not allowed (the
// strings it delivers are read all the same), cuts the composition to a length limit
// and splits it into segments by the conversion attributes of its characters for the
// fields to draw.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/platform.h"

// The requests, applied once per frame by IMEsync.
struct ImeRequestRec {
    int32_t enable;   // 1 enable, 0 disable, other: no change
    int32_t open;     // 1 open, 0 close, other: leave
    int32_t compose;  // 1 allow composing (opening when closed), 0 disallow, other: leave
    uint32_t conversionBits, sentenceBits;  // 0: leave
    int32_t lengthLimit;                    // most bytes of a composition string
};
extern ImeRequestRec ImeRequest;

constexpr int32_t kImeBuffer = 4096;
constexpr int32_t kImeSegments = 7;
struct ImeStateRec {
    PLTwindow window;
    int32_t context;  // non-zero while attached
    int32_t enabled, opened, composing;  // the last known states
    int32_t contextOpen;  // the context's own open switch: disabling the IME leaves it
    int32_t conversion, sentence;
    int32_t repaint;
    int32_t inComposition, inSync;
    char comp[kImeBuffer];
    uint8_t compAttr[kImeBuffer];
    int32_t compLen;
    char reading[kImeBuffer];  // the platform's input method gives no reading: empty
    int32_t readingLen;
    char result[kImeBuffer];
    int32_t resultLen;
    int32_t caret;
    char seg[kImeSegments][kImeBuffer];
    int32_t segLen[kImeSegments];
    uint32_t segMask;  // bit k: segment k not empty; bit 7: a result arrived
};
extern ImeStateRec ImeState;
// Set by composition and notification messages; the frame driver consumes it.
extern int32_t TextEntryImeEvent;

int IMEattach(PLTwindow window);
int IMEdetach();
int IMEsync();
void IMEresetRequests(int32_t compositionLimit);
// The window procedure's filter for the IME messages; non-zero when handled, with
// *result the answer.
int IMEhandleMessage(PLTwindow window, uint32_t* message, uint64_t* wParam, int64_t* lParam, int64_t* result);

int32_t IMEenable(int32_t v);
int32_t IMEisEnabled();
int32_t IMEsetOpen(int32_t v);
int32_t IMEisOpen();
int32_t IMEallowComposition(int32_t v);
int32_t IMEcompositionAllowed();
void IMEsetConversion(int32_t conversion, int32_t sentence);
void IMEgetConversion(int32_t* conversion, int32_t* sentence);
// Takes the result string (terminated, cut at a character); its length, 0 when none.
int32_t IMEtakeResult(char* out, size_t cap);
// Where the input method may put its candidate list (page coordinates).
void IMEsetCandidateRect(const PLTrect& r);

// The conversion state machine: segment k of each character by its attribute.
void IMEsplitSegments(const char* comp, const uint8_t* attrs, int32_t len);
// Cuts a composition of *len bytes to at most limit bytes at a character start and
// shortens the reading by one character per character cut (a trailing half-width voiced
// or semi-voiced sound sign goes with the character before it).
void IMEcutComposition(char* comp, int32_t* len, char* reading, int32_t* readingLen, int32_t limit);
void IMEreset();
