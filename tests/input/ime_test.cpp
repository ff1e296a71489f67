// The IME control over the platform's input method: the requests applied each frame,
// the swallow while composing is off, the segments by conversion attribute and the
// length limit.
#include "base/appstate.h"
#include "input/ime.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string sj(const char* utf8) { return SJISfromUtf8(utf8); }

class Ime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HARNopenDisplay());
        IMEattach(AppState.mainWindow);
        IMEresetRequests(200);
    }
    static void pump() {
        PLTmsg m{};
        while (PLTpeekMessage(&m)) {
            PLTgetMessage(&m);
            PLTdispatch(&m);
        }
    }
    static void composeOn() {
        ImeRequest.enable = ImeRequest.open = ImeRequest.compose = 1;
        IMEsync();
    }
    static std::string seg(int k) { return std::string(ImeState.seg[k], (size_t)ImeState.segLen[k]); }
};

TEST_F(Ime, RequestsOpenThePlatformInputOnlyWhileEnabledAndOpen) {
    IMEsync();
    EXPECT_FALSE(HLpointer().textInputOpen);
    ImeRequest.open = 1;
    IMEsync();
    EXPECT_FALSE(HLpointer().textInputOpen);  // open but not enabled
    ImeRequest.enable = 1;
    IMEsync();
    EXPECT_TRUE(HLpointer().textInputOpen);
    EXPECT_EQ(IMEisOpen(), 1);
    ImeRequest.enable = 0;
    IMEsync();
    EXPECT_FALSE(HLpointer().textInputOpen);
    EXPECT_EQ(IMEcompositionAllowed(), 0);
    // A compose request opens a closed IME.
    ImeRequest.enable = 1;
    ImeRequest.open = 2;
    ImeRequest.compose = 1;
    IMEsync();
    EXPECT_EQ(IMEcompositionAllowed(), 1);
    EXPECT_EQ(IMEisOpen(), 1);
}

TEST_F(Ime, ConversionRequestsTheLaterBitWins) {
    struct Case {
        uint32_t conversionBits, sentenceBits;
        int32_t conversion, sentence;
    } cases[] = {
        {0x4000 | 0x1, 0, 0, 0},
        {0x4000, 0x10, 25, 8},
        {0x200 | 0x20, 0x8 | 0x4, 19, 16},
    };
    for (const Case& c : cases) {
        ImeRequest.conversionBits = c.conversionBits;
        ImeRequest.sentenceBits = c.sentenceBits;
        IMEsync();
        int32_t conversion = -1, sentence = -1;
        IMEgetConversion(&conversion, &sentence);
        EXPECT_EQ(conversion, c.conversion);
        EXPECT_EQ(sentence, c.sentence);
    }
}

TEST_F(Ime, SegmentsFollowTheAttributeTable) {
    composeOn();
    // "あいうえ" with attributes per character; the segments each character lands in.
    struct Case {
        std::vector<uint8_t> attrs;
        std::vector<int> segs;
    } cases[] = {
        {{0, 0, 0, 0}, {3, 3, 3, 3}},
        {{2, 1, 2, 0}, {0, 2, 4, 5}},
        {{3, 3, 2, 5}, {1, 1, 4, 6}},
        {{1, 1, 3, 0}, {2, 2, 5, 3}},
        {{2, 3, 1, 2}, {0, 1, 5, 4}},
        {{4, 0, 1, 2}, {5, 3, 5, 5}},
    };
    const char* chars[4] = {"あ", "い", "う", "え"};
    for (const Case& c : cases) {
        HLqueueCompositionAttrs("あいうえ", c.attrs, 4);
        pump();
        std::string want[kImeSegments];
        uint32_t mask = 0;
        for (int i = 0; i < 4; i++) {
            want[c.segs[(size_t)i]] += sj(chars[i]);
            mask |= 1u << c.segs[(size_t)i];
        }
        for (int k = 0; k < kImeSegments; k++) EXPECT_EQ(seg(k), want[k]) << "segment " << k;
        EXPECT_EQ(ImeState.segMask, mask);
        EXPECT_EQ(TextEntryImeEvent, 1);
    }
}

TEST_F(Ime, PlatformCompositionMapsTheClauseBeingConverted) {
    composeOn();
    HLqueueComposition("漢字かな", 4);  // nothing selected: all input
    pump();
    EXPECT_EQ(seg(3), sj("漢字かな"));
    HLqueueComposition("漢字かな", 4, 1, 2);  // the second and third selected
    pump();
    EXPECT_EQ(seg(0), sj("漢"));
    EXPECT_EQ(seg(2), sj("字か"));
    EXPECT_EQ(seg(4), sj("な"));
    EXPECT_EQ(ImeState.caret, 8);
}

TEST_F(Ime, LengthLimitCutsCompositionAndResultAtCharacters) {
    composeOn();
    ImeRequest.lengthLimit = 7;
    HLqueueComposition("かきくけこ", 5);
    pump();
    EXPECT_EQ(ImeState.compLen, 6);  // a double-byte character is never cut in half
    EXPECT_EQ(seg(3), sj("かきく"));
    ImeRequest.lengthLimit = 200;
    std::string longText;
    for (int i = 0; i < 120; i++) longText += "あ";
    HLqueueResult(longText.c_str());
    pump();
    char buf[kImeBuffer];
    EXPECT_EQ(IMEtakeResult(buf, sizeof buf), 200);
    EXPECT_EQ(IMEtakeResult(buf, sizeof buf), 0);
}

