/*
 * Finds and loads the cursor for a name, decides whether it is displayed, and packs the cursor
 * state into a fixed block and back. CursorModel holds the handle, the path it came from and the
 * show flags. INPloadCursor changes the model alone; INPupdateCursor hands the choice to the
 * platform and skips the call when visibility and frame are unchanged. It does not compare
 * handles, so a newly loaded cursor needs a forced update to replace one already displayed.
 */
#include "input/cursor.h"
#include "base/appstate.h"
#include "base/checked.h"
#include "files/fpk.h"
#include "files/path.h"
#include "input/buttons.h"
#include "input/devices.h"
#include "input/globalsave.h"
#include "input/msgkeys.h"
#include "platform/cursor.h"
#include "platform/hostfs.h"
#include "platform/text.h"

#include <cstring>
#include <vector>

CursorModelRec CursorModel;

namespace {

constexpr int32_t kPathMax = 260;

// Positive handles are freed; any other value is just forgotten.
void dropWinCursor() {
    if (CursorModel.winCursor > 0) PLTcursorFree(CursorModel.winCursor);
    CursorModel.winCursor = 0;
}

// a + b into out when it fits; false otherwise.
bool join(char (&out)[kPathMax], const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    // At most 259 characters fit, as the terminator needs the last place.
    if (la + lb >= (size_t)kPathMax) return false;
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return true;
}

// The name with its extension replaced by ext (the dot kept, or added).
bool withExtension(char (&out)[kPathMax], const char* name, const char* ext) {
    char base[kPathMax];
    STRcopy(base, sizeof base, name);
    char* dot = nullptr;
    // A separator resets the dot, so one in a folder name is not taken for an extension:
    // "a.b\arrow" becomes "a.b\arrow.CUR". Stepping by whole Shift-JIS characters keeps a second
    // byte equal to a backslash from counting as one.
    for (char* p = base; *p; p = SJISnext(p)) {
        if (*p == '\\' || *p == '/') dot = nullptr;
        else if (*p == '.') dot = p;
    }
    if (dot) dot[1] = 0;
    else if (!join(base, base, ".")) return false;
    return join(out, base, ext);
}

// A regular file under the game folder (names reaching outside it are refused).
bool isFile(const char* path) { return PLTfsIsFile(path) == 1; }

// The first of the four places that holds the name, else the last one tried.
bool search(char (&out)[kPathMax], const char* name) {
    char alt[kPathMax];
    const char* tries[4] = {"", "Cursor\\", nullptr, nullptr};
    char altCursor[kPathMax];
    if (FILEaltFolder[0] && join(alt, FILEaltFolder, "\\") && join(altCursor, alt, "Cursor\\")) {
        tries[2] = alt;
        tries[3] = altCursor;
    }
    bool any = false;
    for (const char* prefix : tries) {
        if (!prefix) continue;
        char path[kPathMax];
        if (!join(path, prefix, name)) continue;
        // Copied before the test, so that a failed search leaves the last path for the caller to
        // record. A path too long to build is skipped.
        std::memcpy(out, path, sizeof path);
        any = true;
        if (isFile(path)) return true;
    }
    if (!any) out[0] = 0;
    return false;
}

int loadCursorFile(const char* path) {
    if (!path[0] || !isFile(path)) return 0;
    PLTfile* f = PLTfsOpenRead(path);
    if (!f) return 0;
    const int64_t size = PLTfsSize(f);
    int handle = 0;
    // The size is bounded before memory is taken for it. An empty, oversized or unparsable file
    // gives handle 0.
    if (size > 0 && size <= kCursorFileMax) {
        std::vector<uint8_t> data((size_t)size);
        CursorFile file;
        if (PLTfsRead(f, data.data(), (uint32_t)size) && CURparse(data.data(), data.size(), &file) == CUR_OK)
            handle = CURcreate(file);
    }
    PLTfsClose(f);
    return handle;
}

}  // namespace

