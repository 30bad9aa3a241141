#pragma once

#include <cstdint>

namespace vanguard {

// Heap allocations made through operator new on the calling thread since it started. The
// test program replaces the global operator new to count them (the game itself keeps the
// standard one); the frame loop runs on one thread, so a frame's share is the difference
// of two readings around it, untouched by whatever other threads do meanwhile.
class AllocationCounter final {
 public:
  static uint64_t ThisThread();
};

}  // namespace vanguard
