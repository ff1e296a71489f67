// The 3D view the particle projection uses: a viewport given as fractions of the
// screen, the perspective projection, the screen offset and scale of the viewport,
// and the camera record (kept for the display-mode switch to apply again).
#pragma once
#include <cstdint>
#include "graphics/surface.h"

struct ViewStateRec {
    float fovFactor;  // the field of view is 2 atan(fovFactor / nearZ)
    float nearZ;      // never changed
    float farZ;
    int32_t screenW, screenH;
    float fractions[4];  // left, top, right, bottom
    Rectangle viewport;
    float projection[16];  // row by row, row vectors
    int32_t offsetX, offsetY;
    float scaleX, scaleY;
    float cameraEye[4];
    float cameraDistance;
    float cameraAngles[4];  // pitch, yaw, roll, spare
};
extern ViewStateRec ViewState;
void VIEWreset();  // the start values

int DXGLsetView(float fx, float fy, float fr, float fb, float farZ);
int DXGLsetViewport(float fx, float fy, float fr, float fb, float farZ);
int DXGLsetFov(float f);
// Only stores the camera; the projection keeps no camera matrix.
void DXGLsetCamera(const float eye[3], float distance, const float angles[3]);
int DXGLupdateCamera(const float eye[4], float distance, const float angles[4]);
