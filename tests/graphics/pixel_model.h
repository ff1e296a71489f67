// An independent model of the per-pixel finish and of the two kernels' walks, written
// straight from the formulas, against which the engine's kernels are compared.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

// The defaults leave a pixel unchanged: full tone, full opacity and blend 0 with constOpacity hand
// back the source word. constOpacity decides whether one opacity weighs the whole draw or the
// source's fourth byte weighs each pixel.
struct ModelDraw {
    bool constOpacity = true;
    int32_t opacity = 255, tone = 255, blend = 0;
    int32_t add[4] = {0, 0, 0, 0};
    // 0xFFFFFF stands for "no key". Any other value is compared with the whole 32-bit source word,
    // so the fourth byte has to match too.
    uint32_t key = 0xFFFFFF;
};

inline int32_t MODclamp(int32_t v) { return std::clamp(v, 0, 255); }
// Weights 0 and 255 are exact; those between are halved to 7 bits and truncated. With x = 255, w =
// 254 gives 255 * 127 / 128 = 253. A cross-fade of equal colours can therefore lose a step:
// weights 128 and 127 both become 64, and 255 comes out as 127 + 127 = 254.
inline int32_t MODw(int32_t x, int32_t w) {
    if (w == 0) return 0;
    if (w == 255) return x;
    return (x * ((w + 1) / 2)) / 128;
}

inline uint32_t MODpixel(const ModelDraw& m0, uint32_t s, uint32_t d) {
    int32_t o = MODclamp(m0.opacity), t = MODclamp(m0.tone), m = m0.blend;
    // This is more than a shortcut when alpha is the weight: mode 1 would use e, which for o = 255
    // is a - 1, so an opaque pixel would get weight 254. Mode 0 uses a itself and stays exact.
    if (m == 1 && o == 255) m = 0;
    if (m < 1 || m > 3) {
        m = 0;
        o = 255;
    }
    // The key is tested on the raw source word, before the tone changes it, so toning never alters
    // which pixels are left out.
    if (m0.key != 0xFFFFFF && s == m0.key) return d;
    int32_t sc[4], dc[4];
    for (int c = 0; c < 4; c++) {
        sc[c] = (s >> (8 * c)) & 0xFF;
        dc[c] = (d >> (8 * c)) & 0xFF;
    }
    // At tone 255 the add values are skipped along with the scaling. Below it, colour is scaled
    // and then shifted: 200 at tone 127 gives 200 * 64 / 128 = 100, plus add. The fourth byte is
    // only shifted, and add counts as a signed 16-bit number.
    if (t < 255) {
        const int32_t kt = (t + 1) / 2;
        for (int c = 0; c < 3; c++) sc[c] = MODclamp((sc[c] * kt) / 128 + (int16_t)m0.add[c]);
        sc[3] = MODclamp(sc[3] + (int16_t)m0.add[3]);
    }
    const int32_t a = sc[3];
    // Here a is the alpha after the tone step, so add[3] changes the weight as well. For a = 128
    // and o = 127, e = (128 * 128 - 1) / 256 = 63; a = 0 gives 0.
    const int32_t e = std::max(a * (o + 1) - 1, 0) / 256;
    uint32_t r = 0;
    for (int c = 0; c < 4; c++) {
        int32_t v;
        if (m0.constOpacity) {
            if (m == 0) v = sc[c];
            else if (m == 1) v = MODw(sc[c], o) + MODw(dc[c], 255 - o);
            else if (m == 2) v = dc[c] + MODw(sc[c], o);
            else v = dc[c] - MODw(sc[c], o);
        } else {
            if (m == 0) v = MODw(sc[c], a) + MODw(dc[c], 255 - a);
            else if (m == 1) v = MODw(sc[c], e) + MODw(dc[c], 255 - e);
            else if (m == 2) v = dc[c] + MODw(sc[c], e);
            else v = dc[c] - MODw(sc[c], e);
        }
        // Clamping each channel before packing makes the additive and subtractive modes saturate
        // instead of carrying into the next byte.
        r |= (uint32_t)MODclamp(v) << (8 * c);
    }
    return r;
}

struct ModelSurf {
    int32_t w, h;
    std::vector<uint32_t> px;
    uint32_t& at(int32_t x, int32_t y) { return px[(size_t)y * w + x]; }
};

