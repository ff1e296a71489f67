// Clearing large tables without touching their pages: the whole pages inside are
// replaced by fresh zero pages, which the kernel fills only when they are next used.
// A table that was never written (the first reset at start-up) costs no page faults.
#pragma once
#include <cstddef>

void MEMzero(void* p, size_t bytes);
