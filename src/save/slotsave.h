// Slot saves: the state image of the page in progress written to a numbered file with
// a checksum, the time and the magic, scrambled as one block; the load request that the
// scheduler serves at the start of the next logic tick; the save screen's queries.
#pragma once
#include <cstddef>
#include <cstdint>

struct VmToken;
struct SaveStateImage;

constexpr uint32_t kSlotFileSize = 233780;
constexpr uint32_t kSlotImageAt = 24;
constexpr uint32_t kSlotRingBit = 1u << 23;

// The sum of the image's 32-bit little-endian words.
uint32_t SAVimageChecksum(const SaveStateImage& image);
// A checked slot file's image and save time (year, month, day, hour, minute, second);
// false for an empty or invalid slot, and for one whose image a load would refuse.
// Bit 23 reads a memory-ring entry.
bool SAVreadSlot(int32_t slot, SaveStateImage* image, uint16_t stamp[6]);
// The slot file alone (bits 0-23 of slot): whole, of the exact size, with a true
// trailer, checksum and magic; what it holds is not checked.
bool SAVreadSlotFile(int32_t slot, SaveStateImage* image, uint16_t stamp[6]);

// Writes the state image into the slot file (bits 0-23 of slot); false, with the file
// and the reason given to the debug printer, when the file could not be written.
bool SAVwriteSlot(int32_t slot);

// Serves a load request (bit 24 of VmRequests, the slot in bits 0-23): 1 restored.
int32_t SAVperformLoad();
// The call after a load (ILoadCall), once the main context is back at its page.
void SAVafterRestore();
// The script file that call enters; false when no call is pending (or its name cannot
// name a frame, so the call will not be made).
bool SAVpendingCallFile(char* out, size_t cap);

void SAVresetSlots();

void ISave(VmToken* t);
void ILoad(VmToken* t);
void ILoadCall(VmToken* t);
void IFileChk(VmToken* t);
void ILoadReg(VmToken* t);
void IChgSaveReg(VmToken* t);
void ScrSnap(VmToken* t);
