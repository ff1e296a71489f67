// 4x4 matrix helpers of the particle projection: 32-bit floats stored row by row,
// used with row vectors (v x M; the fourth row carries the translation).
#pragma once

void MTXzero(float m[16]);
// Left-handed perspective with a horizontal field of view of fov radians; the aspect
// comes from the graphics core's viewport.
float* MTXperspective(float out[16], float nearZ, float farZ, float fov);