TEST_F(Ime, CutShortensTheReadingByTheCharactersCut) {
    struct Case {
        const char* comp;
        const char* reading;
        int32_t limit;
        const char* compAfter;
        const char* readingAfter;
    } cases[] = {
        {"かがき", "ｶｶﾞｷ", 2, "か", "ｶ"},      // the voiced sign goes with its character
        {"かがき", "ｶｶﾞｷ", 4, "かが", "ｶｶﾞ"},
        {"かきく", "ｶｷｸ", 5, "かき", "ｶｷ"},
        {"abc", "", 1, "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comp);
        std::string comp = sj(c.comp), reading = sj(c.reading);
        char cb[64] = {}, rb[64] = {};
        comp.copy(cb, comp.size());
        reading.copy(rb, reading.size());
        int32_t cl = (int32_t)comp.size(), rl = (int32_t)reading.size();
        IMEcutComposition(cb, &cl, rb, &rl, c.limit);
        EXPECT_EQ(std::string(cb, (size_t)cl), sj(c.compAfter));
        EXPECT_EQ(std::string(rb, (size_t)rl), sj(c.readingAfter));
        EXPECT_EQ(cb[cl], 0);
        EXPECT_EQ(rb[rl], 0);
    }
}

TEST_F(Ime, MessagesAreSwallowedWhileComposingIsOff) {
    ImeRequest.enable = ImeRequest.open = 1;
    IMEsync();
    uint32_t msg = PLTM_IME_STARTCOMPOSITION;
    uint64_t wp = 0;
    int64_t lp = 0, result = 0;
    EXPECT_NE(IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result), 0);
    msg = PLTM_IME_SETCONTEXT;
    lp = (int64_t)0xC000000F;
    EXPECT_EQ(IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result), 0);
    EXPECT_EQ(lp, 0);  // the IME's own windows stay hidden
    msg = PLTM_IME_COMPOSITION;
    lp = PLTGCS_RESULTSTR;
    EXPECT_NE(IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result), 0);
    // The messages are swallowed, but the strings are read all the same: a field whose
    // script never allowed composing still receives what the player types.
    HLqueueComposition("かな", 2);
    pump();
    EXPECT_EQ(seg(3), sj("かな"));
    EXPECT_EQ(TextEntryImeEvent, 1);
    HLqueueResult("名前");
    pump();
    char buf[64];
    EXPECT_EQ(IMEtakeResult(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf), sj("名前"));

    ImeRequest.compose = 1;
    IMEsync();
    msg = PLTM_IME_STARTCOMPOSITION;
    EXPECT_EQ(IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result), 0);
    msg = PLTM_IME_COMPOSITION;
    lp = PLTGCS_RESULTSTR;
    EXPECT_EQ(IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result), 0);
    lp = (int64_t)0xC000000F;
    msg = PLTM_IME_SETCONTEXT;
    IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result);
    EXPECT_EQ(lp, (int64_t)0xC000000F);
    HLqueueResult("名前");
    pump();
    EXPECT_EQ(IMEtakeResult(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf), sj("名前"));
}

// The open state is the context's own: disabling the IME for the window does not close
// it, so IMEisOpen reads 1 while the IME is disabled but open. Text reaches the engine
// only while the IME is both enabled and open.
TEST_F(Ime, OpenStateIsReadWhateverTheEnableState) {
    struct Step {
        int32_t enable, open;  // the requests applied
        int32_t isOpen;
        bool textInput;
    };
    const std::vector<std::vector<Step>> runs = {
        {{0, 1, 1, false}},
        {{1, 1, 1, true}},
        {{1, 0, 0, false}},
        {{0, 0, 0, false}},
        // Open, then disabled with the open request left alone: still open; enabled again.
        {{1, 1, 1, true}, {0, 2, 1, false}, {1, 2, 1, true}},
        // Disabled and open, then closed.
        {{0, 1, 1, false}, {2, 0, 0, false}},
    };
    for (size_t r = 0; r < runs.size(); r++) {
        IMEreset();
        IMEattach(AppState.mainWindow);
        for (size_t k = 0; k < runs[r].size(); k++) {
            SCOPED_TRACE("run " + std::to_string(r) + " step " + std::to_string(k));
            const Step& s = runs[r][k];
            ImeRequest.enable = s.enable;
            ImeRequest.open = s.open;
            IMEsync();
            EXPECT_EQ(IMEisOpen(), s.isOpen);
            EXPECT_EQ(HLpointer().textInputOpen, s.textInput);
        }
    }
}

TEST_F(Ime, CandidateNotificationsRaiseTheTextEntryEvent) {
    composeOn();
    TextEntryImeEvent = 0;
    PLTsendMessage(AppState.mainWindow, PLTM_IME_NOTIFY, 7, 0);  // not one of the six
    EXPECT_EQ(TextEntryImeEvent, 0);
    PLTsendMessage(AppState.mainWindow, PLTM_IME_NOTIFY, 5, 0);  // open candidate
    EXPECT_EQ(TextEntryImeEvent, 1);
    IMEdetach();
    uint32_t msg = PLTM_IME_STARTCOMPOSITION;
    uint64_t wp = 0;
    int64_t lp = 0, result = 0;
    EXPECT_EQ(IMEhandleMessage(AppState.mainWindow, &msg, &wp, &lp, &result), 0);  // detached
}

}  // namespace
