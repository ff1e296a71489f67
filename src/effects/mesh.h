// Mesh grids: one 2D vector (two signed 16-bit halves of a word) for every node of a
// grid laid over a picture every 16 pixels, read by the mesh-warp kernel. Word 0 holds
// the columns (low half) and rows (high half); node (c, r) is word 1 + r * cols + c.
// PDiv16Auto refills every node with one of its generators: a travelling wave, random
// jitter, a ripple, a swirl, a twist that ends in a scatter, a plane tilted in 3D.
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kMeshMaxSide = 65535;

// The nodes of the grid in a slot, checked against the slot's size on every use: null
// unless the block is exactly 4 + 4 * cols * rows bytes for the header it holds.
struct MeshView {
    uint32_t* nodes;
    int32_t cols, rows;
};
bool TBLgridView(int32_t slot, MeshView* view);

// A zero-filled grid with its header; cols and rows must lie in 0-65535 (the header
// keeps 16 bits of each), else the slot is left empty and null returned.
uint32_t* TBLallocGrid(int32_t slot, int32_t cols, int32_t rows);
// Sets node (col, row) by the mode (16 polar, 32 a point turned and pushed out, other
// values the vector as given); the node, or null when it lies outside the grid.
uint32_t* TBLgridSetPoint(int32_t slot, int32_t col, int32_t row, int32_t mode, int32_t x, int32_t y,
                          int32_t angle, int32_t radius);
// Refills every node with the generator of the mode; a[0] ... a[11] are the command's
// arguments A3 ... A14. Modes without a generator leave the grid as it is.
void TBLgridAuto(int32_t slot, int32_t mode, const int32_t a[12]);

void PDiv16Alloc(VmToken* t);
void PDiv16Get(VmToken* t);
void PDiv16Set(VmToken* t);
void PDiv16Auto(VmToken* t);
