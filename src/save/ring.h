// The memory-save ring: the last 50 state images pushed, each with the local time of
// its push, addressed by slot numbers with bit 23 (low 16 bits k: the k-th newest).
// The storage is circular; every index scripts and the ring file see is the logical
// one (0 the oldest).
#pragma once
#include <cstdint>

struct VmToken;
struct SaveStateImage;

constexpr int32_t kRingEntries = 50;
constexpr uint32_t kRingFileSize = 11688232;

extern int32_t RingNext;        // the logical index the next push writes
extern int32_t RingTop;         // the number of entries slot numbers address
extern int32_t RingSavedFlag;   // 1 pushed on this page, -1 just loaded, 0 free to push
// The option bits CfgCtrl stores beside variable 23 (read and set by the quick-save
// control).
extern int32_t CfgOptionBits;

// The logical entry i (0 oldest) and its date (SYSTEMTIME layout); null out of range.
SaveStateImage* SAVringEntry(int32_t i);
const uint16_t* SAVringDate(int32_t i);

int32_t SAVpushMemorySave();      // the index written, -1 when refused
int32_t SAVcaptureThumbnail();    // 0 before the first page start, else 1
int32_t SAVloadMemoryRing();      // the ring file read whole (and deleted): 1 / 0
void SAVemptyRing();
// The entry a ring slot number addresses: its image and its push time (year, month,
// day, hour, minute, second); false when none.
bool SAVreadRingEntry(int32_t slot, SaveStateImage* image, uint16_t stamp[6]);
int32_t SAVloadRingEntry(int32_t slot);  // restores it: 1 / 0
// The page start re-arms pushing: -1 becomes 1, else a page that does not continue the
// one before allows a push again.
void SAVrearmRing(uint32_t attributes);
// Decodes a whole ring file into the ring; false (ring unchanged) when it is invalid.
bool SAVtakeRingFile(uint8_t* data, uint32_t size);

void SAVresetRing();

void IQSaveCtrl(VmToken* t);
