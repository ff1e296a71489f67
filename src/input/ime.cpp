// The IME over the platform's text input. The platform's input method has one open
// switch, no conversion modes, no reading and cannot be reverted: text input is on
// while the IME is enabled and open, conversion requests are kept and read back, and
// the length limit cuts the engine's copy of the composition and of the result.
#include "input/ime.h"
#include "input/textedit.h"
#include "base/checked.h"
#include "base/trace.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

ImeRequestRec ImeRequest;
ImeStateRec ImeState;
int32_t TextEntryImeEvent;

namespace {

ImeStateRec& S = ImeState;

enum : uint32_t {
    IMN_CLOSESTATUSWINDOW = 1, IMN_OPENSTATUSWINDOW = 2, IMN_CHANGECANDIDATE = 3, IMN_CLOSECANDIDATE = 4,
    IMN_OPENCANDIDATE = 5, IMN_GUIDELINE = 13,
};

// Text flows while the IME is enabled for the window and its context is open.
void applyPlatform() {
    // The platform is called only when its switch differs, so the setters can run this freely.
    const int on = S.context && S.enabled && S.contextOpen;
    if (PLTtextInputIsOpen() != on) PLTtextInputOpen(on);
}

void setEnabled(int32_t v) {
    S.enabled = v != 0;
    // contextOpen is left as it was, so enabling the IME again brings the text input back without
    // a new open request.
    if (!S.enabled) S.opened = S.composing = 0;
    applyPlatform();
}
void setOpened(int32_t v) {
    S.opened = S.contextOpen = v != 0;
    if (!S.opened) S.composing = 0;
    applyPlatform();
}

// The length of the last character start at or below limit, walking whole characters.
int32_t cutAt(const char* s, int32_t len, int32_t limit) {
    int32_t p = 0;
    while (p < len) {
        // A lead byte with nothing after it counts as a single byte, which keeps the walk inside
        // len.
        const int32_t n = (SJISisLead((uint8_t)s[p]) && p + 1 < len) ? 2 : 1;
        // With three two-byte characters and limit 3, p reaches 2 and stops, as 4 would pass the
        // limit; no character is split.
        if (p + n > limit) break;
        p += n;
    }
    return p;
}

// from must be the start of a character, or trail bytes could be taken for lead bytes.
int32_t charsIn(const char* s, int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t p = from; p < to; n++) p += (SJISisLead((uint8_t)s[p]) && p + 1 < to) ? 2 : 1;
    return n;
}

void dropLastChar(char* s, int32_t* len) {
    int32_t bytes = 0, width = 0;
    *len = EDTcharBefore(&bytes, &width, s, *len);
    s[*len] = 0;
}

void onComposition(int64_t lParam) {
    // A call that arrives while another is still at work is ignored, so the buffers are not
    // changed halfway.
    if (S.inComposition) return;
    S.inComposition = 1;
    const bool wantsComp = lParam & (PLTGCS_COMPSTR | PLTGCS_COMPATTR);
    int32_t caret = 0;
    if (wantsComp) {
        S.compLen = PLTtextComposition(S.comp, kImeBuffer, S.compAttr, &caret);
        S.readingLen = 0;
        S.reading[0] = 0;
        // A negative limit becomes 0, and a large one leaves a byte for the closing zero.
        int32_t limit = std::clamp(ImeRequest.lengthLimit, 0, kImeBuffer - 1);
        if (S.compLen > limit) IMEcutComposition(S.comp, &S.compLen, S.reading, &S.readingLen, limit);
        // The cut may have removed the text the caret stood in.
        S.caret = std::min(caret, S.compLen);
    }
    // Emptied even when the message brings only a result, so the segments of the finished
    // composition do not linger.
    std::memset(S.segLen, 0, sizeof S.segLen);
    for (auto& seg : S.seg) seg[0] = 0;
    S.segMask = 0;
    if (wantsComp) IMEsplitSegments(S.comp, S.compAttr, S.compLen);
    if (lParam & PLTGCS_RESULTSTR) {
        char buf[kImeBuffer];
        int32_t n = PLTtextResult(buf, sizeof buf);
        const int32_t limit = std::clamp(ImeRequest.lengthLimit, 0, kImeBuffer - 1);
        n = cutAt(buf, n, limit);
        // Unread text stays: a second result is appended while room is left.
        n = cutAt(buf, n, kImeBuffer - 1 - S.resultLen);
        std::memcpy(S.result + S.resultLen, buf, (size_t)n);
        S.resultLen += n;
        S.result[S.resultLen] = 0;
        // 0x80 marks a result, above the bits 0-6 of the segments; IMEtakeResult clears it.
        S.segMask |= 0x80;
    }
    // An lParam of 0 brings no text but still asks for a repaint, since the segments were just
    // emptied.
    if (S.segMask || lParam == 0) {
        S.repaint = 1;
        TextEntryImeEvent = 1;
    }
    S.inComposition = 0;
}

