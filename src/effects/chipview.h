// The particles' 3D view: the view reset, the camera of an emitter's orbit, and the
// projection of a particle's point onto the cells of its range.
#pragma once
#include <cstdint>

struct CellRec;

int32_t CHIPresetView(int32_t slot = 0);  // the whole page, a 90 degree field of view
int32_t CHIPsetCamera(int32_t i);         // from emitter i's orbit words 43-49
// Positions, orders and scales the existing cells of slot i's range; the depth x 65536
// of the first one, or INT32_MIN when the range holds none.
int32_t CHIPproject(int32_t i);

// A particle cell: null for numbers outside 0-1499 and for cells that do not exist.
CellRec* CHIPcell(int32_t n);
// In hidden mode (mode word 1): the cell's shown value pushed (while the stack has
// room) and the cell hidden; nothing otherwise.
void CHIPhiddenPush(CellRec* c);
