#include "platform/headless/headless.h"
#include "platform/movie/ffmovie.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

TEST(Text, LeadByteTestIsCodePage932) {
    for (int c = 0; c < 256; c++) {
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(SJISisLead((uint8_t)c), lead) << c;
    }
}

TEST(Text, CharacterWalkStopsAtTheTerminator) {
    const char s[] = "a\x82\xA0" "b\x83";  // ends in a lone lead byte
    const char* p = s;
    p = SJISnext(p);
    EXPECT_EQ(p, s + 1);
    p = SJISnext(p);
    EXPECT_EQ(p, s + 3);
    p = SJISnext(p);
    p = SJISnext(p);  // the lead byte before the NUL is one character
    EXPECT_EQ(p, s + 5);
    EXPECT_EQ(SJISnext(p), p);
}

TEST(Text, ConversionTable) {
    struct Case {
        const char* sjis;
        const char* utf8;
    } cases[] = {
        {"\\~", "\\~"},                           // 0x5C and 0x7E stay backslash and tilde
        {"dada\x81\x49\x81\x49" "der", "dada！！der"},
        {"\x87\x40", "①"},                        // NEC special row
        {"\xFA\x40", "ⅰ"},                        // IBM extension row
        {"\x83\x65\x83\x58\x83\x67", "テスト"},
        {"\x8C\x5C", "圭"},                        // trail byte 0x5C
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SJIStoUtf8(c.sjis), c.utf8);
        EXPECT_EQ(SJISfromUtf8(c.utf8), c.sjis);
    }
}

TEST(Text, UnconvertibleBytesBecomeOneReplacementAndConversionGoesOn) {
    EXPECT_EQ(SJIStoUtf8("a\x85\x40" "b"), "a\xEF\xBF\xBD" "b");  // an unassigned double-byte code
    EXPECT_EQ(SJIStoUtf8("a\xA0" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(SJISfromUtf8("x\xF0\x9F\x98\x80y"), "x?y");  // no such character in code page 932
    EXPECT_EQ(SJISfromUtf8("x\xFFy"), "x?y");              // not UTF-8 at all
}

TEST(Text, FixedBufferConversionCutsAtCharacters) {
    char buf[6];
    EXPECT_EQ(SJISfromUtf8("aテスト", buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "a\x83\x65\x83\x58");
    EXPECT_EQ(SJISfromUtf8("テスト", buf, 4), 2u);  // the second character would not fit whole
}

int64_t g_calls;
int64_t countingProc(PLTwindow, uint32_t message, uint64_t, int64_t) {
    if (message != PLTM_DESTROY) g_calls++;
    return 0;
}

TEST(Messages, MessageForADestroyedWindowIsDropped) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    PLTwindow w = PLTwindowCreate("t", countingProc);
    ASSERT_NE(w, 0u);
    PLTpostMessage(w, 0x500, 1, 0);  // a mode-switch completion still queued ...
    PLTwindowDestroy(w);              // ... when the window goes
    PLTmsg m;
    ASSERT_TRUE(PLTgetMessage(&m));
    PLTdispatch(&m);
    EXPECT_EQ(g_calls, 0);
    EXPECT_FALSE(PLTwindowAlive(w));
}

TEST(Messages, QueueIsFirstInFirstOutAndPeekDoesNotRemove) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    PLTwindow w = PLTwindowCreate("t", countingProc);
    PLTpostMessage(w, PLTM_USER + 1, 1, 0);
    PLTpostQuit(1);
    PLTmsg m;
    ASSERT_TRUE(PLTpeekMessage(&m));
    EXPECT_EQ(m.message, PLTM_USER + 1);
    ASSERT_TRUE(PLTgetMessage(&m));
    EXPECT_EQ(m.message, PLTM_USER + 1);
    ASSERT_TRUE(PLTgetMessage(&m));
    EXPECT_EQ(m.message, (uint32_t)PLTM_QUIT);
    EXPECT_FALSE(PLTpeekMessage(&m));
}

TEST(MessageBoxes, ScriptedAnswersAndRecords) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    HLqueueMessageBoxAnswer(PLTID_CANCEL);
    EXPECT_EQ(PLTmessageBox(0, "\x83\x65\x83\x58\x83\x67", "dada\x81\x49\x81\x49" "der", PLTMB_OKCANCEL), PLTID_CANCEL);
    EXPECT_EQ(PLTmessageBox(0, "b", "t", PLTMB_YESNO), PLTID_YES);  // none queued: the first button
    ASSERT_EQ(HLmessageBoxes().size(), 2u);
    EXPECT_EQ(HLmessageBoxes()[0].text, "テスト");
    EXPECT_EQ(HLmessageBoxes()[0].title, "dada！！der");
    EXPECT_EQ(HLmessageBoxes()[1].type, (uint32_t)PLTMB_YESNO);
}