bool onNotify(uint64_t code) {
    switch (code) {
    case IMN_CLOSESTATUSWINDOW:
    case IMN_OPENSTATUSWINDOW:
    case IMN_CHANGECANDIDATE:
    case IMN_CLOSECANDIDATE:
    case IMN_OPENCANDIDATE:
    case IMN_GUIDELINE:
        S.repaint = 1;
        TextEntryImeEvent = 1;
        return true;
    default: return false;
    }
}

}  // namespace

// Sorts the characters of a composition into segments with a small state machine: the state
// remembers which kinds of text came before, so the same attribute can land in different segments
// on either side of a marked part.
void IMEsplitSegments(const char* comp, const uint8_t* attrs, int32_t len) {
    // {segment, next state} by state and attribute; a next state of -1 keeps it.
    static constexpr int8_t kTable[6][6][2] = {
        {{3, 4}, {2, 3}, {0, 1}, {1, 2}, {5, -1}, {6, -1}},
        {{3, 4}, {2, 3}, {0, -1}, {1, 2}, {5, -1}, {6, -1}},
        {{3, 4}, {5, -1}, {4, 5}, {1, -1}, {5, -1}, {6, -1}},
        {{3, 4}, {2, -1}, {4, 5}, {5, -1}, {5, -1}, {6, -1}},
        {{3, -1}, {5, -1}, {5, -1}, {5, -1}, {5, -1}, {6, -1}},
        {{5, -1}, {5, -1}, {4, -1}, {5, -1}, {5, -1}, {6, -1}},
    };
    std::memset(S.segLen, 0, sizeof S.segLen);
    // Keeps the result mark, which does not belong to the segments.
    S.segMask &= 0x80;
    int32_t state = 0;
    for (int32_t p = 0; p < len;) {
        const int32_t n = (SJISisLead((uint8_t)comp[p]) && p + 1 < len) ? 2 : 1;
        // The attribute of the first byte decides for the whole character.
        const uint8_t a = attrs[p];
        // Three characters with attributes 2, 1, 2 go through states 0, 1, 3 and land in segments
        // 0, 2 and 4. Attributes above 5 are treated as 4.
        const int8_t* e = kTable[state][a < 6 ? a : 4];
        const int32_t k = e[0];
        if (e[1] >= 0) state = e[1];
        // A character that does not fit is left out whole; the strict test leaves room for the
        // zero written at the end.
        if (S.segLen[k] + n < kImeBuffer) {
            std::memcpy(S.seg[k] + S.segLen[k], comp + p, (size_t)n);
            S.segLen[k] += n;
        }
        S.segMask |= 1u << k;
        p += n;
    }
    for (int32_t k = 0; k < kImeSegments; k++) S.seg[k][S.segLen[k]] = 0;
}

