// The movie player: 8 slots, each playing an MPEG movie (and up to three more mixed
// into its window) through the platform layer's movies, with the script command, the
// per-frame event poll, a 4-level suspend stack that closes and rebuilds the playing
// movies around display switches and popup menus, and the per-slot lock the cell draw
// takes while drawing from a slot's bound surface.
#pragma once
#include <cstdint>
#include "platform/platform.h"

struct VmToken;

constexpr int32_t kMovSlots = 8;
constexpr int32_t kMovStreams = 4;
constexpr int32_t kMovSuspendLevels = 4;
constexpr int32_t kMovTempEntries = 256;

// Never stored in saves: laid out freely. A slot is in use while it has a movie.
struct MOVSlot {
    int32_t slotIndex;
    char sourceName[kMovStreams][260];  // as the resolver gave it; stream 0's file part picks the masters
    char openPath[kMovStreams][260];    // engine path, or a temporary file's host path
    uint32_t streamFlags[kMovStreams];  // bit 1: a temporary file of the list, deleted at close
    uint8_t* memData[kMovStreams];      // a copy of an archive movie that the stream plays from
    uint32_t memSize[kMovStreams];
    int32_t visible;
    int32_t surface;     // the surface the slot is bound to
    int32_t x, y, w, h;  // the window in page coordinates; negative w or h: the movie's own
    int32_t loop;
    int32_t playing, paused;
    int32_t cellA, cellB;  // hidden when the movie stops (-1 none)
    int32_t suspended, wasPaused;
    PLTmovie movie;  // 0: free
    int32_t streamCount;
    float streamRect[kMovStreams][4];  // left, top, right, bottom within the window, 0-1
    float streamAlpha[kMovStreams];
    int64_t savedPosition;  // 100 ns units
    int32_t lockReady;
};

// The names of the temporary copies; deleting an entry deletes its file.
class MOVTempList {
public:
    MOVTempList() = default;
    ~MOVTempList() { clear(); }
    MOVTempList(const MOVTempList&) = delete;
    MOVTempList& operator=(const MOVTempList&) = delete;
    int add(const char* name);     // 1 stored, 0 when all entries are used
    int remove(const char* name);  // deletes the file; 1, or 0 when not listed
    bool has(const char* name) const;
    void clear();                  // deletes every listed file

private:
    char* entries_[kMovTempEntries] = {};
};

extern MOVSlot MOVslots[kMovSlots];
extern MOVSlot MOVsuspendStack[kMovSuspendLevels][kMovSlots];
extern int32_t MOVsuspendDepth;
extern MOVTempList* MOVtempList;
extern int32_t MOVclosing;  // set while a movie slot is being closed
// Set when a movie starts over a page that was being drawn: the frame driver draws the
// page once more with the changes of that frame's ticks before the movie covers it.
extern int32_t MOVpageDue;

int32_t MOVinit();
int32_t MOVreset();
int32_t MOVopen(int32_t slot, const char* path, uint32_t streamFlags);
int32_t MOVaddSource(int32_t slot, const char* path, uint32_t streamFlags, int32_t x, int32_t y, int32_t w,
                     int32_t h, float alpha);
int32_t MOVclose(int32_t slot);  // -1: all
int32_t MOVsetRect(int32_t slot, int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, int32_t visible);
int32_t MOVsetLoop(int32_t slot, int32_t loop);
int32_t MOVplay(int32_t slot, int32_t cellA, int32_t cellB);
int32_t MOVstop(int32_t slot);  // -1: all
int32_t MOVpause(int32_t slot, int32_t on);  // -1: all
int32_t MOVisPlaying();
int32_t MOVpollEvents();
int32_t MOVonWindowChange();
int32_t MOVfindBySurface(int32_t surface);
void MOVenterLock(int32_t slot);
void MOVleaveLock(int32_t slot);
int32_t MOVsuspendAll();
int32_t MOVresumeAll();
int32_t MOVload(int32_t slot, const char* name, int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h,
                int32_t flags, int32_t loop, int32_t ignored, int32_t cellA, int32_t cellB);
int32_t MOVloadStream(int32_t slot, const char* name, int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t flags, int32_t loop, float alpha);

void MovieS(VmToken* t);
