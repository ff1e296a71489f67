/*
 * Keeps a screen-sized copy of the page up to date and stretches that copy onto a window.
 * PLTcopyChanged writes the differing pixels into the copy and reports rectangles in screen
 * coordinates, PLTscaledRect turns such a rectangle into the window pixels it can affect, and
 * PLTscaleDraw fills those from the page. The last two read the place, factor and tables that
 * PLTscalerSet stores, so it has to run first, and again when the page size or the place changes.
 * The row buffers used for filtering are kept per thread between draws.
 */
#include "platform/scale.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int PLTcopyChanged(const uint32_t* page, int pitchBytes, int w, int h, PLTrect r, uint32_t* screen, int screenW,
                   int screenH, int dx, int dy, PLTrect* out, int max) {
    const PLTrect c = PLTpresentClip(r, w, h, screenW, screenH, dx, dy);
    if (c.right <= c.left || c.bottom <= c.top || max <= 0) return 0;
    // The pitch is counted in whole 32-bit pixels from here on, so it has to be a multiple of 4
    // bytes.
    const size_t pitch = (size_t)pitchBytes / 4;
    const int n = c.right - c.left;
    int count = 0;
    // Changes are gathered in bands of rows; a band's changed rows make one rectangle,
    // joined to the one above when they touch and overlap.
    constexpr int kBand = 16;
    for (int top = c.top; top < c.bottom; top += kBand) {
        const int bottom = std::min(top + kBand, c.bottom);
        // The span starts inside out so that the first changed row sets both ends; y0 stays -1
        // while the band has no changed row.
        int x0 = n, x1 = 0, y0 = -1, y1 = -1;
        for (int y = top; y < bottom; y++) {
            const uint32_t* s = page + (size_t)y * pitch + c.left;
            uint32_t* d = screen + (size_t)(y + dy) * screenW + (c.left + dx);
            if (std::memcmp(s, d, (size_t)n * 4) == 0) continue;
            // The memcmp above found a difference, so both scans stop inside the row without a
            // bounds test. With n = 8 and pixels 2 and 5 changed, a becomes 2 and b becomes 6, and
            // pixels 2 to 5 are copied, the equal ones between them included.
            int a = 0, b = n;
            while (s[a] == d[a]) a++;
            while (s[b - 1] == d[b - 1]) b--;
            std::memcpy(d + a, s + a, (size_t)(b - a) * 4);
            x0 = std::min(x0, a), x1 = std::max(x1, b);
            if (y0 < 0) y0 = y;
            y1 = y + 1;
        }
        if (y0 < 0) continue;
        PLTrect band{c.left + dx + x0, y0 + dy, c.left + dx + x1, y1 + dy};
        if (count > 0) {
            PLTrect& last = out[count - 1];
            // Bands join only when the last changed row of one is directly above the first of the
            // next: a rectangle ending at 16 joins a band starting at 16, but not one starting at
            // 17.
            const bool touch = last.bottom == band.top && last.left < band.right && band.left < last.right;
            if (touch || count == max) {
                last = PLTunion(last, band);
                continue;
            }
        }
        out[count++] = band;
    }
    return count;
}

int PLTwholeFactor(int pageW, int pageH, const PLTrect& place) {
    const int64_t W = (int64_t)place.right - place.left, H = (int64_t)place.bottom - place.top;
    // H needs no sign test: W / pageW is at least 1 by then, and an H of zero or less cannot give
    // the same quotient. An 800 x 600 page on 1600 x 1200 gives 2; on 1600 x 1300 the remainder of
    // 100 gives 0.
    if (pageW <= 0 || pageH <= 0 || W <= 0 || W % pageW != 0 || H % pageH != 0 || W / pageW != H / pageH) return 0;
    return (int)(W / pageW);
}