// Shortens the composition to whole characters within limit and takes one character off the end of
// the reading for each one cut.
void IMEcutComposition(char* comp, int32_t* len, char* reading, int32_t* readingLen, int32_t limit) {
    const int32_t keep = cutAt(comp, *len, limit);
    const int32_t cut = charsIn(comp, keep, *len);
    for (int32_t k = 0; k < cut && *readingLen > 0; k++) {
        // A voiced or semi-voiced sound sign at the end goes with the character before it.
        const uint8_t c = (uint8_t)reading[*readingLen - 1];
        int32_t bytes = 0, width = 0;
        EDTcharBefore(&bytes, &width, reading, *readingLen);
        dropLastChar(reading, readingLen);
        // bytes tells a single-byte sign from a two-byte character whose second byte is 0xDE or
        // 0xDF. A reading ending in 0xB6 0xDE loses both bytes for one cut character.
        if (bytes == 1 && (c == 0xDE || c == 0xDF)) dropLastChar(reading, readingLen);
    }
    *len = keep;
    comp[keep] = 0;
}

int IMEattach(PLTwindow window) {
    TRACE("IMEattach");
    IMEdetach();
    S.window = window;
    S.context = window ? 1 : 0;
    applyPlatform();
    return 1;
}

int IMEdetach() {
    TRACE("IMEdetach");
    S.context = 0;
    // With context now 0 this turns text input off. enabled and contextOpen are kept, so a later
    // IMEattach resumes it if both are on.
    applyPlatform();
    S.window = 0;
    return 1;
}

void IMEresetRequests(int32_t compositionLimit) {
    TRACE("IMEresetRequests");
    // A request of 0 means off, not undecided: the next IMEsync disables and closes the IME.
    ImeRequest = ImeRequestRec{0, 0, 0, 0, 0, compositionLimit};
}

// A request of 1 or 0 in ImeRequest wins over a call for the opposite. The return value is the
// former state, but it is also 0 when the call was refused.
int32_t IMEenable(int32_t v) {
    if (!S.window || (v == 1 && ImeRequest.enable == 0) || (v == 0 && ImeRequest.enable == 1)) return 0;
    const int32_t was = S.enabled;
    setEnabled(v);
    return was;
}
int32_t IMEisEnabled() {
    if (!S.enabled) S.opened = S.composing = 0;
    return S.enabled;
}
int32_t IMEsetOpen(int32_t v) {
    if (!S.context || (v == 1 && ImeRequest.open == 0) || (v == 0 && ImeRequest.open == 1)) return 0;
    const int32_t was = S.opened;
    setOpened(v);
    return was;
}
int32_t IMEisOpen() {
    if (!S.context) return 0;
    if (!S.contextOpen) S.opened = S.composing = 0;
    // Can differ from opened, which disabling the IME clears while the context stays open.
    return S.contextOpen;
}
int32_t IMEallowComposition(int32_t v) {
    if (!S.window) return 0;
    // A compose request of 0 blocks allowing and one of 1 blocks forbidding; any other value lets
    // both through. The return value does not tell them apart.
    if (v && ImeRequest.compose != 0) S.composing = 1;
    if (!v && ImeRequest.compose != 1) S.composing = 0;
    return 1;
}
int32_t IMEcompositionAllowed() { return S.window ? S.composing : 0; }

void IMEsetConversion(int32_t conversion, int32_t sentence) {
    // -1 keeps the stored mode.
    if (conversion != -1) S.conversion = conversion;
    if (sentence != -1) S.sentence = sentence;
}
void IMEgetConversion(int32_t* conversion, int32_t* sentence) {
    if (conversion) *conversion = S.conversion;
    if (sentence) *sentence = S.sentence;
}

int32_t IMEtakeResult(char* out, size_t cap) {
    if (!cap) return 0;
    const int32_t n = (int32_t)STRcopy(out, cap, S.result);
    // The whole result is forgotten, even if out was too small to hold it. With cap 0 it stays
    // pending.
    S.resultLen = 0;
    S.result[0] = 0;
    S.segMask &= ~0x80u;
    return n;
}

