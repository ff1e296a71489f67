// A recording font backend: a face list the test gives, fonts whose widest glyph is a
// model of the face's (2 x width, one more for bold), and every character drawn kept in
// order. Installed for the life of the object.
#pragma once
#include "platform/platform.h"

#include <cstring>
#include <string>
#include <vector>

struct FontCall {
    std::string face;
    int height, width, weight;
    bool live;
};
struct DrawCall {
    int font;
    std::string ch;
    int x, y;
    uint32_t fg;
    int opaque;
    uint32_t bg;
};

class RecordingFonts {
public:
    static inline std::vector<PLTfontFace> faces;
    static inline std::vector<FontCall> fonts;  // handle h is fonts[h - 1]
    static inline std::vector<DrawCall> draws;
    static inline int fixedMaxWidth = 0;  // above 0: every font measures this wide

    RecordingFonts() {
        faces.clear();
        fonts.clear();
        draws.clear();
        fixedMaxWidth = 0;
        PLTfontUse(&kBackend);
    }
    ~RecordingFonts() { PLTfontUse(nullptr); }

    static void addFace(const char* name, int charset = 128, int pitch = 0x31, int outline = 1) {
        PLTfontFace f{};
        std::strncpy(f.name, name, sizeof f.name - 1);
        f.charset = (uint8_t)charset;
        f.pitchAndFamily = (uint8_t)pitch;
        f.outline = (uint8_t)outline;
        faces.push_back(f);
    }
    static int liveFonts() {
        int n = 0;
        for (const FontCall& f : fonts) n += f.live;
        return n;
    }
    // The characters drawn, joined; each glyph's position when withPos is set.
    static std::string drawn(bool withPos = false) {
        std::string s;
        for (const DrawCall& d : draws) {
            s += d.ch;
            if (withPos) s += "@" + std::to_string(d.x) + "," + std::to_string(d.y) + " ";
        }
        return s;
    }

private:
    static int faceList(PLTfontFace* out, int max) {
        for (int i = 0; i < (int)faces.size() && i < max; i++) out[i] = faces[i];
        return (int)faces.size();
    }
    static int create(const char* face, int height, int width, int weight) {
        fonts.push_back(FontCall{face ? face : "", height, width, weight, true});
        return (int)fonts.size();
    }
    static void destroy(int font) {
        if (font > 0 && font <= (int)fonts.size()) fonts[font - 1].live = false;
    }
    static int metrics(int font, PLTfontMetrics* out) {
        if (font <= 0 || font > (int)fonts.size()) return 0;
        const FontCall& f = fonts[font - 1];
        out->height = f.height;
        out->ascent = f.height * 7 / 8;
        out->maxCharWidth = fixedMaxWidth > 0 ? fixedMaxWidth : 2 * f.width + (f.weight >= 600 ? 1 : 0);
        return 1;
    }
    static int draw(int font, const char* ch, int len, uint32_t* pixels, int pitch, int w, int h, int x, int y,
                    uint32_t fg, int opaque, uint32_t bg) {
        draws.push_back(DrawCall{font, std::string(ch, (size_t)len), x, y, fg, opaque, bg});
        // One pixel at the cell's corner shows where the glyph went.
        if (pixels && x >= 0 && y >= 0 && x < w && y < h) pixels[(size_t)y * pitch + x] = fg;
        return len * 6;
    }
    static constexpr PLTfontBackend kBackend = {faceList, create, destroy, metrics, draw, nullptr};
};
