// Thumbnails of the screen for the save slots: an 800x600 surface averaged down to a
// small picture of 24-bit pixels, and such a picture drawn back into a surface.
#pragma once
#include <cstdint>

constexpr int32_t kThumbW = 112, kThumbH = 84;
constexpr int32_t kThumbBytes = kThumbW * kThumbH * 3;
extern uint8_t PageThumbnail[kThumbBytes];  // the current state's picture
extern uint8_t ViewThumbnail[kThumbBytes];  // the picture of a save being viewed
extern int32_t SnapshotSourceSurface;       // the surface thumbnails are taken from
// Both pictures black and no source surface, as at start-up.
void SNAPreset();

// A w x h thumbnail (rows of w x 3 bytes, B, G, R) of the surface sampled as an
// 800x600 picture, each pixel the mean of sx x sy samples. 0 when dst is null, w is
// not within 1-799, h, sx or sy is not positive, or the surface is missing or smaller
// than 800x600 (the original read past such surfaces and divided by a zero sy).
int SNAPdownscale(uint8_t* dst, int32_t surface, int32_t w, int32_t h, int32_t sx, int32_t sy);
// Writes a w x h thumbnail into the surface at (x, y): B, G, R replaced, the fourth
// byte kept; the part outside the surface is skipped.
int SNAPblit(int32_t surface, int32_t x, int32_t y, const uint8_t* rgb, int32_t w, int32_t h);
