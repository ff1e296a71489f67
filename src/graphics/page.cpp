/*
 * Holds the shared drawing switches and frame record, zeroed at program start.
 */
#include "graphics/page.h"

int32_t ForceRedraw;
int32_t OverlaysOff;
int32_t NoDraw;
int32_t CurrentPage;
int32_t SpriteDrawnFlag;
EngineStateRec EngineState;
