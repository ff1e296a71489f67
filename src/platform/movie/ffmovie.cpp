#include "platform/movie/ffmovie.h"

namespace {
PLTmovie mvOpen(const PLTmovieSource&) { return 0; }
void mvClose(PLTmovie) {}
int mvAdd(PLTmovie, const PLTmovieSource&, float, float, float, float, float) { return 0; }
int mvSize(PLTmovie, int*, int*) { return 0; }
int mvWindow(PLTmovie, const PLTrect&, int) { return 0; }
int mvVolume(PLTmovie, int32_t, int32_t) { return 0; }
int mvNone(PLTmovie) { return 0; }
int mvSeek(PLTmovie, int64_t) { return 0; }
int64_t mvPos(PLTmovie) { return -1; }
void mvUpdate() {}
const PLTmovieBackend kNone = {mvOpen, mvClose, mvAdd, mvSize, mvWindow, mvVolume, mvNone,
                               mvNone, mvNone,  mvSeek, mvPos,  mvNone,  mvUpdate};
}  // namespace

const PLTmovieBackend* MVffmpegBackend() { return &kNone; }
