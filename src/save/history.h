// The page history and the page commands: IPageStart records the page, notes whether it
// was read before and ends key-held skip and auto runs; IPageEnd sets its read flag and
// waits for the advance button, the auto-advance time or nothing in skip mode. While a
// past page is replayed they steer the replay instead.
#pragma once
#include <cstdint>

// The page state the layers below read, which the page start sets: the read state and
// what the text reads of the page.
#include "sound/voice.h"
#include "text/pagestate.h"

struct VmToken;

constexpr int32_t kHistoryMax = 10000;
struct PageHistoryRec {
    uint32_t entries[kHistoryMax];  // bits 0-27 page, 28-31 the page kind
    uint8_t choices[kHistoryMax];   // 255 = no choice on that visit
    int32_t count;
};
extern PageHistoryRec PageHistory;

constexpr uint32_t kPageNumberMask = 0x0FFFFFFF;
extern int32_t CurrentPageId;     // (kind << 28) | page, -1 none
extern uint32_t PageStartOffset;  // bytes from the code start to the page statement's first operand
extern uint32_t PageModeWord;     // ORed into every page's attributes
extern int32_t HistoryCursor;     // index after the entry in view
extern int32_t ReplayPageCounter; // continuation pages shown in the running replay
extern int32_t PrevReadState;     // PageReadState (sound/voice) of the page before
extern int32_t AutoAdvanceTimer;  // time units waited in auto mode
extern int32_t SkipPageEndFlag;   // a page ended in skip mode: the frame runs no more ticks

// Called by every page start outside a replay once the page is in the history, with
// the page's attributes (the page mode word included): the state image's refresh. Null
// (nothing) until the state image is built.
extern void (*PAGEcaptureHook)(uint32_t attributes);

// The page hook (IQSaveCtrl op 128): a script and a label that a page start calls when
// the page's attributes meet variable 23's bits and not variable 24's (bits 24-31).
struct PageHookRec {
    char script[260];
    char label[256];
};
extern PageHookRec PageHook;
// ".gks" is appended to the script unless it has an extension or ends in a dot.
void PAGEsetHook(const char* script, const char* label);

void PAGEsetCurrent(int32_t id);  // CurrentPageId and what the text layer reads of it

void PAGEresetHistory();

void IPageStart(VmToken* t);
void IPageEnd(VmToken* t);
void IPageReset(VmToken* t);
void IHistReset(VmToken* t);
void IHistCntGet(VmToken* t);
void IHistGet(VmToken* t);
void IHistRewind(VmToken* t);
void IHistChk(VmToken* t);
