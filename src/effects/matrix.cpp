/*
 * Builds a row-vector projection that maps depth nearZ to 0 and farZ to 1 after the division by w.
 */
#include "effects/matrix.h"
#include <cmath>
#include "graphics/view.h"

void MTXzero(float m[16]) {
    for (int i = 0; i < 16; i++) m[i] = 0.0f;
}

float* MTXperspective(float out[16], float nearZ, float farZ, float fov) {
    const float c = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
    const float w = (float)((double)ViewState.viewport.right - ViewState.viewport.left);
    const float h = (float)((double)ViewState.viewport.bottom - ViewState.viewport.top);
    const float q = farZ / (farZ - nearZ);
    MTXzero(out);
    out[0] = c;
    // Width over height keeps the scale square: at 800 by 600, y gets 4/3 of c.
    out[5] = c * w / h;
    out[10] = q;
    out[11] = 1.0f;
    out[14] = -q * nearZ;
    return out;
}