void INPresetCursor() {
    // The handle must be released before the model is overwritten, or it would be lost.
    dropWinCursor();
    CursorModel = CursorModelRec{};
}

void INPloadCursor(const char* name) {
    CursorModelRec& m = CursorModel;
    if (!name || !name[0]) {
        dropWinCursor();
        m.cursorName[0] = 0;
        return;
    }
    static const char* const kExtensions[3] = {"ANI", "CUR", "OVL"};
    char path[kPathMax] = "";
    // With global flag 11 set the order is ANI, CUR, OVL; otherwise OVL alone is tried.
    for (int e = SAVtestGlobalFlag(11) ? 0 : 2; e < 3; e++) {
        char named[kPathMax];
        if (!withExtension(named, name, kExtensions[e])) continue;
        if (search(path, named)) break;
    }
    // A failed load records its path too, so the same request returns here without another try.
    if (path[0] && FILEcompareNames(path, m.cursorName) == 0) return;
    const int handle = loadCursorFile(path);
    dropWinCursor();
    if (handle) {
        m.winCursor = handle;
        STRcopy(m.cursorName, sizeof m.cursorName, path);
    } else if (std::strcmp(name, "_arrow_") == 0) {
        m.winCursor = PLTCURSOR_ARROW;
        STRcopy(m.cursorName, sizeof m.cursorName, "_arrow_");
    } else {
        STRcopy(m.cursorName, sizeof m.cursorName, path);
    }
}

int32_t INPupdateCursor(int32_t force) {
    CursorModelRec& m = CursorModel;
    int32_t frame = 0;
    PLTrect outer, client;
    if (AppState.fullscreen != 1 && PLTwindowRects(AppState.mainWindow, &outer, &client)) {
        // The pointer in client coordinates against both rectangles.
        const int32_t x = InputState.cursorX + client.left, y = InputState.cursorY + client.top;
        // Over the window's border but outside its client area, the arrow is displayed whatever
        // the show flags say.
        const bool inOuter = x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom;
        const bool inClient = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
        frame = inOuter && !inClient;
    }
    int32_t shown;
    // Forcing bypasses the show and hide flags, but a cursor must still be loaded.
    if (m.cursorForced) shown = m.winCursor != 0;
    else shown = m.mouseShown && (CursorHide & 0xFF) == 0 && HiddenState == 0 && m.winCursor != 0;
    if (!force && m.chosen && shown == m.lastShown && frame == m.lastFrame) return shown;
    m.chosen = 1;
    m.lastShown = shown;
    m.lastFrame = frame;
    PLTcursorSet(frame ? PLTCURSOR_ARROW : shown ? m.winCursor : PLTCURSOR_NONE);
    return shown;
}

int32_t INPsetMousePos(int32_t x, int32_t y) {
    INPsetCursorPos(x, y);
    return 1;
}

void INPsaveCursorBlock(uint8_t out[kCursorBlockSize]) {
    std::memset(out, 0, kCursorBlockSize);
    // A fixed number of bytes is copied, so a longer path is cut and has no terminator; the
    // restore adds one.
    std::memcpy(out, CursorModel.cursorName, kCursorBlockName);
    WRu32(out + 32, (uint32_t)CursorModel.mouseShown);
    WRu32(out + 36, (uint32_t)CursorModel.cursorForced);
}

void INPrestoreCursorBlock(const uint8_t in[kCursorBlockSize]) {
    // The name field holds at most 32 bytes and need not be terminated.
    char name[kCursorBlockName + 1];
    std::memcpy(name, in, kCursorBlockName);
    name[kCursorBlockName] = 0;
    // The flags go in before the forced update, which reads them together with the cursor just
    // loaded.
    CursorModel.mouseShown = RDi32(in + 32);
    CursorModel.cursorForced = RDi32(in + 36);
    INPloadCursor(name);
    INPupdateCursor(1);
}