void IMEsetCandidateRect(const PLTrect& r) {
    if (S.context) PLTtextInputRect(r);
}

int IMEsync() {
    TRACE("IMEsync");
    const ImeRequestRec& q = ImeRequest;
    if (q.enable == 1 && !S.enabled) setEnabled(1);
    else if (q.enable == 0 && S.enabled) setEnabled(0);
    // Opening looks at opened and closing at contextOpen, because disabling clears only opened:
    // the context would otherwise stay open unnoticed.
    if (q.open == 1 && !S.opened) setOpened(1);
    else if (q.open == 0 && S.contextOpen) setOpened(0);
    if (q.compose == 1 && !S.composing) {
        S.composing = 1;
        if (!S.opened) setOpened(1);
    } else if (q.compose == 0 && S.composing) {
        S.composing = 0;
    }
    int32_t conversion = S.conversion, sentence = S.sentence;
    if (q.conversionBits) {
        static constexpr uint32_t kBits[8] = {0x4000, 0x2000, 0x400, 0x200, 0x100, 0x20, 0x2, 0x1};
        static constexpr int32_t kModes[8] = {25, 27, 9, 11, 8, 19, 3, 0};
        // The loop does not stop at a match, so the lowest bit set wins: 0x4001 sets 25 first and
        // ends with 0. The sentence bits work the same way.
        for (int32_t k = 0; k < 8; k++)
            if (q.conversionBits & kBits[k]) conversion = kModes[k];
    }
    if (q.sentenceBits) {
        static constexpr uint32_t kBits[5] = {0x10, 0x8, 0x4, 0x2, 0x1};
        static constexpr int32_t kModes[5] = {8, 1, 16, 4, 0};
        for (int32_t k = 0; k < 5; k++)
            if (q.sentenceBits & kBits[k]) sentence = kModes[k];
    }
    if (conversion != S.conversion || sentence != S.sentence) IMEsetConversion(conversion, sentence);
    if (S.repaint && S.composing) S.repaint = 0;
    return 1;
}

// Returns nonzero when the message is dealt with and 0 when it should go on to the default
// handling.
int IMEhandleMessage(PLTwindow, uint32_t* message, uint64_t* wParam, int64_t* lParam, int64_t* result) {
    if (!S.window || !S.context) return 0;
    // Guards against applying the requests again if IMEsync itself leads back to this method.
    if (!S.inSync) {
        S.inSync = 1;
        IMEsync();
        S.inSync = 0;
    }
    *result = 0;
    // Read after IMEsync, so the message is judged by the current requests.
    const bool off = !S.composing;
    switch (*message) {
    case PLTM_IME_STARTCOMPOSITION:
    case PLTM_IME_ENDCOMPOSITION:
    case PLTM_IME_CONTROL:
    case PLTM_IME_SELECT:
    case PLTM_IME_CHAR:
    case PLTM_IME_KEYDOWN:
    case PLTM_IME_KEYUP: return off;
    case PLTM_IME_COMPOSITION:
    case PLTM_IME_COMPOSITIONFULL:
        // The text is taken over even when composition is off; off only decides whether the
        // message goes on.
        onComposition(*lParam);
        return off;
    case PLTM_IME_SETCONTEXT:
        // Clears the show bits of the composition window, the guide line and the candidate
        // windows, then lets the message pass on.
        if (off) *lParam &= 0x3FFFFFF0;
        return 0;
    case PLTM_IME_NOTIFY:
        return onNotify(*wParam) || off;
    default: return 0;
    }
}

void IMEreset() {
    // Changes only the records; the platform's text input is brought into line by the next
    // IMEattach.
    std::memset(&ImeState, 0, sizeof ImeState);
    ImeRequest = ImeRequestRec{0, 0, 0, 0, 0, 200};
    TextEntryImeEvent = 0;
}
