// 4x4 matrix helpers of the particle projection: 32-bit floats stored row by row,
// used with row vectors (v x M; the fourth row carries the translation).
#pragma once

void MTXzero(float m[16]);
// The rotation of yaw angles[1] about y, pitch angles[0] about x and roll angles[2]
// about z, applied roll first (M = Rz Rx Ry for row vectors); radians.
float* MTXrotation(float out[16], const float angles[3]);
// out = v x m over all four components; out may be v.
float* MTXtransform(float out[4], const float v[4], const float m[16]);
// The product scaled to unit length over all four components (zero stays zero).
float* MTXtransformNormalize(float out[4], const float v[4], const float m[16]);
// Left-handed perspective with a horizontal field of view of fov radians; the aspect
// comes from the graphics core's viewport.
float* MTXperspective(float out[16], float nearZ, float farZ, float fov);
