/*
 * Clears a byte range, mapping fresh anonymous pages over its whole pages and writing zeros only
 * at the ragged ends.
 */
#include "base/zero.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

void MEMzero(void* p, size_t bytes) {
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t a = (uintptr_t)p, end = a + bytes;
    // With 4096-byte pages, a = 5000 and end = 100000 give first = 8192 and last = 98304.
    const uintptr_t first = (a + page - 1) & ~(page - 1), last = end & ~(page - 1);
    // Small tables, and any the kernel will not remap, are cleared by writing.
    if (bytes < 16 * page || last <= first ||
        mmap((void*)first, last - first, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED) {
        std::memset(p, 0, bytes);
        return;
    }
    std::memset(p, 0, first - a);
    std::memset((void*)last, 0, end - last);
}