void PLTscalerSet(PLTscaler* s, int pageW, int pageH, const PLTrect& place) {
    s->pageW = pageW;
    s->pageH = pageH;
    s->place = place;
    // An inverted place counts as empty; a negative size would become a huge table length when
    // cast to size_t.
    const int64_t W = std::max(place.right - place.left, 0), H = std::max(place.bottom - place.top, 0);
    s->factor = PLTwholeFactor(pageW, pageH, place);
    // Window pixel i samples the page at (i + 0.5) * page / window - 0.5: between page
    // pixels p and p + 1 with the weight f of p + 1.
    auto table = [](int64_t window, int64_t size, std::vector<int32_t>* at, std::vector<uint16_t>* weight) {
        at->assign((size_t)window, 0);
        weight->assign((size_t)window, 0);
        for (int64_t i = 0; i < window; i++) {
            // For 2 page pixels on 3 window pixels, num is -1, 3 and 7 over a divisor of 6: the
            // first sample is held at pixel 0, the second lies halfway (p = 0, f = 128), and the
            // third is held at pixel 1 by the test below.
            const int64_t num = (2 * i + 1) * size - window;  // the position times 2 * window
            int64_t p = 0, f = 0;
            if (num > 0) {
                p = num / (2 * window);
                f = (num % (2 * window)) * 256 / (2 * window);
            }
            if (p >= size - 1) p = size - 1, f = 0;
            (*at)[(size_t)i] = (int32_t)p;
            (*weight)[(size_t)i] = (uint16_t)f;
        }
    };
    if (s->factor == 0 && pageW > 0 && pageH > 0) {
        table(W, pageW, &s->col, &s->colW);
        table(H, pageH, &s->row, &s->rowW);
        // Eight 16-bit weights per column line up with two neighbouring pixels widened to 16 bits
        // per byte, so mixAcross can multiply both at once.
        s->colPair.resize((size_t)W * 8);
        for (size_t i = 0; i < (size_t)W; i++)
            for (int k = 0; k < 8; k++) s->colPair[i * 8 + k] = (uint16_t)(k < 4 ? 256 - s->colW[i] : s->colW[i]);
    } else {
        s->col.clear(), s->row.clear(), s->colW.clear(), s->rowW.clear(), s->colPair.clear();
    }
}

PLTrect PLTscaledRect(const PLTscaler& s, const PLTrect& r) {
    const PLTrect& p = s.place;
    const int64_t W = p.right - p.left, H = p.bottom - p.top;
    if (s.pageW <= 0 || s.pageH <= 0 || W <= 0 || H <= 0) return PLTrect{0, 0, 0, 0};
    int64_t l, t, rt, b;
    if (s.factor > 0) {
        l = (int64_t)r.left * s.factor, t = (int64_t)r.top * s.factor;
        rt = (int64_t)r.right * s.factor, b = (int64_t)r.bottom * s.factor;
    } else {
        // A window pixel reads the page pixel at or left of its sample and the next one:
        // a change reaches from one page pixel before it to one after, rounded outward.
        auto lo = [](int64_t v, int64_t win, int64_t size) {
            // Division in C++ rounds toward zero, so negative values are rounded down by hand: v =
            // 0, win = 3, size = 2 gives n = -3 and a result of -2, not -1.
            const int64_t n = (v - 1) * win;
            return n >= 0 ? n / size : -((-n + size - 1) / size);
        };
        auto hi = [](int64_t v, int64_t win, int64_t size) { return ((v + 1) * win + size - 1) / size; };
        l = lo(r.left, W, s.pageW), t = lo(r.top, H, s.pageH);
        rt = hi(r.right, W, s.pageW), b = hi(r.bottom, H, s.pageH);
    }
    PLTrect d{
        (int)std::clamp<int64_t>(p.left + l, p.left, p.right), (int)std::clamp<int64_t>(p.top + t, p.top, p.bottom),
        (int)std::clamp<int64_t>(p.left + rt, p.left, p.right), (int)std::clamp<int64_t>(p.top + b, p.top, p.bottom)};
    // An empty r is tested for itself, because the outward rounding above would otherwise give it
    // some width and height.
    if (r.right <= r.left || r.bottom <= r.top || d.right <= d.left || d.bottom <= d.top) return PLTrect{0, 0, 0, 0};
    return d;
}

namespace {
// a and b mixed, b with the weight f of 256, per byte.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    // Two bytes are mixed in one multiplication, 16 bits apart. The weights add up to 256, so a
    // sum is at most 255 * 256 = 65280 and cannot carry into its neighbour. Bytes 100 and 200 with
    // f = 64 give (19200 + 12800) >> 8 = 125.
    const uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    const uint32_t ga = ((((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    return rb | ga << 8;
}

// Two rows mixed with one weight: out = t + (b - t) * f / 256 per byte, as mix().
void mixRows(uint32_t* __restrict o, const uint32_t* __restrict t, const uint32_t* __restrict b, int n, uint32_t f) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), wf = _mm_set1_epi16((short)f), wg = _mm_set1_epi16((short)(256 - f));
    for (; i + 4 <= n; i += 4) {
        const __m128i a = _mm_loadu_si128((const __m128i*)(t + i)), c = _mm_loadu_si128((const __m128i*)(b + i));
        // Sums can pass 32767, so the shift has to be the logical one; an arithmetic shift would
        // treat bright bytes as negative.
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wg),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), wf)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wg),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), wf)),
                                          8);
        _mm_storeu_si128((__m128i*)(o + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Takes the last pixels that do not fill a group of four, or the whole row without SSE2, with
    // the same rounding.
    for (; i < n; i++) o[i] = mix(t[i], b[i], f);
}

// One page row filtered across into out: window columns first to first + n.
void mixAcross(uint32_t* __restrict out, const uint32_t* __restrict r, const PLTscaler& s, size_t first, int n) {
    const int32_t* col = s.col.data() + first;
    const uint16_t* w = s.colW.data() + first;
    int i = 0;
#if defined(__SSE2__)
    // Pixel p and p + 1 are read as one pair; the page's last column has no pair.
    const __m128i zero = _mm_setzero_si128();
    const uint16_t* pairs = s.colPair.data() + 8 * first;
    // Columns never step backwards, so testing the second of the two is enough. At the page's last
    // column the 8-byte load would read past the row, so the rest is left to the loop below.
    for (; i + 2 <= n && col[i + 1] < s.pageW - 1; i += 2) {
        const __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(r + col[i])), zero);
        const __m128i p1 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(r + col[i + 1])), zero);
        const __m128i m0 = _mm_mullo_epi16(p0, _mm_loadu_si128((const __m128i*)(pairs + 8 * i)));
        const __m128i m1 = _mm_mullo_epi16(p1, _mm_loadu_si128((const __m128i*)(pairs + 8 * (i + 1))));
        // The low half holds the left pixel's products and the high half the right pixel's; moving
        // the high half down and adding gives the weighted sum per byte.
        const __m128i s0 = _mm_add_epi16(m0, _mm_srli_si128(m0, 8)), s1 = _mm_add_epi16(m1, _mm_srli_si128(m1, 8));
        const __m128i v = _mm_srli_epi16(_mm_unpacklo_epi64(s0, s1), 8);
        _mm_storel_epi64((__m128i*)(out + i), _mm_packus_epi16(v, zero));
    }