struct ModelRect {
    int32_t l, t, r, b;
};

// Unscaled: destination size from the source, source cut to its bounds, destination to
// the clip, each moving the other.
inline void MODdraw(ModelSurf& dst, const ModelSurf& src, ModelRect D0, const ModelRect* clip, ModelRect S,
                    const ModelDraw& m) {
    ModelRect D{D0.l, D0.t, D0.l + (S.r - S.l), D0.t + (S.b - S.t)};
    // Moves an edge of r inside b and the same edge of p by the same distance, so both rectangles
    // keep equal sizes and matching pixels. A left edge at -1 moved to 0 pushes p.l one to the
    // right.
    auto cut = [](ModelRect& r, ModelRect& p, const ModelRect& b) {
        if (r.l < b.l) { p.l += b.l - r.l; r.l = b.l; }
        if (r.t < b.t) { p.t += b.t - r.t; r.t = b.t; }
        if (r.r > b.r) { p.r -= r.r - b.r; r.r = b.r; }
        if (r.b > b.b) { p.b -= r.b - b.b; r.b = b.b; }
    };
    cut(S, D, ModelRect{0, 0, src.w, src.h});
    if (S.r <= S.l || S.b <= S.t) return;
    if (clip) cut(D, S, *clip);
    // A destination wholly outside ends up inverted here, and the loops below then run zero times.
    cut(D, S, ModelRect{0, 0, dst.w, dst.h});
    for (int32_t y = 0; y < D.b - D.t; y++)
        for (int32_t x = 0; x < D.r - D.l; x++)
            dst.at(D.l + x, D.t + y) = MODpixel(m, src.px[(size_t)(S.t + y) * src.w + S.l + x], dst.at(D.l + x, D.t + y));
}

// Scaled: the stepping walk from D's top-left with a 16.16 accumulator, clip tested
// pixel by pixel; samples outside the source draw nothing.
inline void MODdrawScaled(ModelSurf& dst, const ModelSurf& src, ModelRect D, const ModelRect& clip, ModelRect S,
                          const ModelDraw& m) {
    // This must come before stepOf, which divides by the destination's width and height.
    if (D.r <= D.l || D.b <= D.t) return;
    // Splits the source step per destination pixel into whole pixels, a positive 16-bit fraction
    // and a sign for the carry. 10 source pixels over 4 give 2.5, so step 2 and frac 32768, and
    // the columns read are 0, 2, 5, 7. A mirrored source rectangle gives a negative step and
    // carry.
    auto stepOf = [](int64_t num, int64_t den, int64_t& sign, int64_t& step, int64_t& frac) {
        int64_t q = num * 65536 / den;
        sign = q < 0 ? -1 : 1;
        int64_t a = q < 0 ? -q : q;
        step = (a / 65536) * sign;
        frac = a % 65536;
    };
    int64_t sxs, sxi, sxf, sys, syi, syf;
    stepOf(S.r - S.l, D.r - D.l, sxs, sxi, sxf);
    stepOf(S.b - S.t, D.b - D.t, sys, syi, syf);
    int64_t row = S.t, accy = 0;
    for (int64_t y = D.t; y < D.b; y++) {
        if (y >= clip.b || y >= dst.h) break;
        // Rows ahead of the clip draw nothing but still advance row and accy below, so a clip
        // never changes which source row a destination row samples. The column loop keeps the same
        // rule.
        if (y >= clip.t && y >= 0 && row >= 0 && row < src.h) {
            int64_t col = S.l, accx = 0;
            for (int64_t x = D.l; x < D.r; x++) {
                if (x >= clip.r || x >= dst.w) break;
                if (x >= clip.l && x >= 0 && col >= 0 && col < src.w)
                    dst.at((int32_t)x, (int32_t)y) =
                        MODpixel(m, src.px[(size_t)row * src.w + col], dst.at((int32_t)x, (int32_t)y));
                col += sxi;
                accx += sxf;
                if (accx >= 65536) { col += sxs; accx -= 65536; }
            }
        }
        row += syi;
        accy += syf;
        // One carry is enough, because syf and the leftover accy are both below 65536.
        if (accy >= 65536) { row += sys; accy -= 65536; }
    }
}