TEST(Display, HeadlessPresentCopiesRectanglesAtTheShakeOffset) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    ASSERT_TRUE(PLTdisplayOpen(8, 4, 0));
    std::vector<uint32_t> page(8 * 4);
    for (size_t i = 0; i < page.size(); i++) page[i] = (uint32_t)i + 1;
    PLTrect r{1, 1, 3, 2};
    PLTpresent(page.data(), 8 * 4, 8, 4, &r, 1, 2, 1);
    const std::vector<uint32_t>& s = HLscreen();
    EXPECT_EQ(s[2 * 8 + 3], page[1 * 8 + 1]);
    EXPECT_EQ(s[2 * 8 + 4], page[1 * 8 + 2]);
    EXPECT_EQ(s[1 * 8 + 1], 0u);
    // A shake that pushes the page past the screen's edge is cut, not overrun.
    PLTpresent(page.data(), 8 * 4, 8, 4, nullptr, 0, -3, 3);
    EXPECT_EQ(s[3 * 8 + 0], page[3]);
    ASSERT_EQ(HLpresents().size(), 2u);
    EXPECT_TRUE(HLpresents()[1].rects.empty());
    EXPECT_EQ(HLpresents()[0].dx, 2);
}

TEST(Display, HeadlessPresentLogKeepsTheLatestOnly) {
    ASSERT_TRUE(PLTinit(HLbackend()));
    ASSERT_TRUE(PLTdisplayOpen(8, 4, 0));
    std::vector<uint32_t> page(8 * 4);
    const size_t n = 3 * HLpresentLog::kKept;
    for (size_t i = 0; i < n; i++) PLTpresent(page.data(), 8 * 4, 8, 4, nullptr, 0, (int)(i % 7), 0);
    const HLpresentLog& log = HLpresents();
    EXPECT_EQ(log.size(), n);  // numbered from the first present
    EXPECT_EQ(log.back().dx, (int)((n - 1) % 7));
    for (size_t i = n - HLpresentLog::kKept; i < n; i += 97) EXPECT_EQ(log[i].dx, (int)(i % 7)) << i;
    EXPECT_EQ(log[n - HLpresentLog::kKept - 1].dx, 0);  // older ones are gone
    EXPECT_TRUE(log[0].rects.empty());
    ASSERT_TRUE(PLTinit(HLbackend()));  // a new start begins a new log
    EXPECT_TRUE(HLpresents().empty());
}

// A movie window wholly off the page (a script places it) changes nothing and is not
// copied from: beside the page to the right, to the left, above and below.
TEST(Display, OverlayOffThePageLeavesTheScreenAsItWas) {
    const std::vector<uint32_t> base(8 * 4, 7), pic(3 * 2, 9);
    for (PLTrect r : {PLTrect{20, 1, 23, 3}, PLTrect{-10, 1, -7, 3}, PLTrect{1, -9, 4, -7}, PLTrect{1, 6, 4, 8}}) {
        std::vector<uint32_t> out(8 * 4, 0);
        const PLToverlay o{pic.data(), 3, 2, r};
        PLToverlayCompose(base.data(), out.data(), 8, 4, &o, 1);
        EXPECT_EQ(out, base) << r.left << "," << r.top;
    }
}

// The same for a movie's stream placed beside its window, whole and half mixed.
TEST(Display, MovieStreamBesideItsWindowLeavesTheWindowAsItWas) {
    const std::vector<uint32_t> pic(3 * 2, 9);
    const std::pair<int, int> places[] = {{20, 1}, {-10, 1}, {1, -9}, {1, 6}};
    for (int alpha : {256, 128})
        for (auto [x, y] : places) {
            std::vector<uint32_t> window(8 * 4, 7);
            MVblend(window.data(), 8, 4, pic.data(), 3, 2, x, y, alpha);
            EXPECT_EQ(window, std::vector<uint32_t>(8 * 4, 7)) << x << "," << y << " alpha " << alpha;
        }
}

TEST(InstanceLock, HeldByAnotherCopyAndPrivate) {
    std::string dir = HARNtempDir();
    PLTsetRuntimeDir(dir.c_str());
    PLTsetGameFolder(dir.c_str());
    const std::string path = PLTinstanceLockPath("game");
    EXPECT_EQ(path.rfind(dir + "/game-", 0), 0u) << path;  // in the runtime folder
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(PLTlockInstance("game"), 0);
    close(fd);
    EXPECT_EQ(PLTlockInstance("game"), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PLTunlockInstance();
    // A symbolic link in place of the lock file is not followed.
    unlink(path.c_str());
    std::string target = dir + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    PLTlockInstance("game");
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    PLTunlockInstance();
}

// Two folders never share a lock; one folder keeps its lock under another path, even
// when it is renamed while a copy runs in it.
TEST(InstanceLock, OnePerFolderWhateverItsPath) {
    const std::string dir = HARNtempDir();
    PLTsetRuntimeDir(dir.c_str());
    const std::string a = dir + "/a", b = dir + "/b", link = dir + "/link", moved = dir + "/moved";
    ASSERT_EQ(mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
    ASSERT_EQ(symlink(a.c_str(), link.c_str()), 0);
    PLTsetGameFolder(a.c_str());
    PLTunlockInstance();  // a lock is taken for the folder set now
    ASSERT_EQ(PLTlockInstance("game"), 1);
    const std::string held = PLTinstanceLockPath("game");
    int fd = open(held.c_str(), O_RDWR);  // a second copy's own handle on the same file
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
    PLTsetGameFolder(b.c_str());
    EXPECT_NE(PLTinstanceLockPath("game"), held);
    PLTsetGameFolder(link.c_str());
    EXPECT_EQ(PLTinstanceLockPath("game"), held);
    ASSERT_EQ(rename(a.c_str(), moved.c_str()), 0);
    PLTsetGameFolder(moved.c_str());
    EXPECT_EQ(PLTinstanceLockPath("game"), held);
    PLTunlockInstance();
}

}  // namespace
