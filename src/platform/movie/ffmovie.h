// The FFmpeg movie layer and its picture helpers, inside the platform layer's movie
// folder. This header includes no FFmpeg header.
#pragma once
#include <cstdint>
#include "platform/platform.h"

const PLTmovieBackend* MVffmpegBackend();
