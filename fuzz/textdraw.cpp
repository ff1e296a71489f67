// Message text comes from compiled scripts, saves and what the player types: any bytes,
// with any window style from a save, must be drawn, measured, filtered and escaped
// inside their buffers. The first 16 bytes set the window, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "input/textedit.h"
#include "graphics/cell.h"
#include "graphics/surface.h"
#include "script/format.h"
#include "text/font.h"
#include "text/msgwin.h"
#include "text/render.h"

namespace {
// Fonts without faces: glyph lookups and clipping still run, nothing needs the machine.
int faces(PLTfontFace*, int) { return 0; }
// Handles count up from 1, so a created font never gets handle 0; destroy does nothing, and
// numbers are not used again.
int g_fonts;
int create(const char*, int, int, int) { return ++g_fonts; }
void destroy(int) {}
int metrics(int, PLTfontMetrics* m) {
    *m = PLTfontMetrics{24, 20, 24};
    return 1;
}
// Insists that a glyph reaches the backend as one or two bytes. A single pixel is written, and
// only when the pen lies inside the w by h area; px points to 32-bit pixels, so pitch counts
// pixels here, not bytes.
int draw(int, const char* ch, int len, uint32_t* px, int pitch, int w, int h, int x, int y, uint32_t fg, int, uint32_t) {
    if (len < 1 || len > 2 || !ch) std::abort();
    if (px && x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * pitch + x] = fg;
    return 12;
}
const PLTfontBackend kFonts = {faces, create, destroy, metrics, draw};
int32_t i8(uint8_t b) { return (int8_t)b; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    // Surface 3 and cell context 5 are made once and outlive the input, so the cell fields an
    // input varies are set again below for each run.
    if (!ready) {
        ready = true;
        PLTfontUse(&kFonts);
        TXTreset();
        FNTsetup();
        DXGLcreateSurf(3, 64, 48, 0);
        CellRec* c = CELLallocContext(5);
        c->srcSurface = 3;
    }
    if (size < 16) return 0;
    CellRec* c = CELLget(5);
    c->extMode = data[0] & 1 ? 18 : 0;
    c->srcX = i8(data[1]);
    c->srcY = i8(data[2]);
    SmoothOff = data[0] >> 1 & 1;
    MsgWin w{};
    w.id = 5;
    w.flags = data[3];
    w.outlineFirst = i8(data[4]);
    // The signed bytes are scaled to reach far outside a window: this one spans -128000 to 127000.
    w.outlineLast = i8(data[5]) * 1000;
    w.font = i8(data[6]);
    w.rubyFont = i8(data[7]);
    w.advance = i8(data[8]) * 100000;
    w.rubyAdvance = i8(data[9]);
    w.rubyLineH = i8(data[10]);
    w.colour = i8(data[11]) * 3;
    w.backColour = i8(data[12]) * 3;
    w.shadowColour = i8(data[13]) * 3;
    // A byte of -128 gives exactly the lowest int32_t, and 127 gives 2130706432, so the product
    // itself does not overflow.
    w.penX = i8(data[14]) * 0x1000000;
    std::memcpy(w.emphasisText, data + 8, 8);  // not terminated on purpose
    // The current window is this local, so the pointer must be cleared before the function
    // returns.
    CurMsgWin = &w;
    CurMsgWinId = 5;
    std::vector<char> text(data + 16, data + size);
    text.push_back(0);
    TXTdraw(text.data());

    const int32_t width = 1 + data[15] % 16;
    // Walks the text one character at a time. Each position turned into a column and row must turn
    // back into the same position; a character of 0 bytes marks the end.
    for (int32_t pos = 0;;) {
        int32_t col, row, end, back, bytes;
        EDTcaretPos(&col, &row, &end, 1 << 20, width, text.data(), pos);
        EDTposFromCaret(&back, &end, 1 << 20, width, text.data(), col, row);
        if (back != pos) std::abort();
        pos = EDTcharAt(&bytes, nullptr, text.data(), pos);
        if (bytes == 0) break;
        EDTcharBefore(&bytes, nullptr, text.data(), pos);
    }
    // A capacity of 1 to 40 makes cutting common, down to room for the terminator alone; the
    // returned length must match what was really written.
    const size_t cap = 1 + data[15] % 40;
    std::vector<char> out(cap);
    if ((size_t)EDTfilterChars(out.data(), cap, text.data()) != std::strlen(out.data())) std::abort();
    if ((size_t)EDTescapeName(out.data(), cap, text.data()) != std::strlen(out.data())) std::abort();

    // Both callbacks report no argument, so any format directive in the text finds nothing to
    // fetch.
    FmtArgs none{nullptr, [](void*, int32_t*) { return false; }, [](void*, char*, size_t) { return false; }};
    TXTprint(3, i8(data[1]), i8(data[2]), 0, 0, 1 + data[3] % 64, 1 + data[4] % 64, data[0] >> 2 & 1, i8(data[6]),
             i8(data[8]), i8(data[10]), data[0] >> 3 & 1, i8(data[11]), i8(data[4]), i8(data[5]), 0, i8(data[12]),
             text.data(), none);
    CurMsgWin = nullptr;
    return 0;
}
