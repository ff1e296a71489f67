// The work script commands do besides their dispatch, in bytes loaded, decoded, drawn
// or copied, so that the interpreter's tick budget (script/interp.h) charges a command
// for what it costs. Counted, never timed: a headless run cuts its ticks at the same
// commands on every machine.
#pragma once
#include <cstdint>

inline uint64_t WorkBytes;

// What one look-up of a host file costs, in bytes: about as long as copying that many.
constexpr uint64_t kWorkPerHostLookup = 8192;
// What one table entry visited and freed costs (a surface, a cell record).
constexpr uint64_t kWorkPerEntryFreed = 256;
// What one formatted text costs besides its bytes (format directives, text arguments).
constexpr uint64_t kWorkPerFormat = 4096;

inline void WORKcharge(uint64_t bytes) { WorkBytes += bytes; }
