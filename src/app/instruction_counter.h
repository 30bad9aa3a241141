#pragma once

#include <cstdint>
#include <optional>

namespace vanguard {

// The instructions this thread has retired in user space, read in-process: what a frame
// costs in work, which a loaded machine cannot skew the way it skews CPU time. Systems
// without a hardware counter for it (many virtual machines) or that refuse one to this
// process leave it unavailable, and the caller falls back to CPU time.
class InstructionCounter final {
 public:
  InstructionCounter();
  ~InstructionCounter();
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  bool available() const { return descriptor_ >= 0; }
  // Instructions since the counter opened; none where it is unavailable or cannot be read.
  std::optional<uint64_t> Read() const;

 private:
  int descriptor_ = -1;
};

}  // namespace vanguard
