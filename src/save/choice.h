// Choices: which choice of a page was ever taken (kept in the global save across
// play-throughs) and which scripts flagged, the colour tables a choice's text is drawn
// with, and the stop of skip and auto at a choice.
#pragma once
#include <cstdint>

struct VmToken;
struct SelectionEntry;

// The entry of a page; null when the page has none (page 0 never has one).
SelectionEntry* SAVselectionOf(uint32_t page);

void ISelStart(VmToken* t);
void ISelEnd(VmToken* t);
void ISelect(VmToken* t);
void ISelSet(VmToken* t);
void IGblSelSet(VmToken* t);
void IGblSelDel(VmToken* t);
