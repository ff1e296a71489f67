// Decoding picture files held in memory: BMP (8, 16, 24 and 32 bits) and PNG (through
// libpng), and the row converters between pixel formats.
#pragma once
#include <cstddef>
#include <cstdint>

// Pictures are refused above these sizes (the surface limits).
constexpr int32_t kPicMaxSide = 32767;

// What a file image holds, found without decoding it. For BMP the pixel offset, bit
// depth and palette position come from the headers; the rows are checked to lie in
// the file before any is read.
struct PicInfo {
    int32_t isPng;
    int32_t width, height;
    int32_t bitsPerPixel;  // of the file (BMP); 32 for PNG
    uint32_t pixelOffset;  // BMP
    uint32_t paletteOffset;
};
// 1 when the image is a PNG with a readable header or a BMP whose fields are usable.
int PICinspect(const uint8_t* image, size_t size, PicInfo* info);
// Decodes the image into rows of 32-bit pixels B, G, R, A (top-down). 1 ok.
int PICdecode(const uint8_t* image, size_t size, const PicInfo& info, uint8_t* rows, int32_t pitch);

// 1 when buffer starts with the PNG signature and its header reads; 32 and the size.
int PNGgetInfo(const uint8_t* buffer, size_t size, int* bitsPerPixel, int* width, int* height);
// Decodes into height rows of pitch bytes; bytesPerPixel must be 4.
int PNGdecode(uint8_t* rows, int bytesPerPixel, int32_t pitch, const uint8_t* buffer, size_t size);

// Row converters: height rows of width pixels; strides may be negative (bottom-up
// files are walked from their last row).
using DXGLrowConverter = void (*)(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                                  int32_t srcStride, int32_t dstStride, const uint8_t* palette);
void DXGLcnvPal8To16(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnvPal8To24(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnvPal8To32(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv16To16(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv16To24(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv16To32(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv24To16(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv24To24(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv24To32(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv32To16(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv32To24(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
void DXGLcnv32To32(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, const uint8_t*);
// The converter for (file bits per pixel, surface bits per pixel), or null.
DXGLrowConverter DXGLfindConverter(int32_t fileBits, int32_t surfaceBits);

