/*
 * Builds rotation and perspective matrices and runs four-component vectors through them. Both
 * builders zero the whole output before filling cells, so the caller's array may start
 * uninitialised. The perspective matrix fixes the aspect of the viewport at the call and must be
 * rebuilt after a resize.
 */
#include "graphics/matrix.h"
#include <cmath>
#include "graphics/view.h"

void MTXzero(float m[16]) {
    for (int i = 0; i < 16; i++) m[i] = 0.0f;
}

float* MTXrotation(float out[16], const float angles[3]) {
    const float cp = std::cos(angles[0]), sp = std::sin(angles[0]);
    const float cy = std::cos(angles[1]), sy = std::sin(angles[1]);
    const float cr = std::cos(angles[2]), sr = std::sin(angles[2]);
    MTXzero(out);
    out[0] = cr * cy + sr * sp * sy;
    out[1] = sr * cp;
    out[2] = sr * sp * cy - cr * sy;
    out[4] = cr * sp * sy - sr * cy;
    out[5] = cr * cp;
    out[6] = sr * sy + cr * sp * cy;
    out[8] = cp * sy;
    out[9] = -sp;
    out[10] = cp * cy;
    out[15] = 1.0f;
    return out;
}

float* MTXtransform(float out[4], const float v[4], const float m[16]) {
    // Summed apart from out: with out equal to v, storing out[0] early would spoil the later sums.
    float r[4];
    for (int j = 0; j < 4; j++) r[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
    for (int j = 0; j < 4; j++) out[j] = r[j];
    return out;
}

float* MTXtransformNormalize(float out[4], const float v[4], const float m[16]) {
    MTXtransform(out, v, m);
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
    for (int j = 0; j < 4; j++) out[j] = len > 0.0f ? out[j] / len : 0.0f;
    return out;
}

float* MTXperspective(float out[16], float nearZ, float farZ, float fov) {
    const float c = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
    const float w = (float)((double)ViewState.viewport.right - ViewState.viewport.left);
    const float h = (float)((double)ViewState.viewport.bottom - ViewState.viewport.top);
    // Depth maps to 0-1 after the divide by z: with nearZ 1 and farZ 101, q is 1.01 and z = 101
    // gives (102.01 - 1.01) / 101 = 1.
    const float q = farZ / (farZ - nearZ);
    MTXzero(out);
    out[0] = c;
    out[5] = c * w / h;
    out[10] = q;
    out[11] = 1.0f;
    out[14] = -q * nearZ;
    return out;
}
