// The colour-curve filter: each colour channel of a surface goes through a three-point
// tone curve, channel by channel or from the pixel's grey value, mixed with the source
// by an amount. A filter applied in place is written into the surface's picture
// history, so that a restored state re-applies it after loading the pictures again.
#pragma once
#include <cstdint>

struct PicHistoryEntry;
struct VmToken;

constexpr int32_t kColFilterCurves = 12;  // three curves {pivot, at 0, at pivot, at 255}
// The file id of a filter's history entry.
constexpr uint32_t kColFilterFileId = 0xFFFFFFFFu;

// One curve applied to v (0-255); the values are taken as they stand.
int32_t CFLTcurve(const int32_t curve[4], int32_t v);

// Mode 0 maps B, G, R through curves 0, 1, 2 and mixes with the source channel; mode 1
// maps the grey value (R through curve 0, B through curve 2) and mixes with the grey;
// other modes change no pixel. Only the top-left area common to both surfaces changes,
// and the destination's alpha bytes stay. In place (destination = source), the filter
// is recorded in the history whatever the mode. 1 done, 0 when a surface is missing.
int32_t CFLTapplyCurves(int32_t dstSurface, int32_t srcSurface, int32_t amount, int32_t mode,
                        const int32_t curves[kColFilterCurves]);
// The history entry of a filter and back: what the state restore reads out of an entry
// of file id kColFilterFileId to re-apply it.
PicHistoryEntry CFLTpackEntry(int32_t amount, int32_t mode, const int32_t curves[kColFilterCurves]);
void CFLTunpackEntry(const PicHistoryEntry& e, int32_t* amount, int32_t* mode, int32_t curves[kColFilterCurves]);

void ColFilter(VmToken* t);
