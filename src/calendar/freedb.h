// FreeDBCtrl: the scripts' free-form data tables. A table lives in an effect-table slot
// as one block: {type, elemSize, dimCount, dims[dimCount]} in 32-bit words, then the
// elements, zero-filled when created. Indices (i0, i1, ...) name element
// i0 + dims[0] * (i1 + dims[1] * (...)), the first index running fastest. Tables are
// allocated empty or read from comma-separated text files of the folder "Dat" whose
// records follow a field format ("%d", "%f", "%Ns").
#pragma once
#include <cstdint>

struct VmToken;

constexpr int32_t kFdbHeaderWords = 3;
constexpr int32_t kFdbMaxFields = 1024;
// More dimensions than a command can pass sizes for (it takes 999 arguments) are refused.
constexpr int32_t kFdbMaxDims = 999;
// Records are read into a buffer grown by this many zero-filled records at a time.
constexpr uint32_t kFdbGrowRecords = 4096;

enum FdbFieldKind : uint8_t { FDB_INT, FDB_FLOAT, FDB_TEXT };
struct FdbField {
    FdbFieldKind kind;
    uint32_t words;  // 1 for numbers; ceil(N / 4) for a text of N bytes
};
struct FdbFormat {
    FdbField fields[kFdbMaxFields];
    int32_t count;   // fields
    uint64_t words;  // the record's word count W, the sum over the fields
};

// A table checked against its slot: the header lies inside the block, no size is
// negative, and the elements fit in it. Any other bytes in the slot are no table.
struct FdbView {
    uint8_t* block;
    uint32_t elemSize;
    uint32_t dimCount;
    const uint8_t* dims;  // dimCount little-endian words
    uint8_t* elements;
    uint64_t elementCount;  // the product of the dims, capped at 2^31
    uint64_t areaBytes;     // bytes from the first element to the end of the block
};
bool FDBview(int32_t id, FdbView* view);

// The scanned field format: "%" then d/D (integer), f/F (float) or a number N directly
// followed by s/S (a text of N bytes); anything else after "%" makes no field. At most
// kFdbMaxFields fields. A text of no or a negative number of bytes takes no word.
void FDBparseFormat(const char* format, FdbFormat* out);
// Parses NUL-terminated text into records of fmt.words words (integers as signed 32-bit
// values, floats as single-precision bits, text fields 0). Returns the records in a block
// taken with malloc (release with free), their count in *records; null with *records = 0
// when none was read. *failed is set when the records outgrew the table cap or memory;
// the block is then null.
int32_t* FDBparseRecords(const char* text, const FdbFormat& fmt, uint32_t* records, bool* failed);

// Replaces the slot's table by a zero-filled one; elemSize is raised to a multiple of 4.
// Null (slot empty) for a negative size, too many dimensions, a block above the cap or
// no memory.
uint8_t* FDBallocTable(int32_t id, int32_t type, int32_t elemSize, int32_t dimCount, const int32_t* dims);
// Replaces the slot's table by one read from a text file; dims[dimCount - 1] receives the
// number of rows. Null when the file cannot be had (slot unchanged), for a negative
// leading size or a row of no elements (slot unchanged), or when memory or the cap runs
// out (slot empty).
uint8_t* FDBloadText(int32_t id, const char* name, int32_t type, const char* format, int32_t dimCount,
                     int32_t* dims);
// The element at the indices (one per dimension), or null when the slot holds no table
// or an index lies outside its dimension.
uint8_t* FDBelement(int32_t id, const int32_t* indices, int32_t count);
void FDBfreeTable(int32_t id);

// Fills consecutive {f32 value, u32 flag} pairs of the element area with one of three
// profiles (op 0x8000 of FreeDBCtrl); pairs outside the element area are not written.
void FDBfillPairs(int32_t id, int32_t subOp, int32_t start, int32_t n, int32_t cell, const int32_t* values);

void FreeDBCtrl(VmToken* t);
