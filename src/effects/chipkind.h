// The particle kinds: the create and update functions the update cycle runs through
// two five-entry tables (spawn; sprite, trail and twinkle particles; the camera of an
// emitter), the movement step they share, and the three emitter presets.
#pragma once
#include <cstdint>

// Kind k of the table on slot i; a kind outside 0-4 does nothing and returns 0.
int32_t CHIPrunCreateKind(int32_t kind, int32_t i);
int32_t CHIPrunUpdateKind(int32_t kind, int32_t i);

int32_t CHIPmove(int32_t i);  // one movement step of particle i

// Writes preset type 0 (sprite), 1 (trail) or 2 (twinkle) into emitter i; false for
// other types.
bool CHIPwritePreset(int32_t i, int32_t type, int32_t cellFirst, int32_t cellStep, int32_t cellEnd,
                     int32_t surface, int32_t extra);