#endif
    for (; i < n; i++) out[i] = mix(r[col[i]], r[std::min(col[i] + 1, s.pageW - 1)], w[i]);
}
}  // namespace

void PLTscaleDraw(const PLTscaler& s, const uint32_t* page, const PLTrect& d0, uint32_t* window, int windowPitchBytes) {
    const PLTrect& p = s.place;
    const PLTrect d{std::max(d0.left, p.left), std::max(d0.top, p.top), std::min(d0.right, p.right),
                    std::min(d0.bottom, p.bottom)};
    if (d.right <= d.left || d.bottom <= d.top || s.pageW <= 0 || s.pageH <= 0) return;
    // The page has no pitch of its own here: its rows must follow each other without padding.
    const size_t wp = (size_t)windowPitchBytes / 4, pw = (size_t)s.pageW;
    if (s.factor == 1) {
        for (int y = d.top; y < d.bottom; y++)
            std::memcpy(window + (size_t)y * wp + d.left, page + (size_t)(y - p.top) * pw + (d.left - p.left),
                        (size_t)(d.right - d.left) * 4);
        return;
    }
    if (s.factor > 1) {
        const int k = s.factor;
        for (int y = d.top; y < d.bottom; y++) {
            // Integer division repeats each page row k times: with k = 2, window rows 0 and 1 of
            // the place both read page row 0.
            const uint32_t* src = page + (size_t)((y - p.top) / k) * pw;
            uint32_t* o = window + (size_t)y * wp;
            for (int x = d.left; x < d.right; x++) o[x] = src[(x - p.left) / k];
        }
        return;
    }
    // Each page row is filtered across once into a row of the rectangle's width, then
    // each window row mixes the two rows around its sample (the same weight across it).
    const int n = d.right - d.left;
    thread_local std::vector<uint32_t> rows[2];
    rows[0].resize((size_t)n);
    rows[1].resize((size_t)n);
    // The buffers still hold rows of an earlier draw, perhaps of another page or width; -1 matches
    // no page row, so they are filtered afresh.
    int have[2] = {-1, -1};
    auto across = [&](int sy, uint32_t* out) {
        mixAcross(out, page + (size_t)sy * pw, s, (size_t)(d.left - p.left), n);
    };
    for (int y = d.top; y < d.bottom; y++) {
        const size_t j = (size_t)(y - p.top);
        const int r0 = s.row[j], r1 = std::min(r0 + 1, s.pageH - 1);
        const uint32_t fy = s.rowW[j];
        if (have[0] != r0) {
            // Going down, the lower row often becomes the upper one: after rows 4 and 5 come 5 and
            // 6, so row 5 is swapped into place and only row 6 is filtered.
            if (have[1] == r0) {
                std::swap(rows[0], rows[1]);
                std::swap(have[0], have[1]);
            } else {
                across(r0, rows[0].data());
                have[0] = r0;
            }
        }
        uint32_t* o = window + (size_t)y * wp + d.left;
        // Taken after the swap, which exchanges the buffers and would leave an earlier pointer on
        // the wrong row.
        const uint32_t* t = rows[0].data();
        // With no weight on the next row it is not filtered at all. The page's last row ends here
        // too, since its weight is 0.
        if (fy == 0) {
            std::memcpy(o, t, (size_t)n * 4);
            continue;
        }
        if (have[1] != r1) {
            across(r1, rows[1].data());
            have[1] = r1;
        }
        const uint32_t* b = rows[1].data();
        mixRows(o, t, b, n, fy);
    }
}
