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
    float view[16];         // the camera's view matrix, built from the record above
};
extern ViewStateRec ViewState;
void VIEWreset();  // the start values

int DXGLsetView(float fx, float fy, float fr, float fb, float farZ);
int DXGLsetViewport(float fx, float fy, float fr, float fb, float farZ);
int DXGLsetFov(float f);
void DXGLsetCamera(const float eye[3], float distance, const float angles[3]);
// Stores the camera and builds the view matrix from it (the display-mode switch calls
// it again with the stored record): the eye at the camera point, looking back along
// the orbit direction (sin yaw cos pitch, sin pitch, cos yaw cos pitch) at the centre
// it was pushed out from, rolled by the roll angle; left-handed, row vectors.
int DXGLupdateCamera(const float eye[4], float distance, const float angles[4]);
