#include "graphics/view.h"
#include <cmath>
#include "base/checked.h"
#include "graphics/matrix.h"

ViewStateRec ViewState;

static void rebuildProjection() {
    const float fov = 2.0f * std::atan(ViewState.fovFactor / ViewState.nearZ);
    MTXperspective(ViewState.projection, ViewState.nearZ, ViewState.farZ, fov);
}

void VIEWreset() {
    ViewState = ViewStateRec{};
    ViewState.fovFactor = 0.5f;
    ViewState.nearZ = 1.0f;
    ViewState.farZ = 2000.0f;
    ViewState.screenW = 800;
    ViewState.screenH = 600;
    ViewState.fractions[2] = ViewState.fractions[3] = 1.0f;
    ViewState.viewport = Rectangle{0, 0, 800, 600};
    ViewState.scaleX = ViewState.scaleY = 1.0f;
    rebuildProjection();
    DXGLupdateCamera(ViewState.cameraEye, ViewState.cameraDistance, ViewState.cameraAngles);
}

int DXGLsetViewport(float fx, float fy, float fr, float fb, float farZ) {
    ViewStateRec& v = ViewState;
    v.fractions[0] = fx;
    v.fractions[1] = fy;
    v.fractions[2] = fr;
    v.fractions[3] = fb;
    // Fractions come from scripts: the products saturate as the x86 conversion does.
    v.viewport = Rectangle{F2Itrunc(800.0f * fx), F2Itrunc(600.0f * fy), F2Itrunc(800.0f * fr), F2Itrunc(600.0f * fb)};
    v.farZ = farZ;
    rebuildProjection();
    return 1;
}

int DXGLsetView(float fx, float fy, float fr, float fb, float farZ) {
    DXGLsetViewport(fx, fy, fr, fb, farZ);
    DXGLfillRect(kSurfacePage, nullptr, 0);
    ViewStateRec& v = ViewState;
    v.offsetX = v.viewport.left;
    v.offsetY = v.viewport.top;
    // The width and height are taken as unsigned 32-bit values.
    v.scaleX = (float)(uint32_t)WRAPsub(v.viewport.right, v.viewport.left) * 0.00125f;
    v.scaleY = (float)(uint32_t)WRAPsub(v.viewport.bottom, v.viewport.top) * 0.0016666667f;
    return 1;
}

int DXGLsetFov(float f) {
    ViewState.fovFactor = f;
    rebuildProjection();
    return 1;
}

void DXGLsetCamera(const float eye[3], float distance, const float angles[3]) {
    if (!eye || !angles) return;
    float e[4] = {eye[0], eye[1], eye[2], ViewState.cameraEye[3]};
    float a[4] = {angles[0], angles[1], angles[2], ViewState.cameraAngles[3]};
    DXGLupdateCamera(e, distance, a);
}

int DXGLupdateCamera(const float eye[4], float distance, const float angles[4]) {
    if (!eye || !angles) return 0;
    for (int i = 0; i < 4; i++) {
        ViewState.cameraEye[i] = eye[i];
        ViewState.cameraAngles[i] = angles[i];
    }
    ViewState.cameraDistance = distance;
    // The original keeps this matrix all zero, which puts every particle at the screen
    // centre. The camera basis is the rotation with the yaw turned half a turn, so that
    // its z row points from the eye back to the orbit centre; V is its inverse.
    const float pi = 3.14159265f;
    const float turned[3] = {angles[0], angles[1] + pi, angles[2]};
    float r[16];
    MTXrotation(r, turned);
    float* v = ViewState.view;
    MTXzero(v);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) v[4 * i + j] = r[4 * j + i];
    for (int j = 0; j < 3; j++) v[12 + j] = -(eye[0] * r[4 * j] + eye[1] * r[4 * j + 1] + eye[2] * r[4 * j + 2]);
    v[15] = 1.0f;
    return 1;
}
