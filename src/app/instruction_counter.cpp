/*
 * Opens one hardware counter through perf_event_open when constructed, reads its running total on
 * demand and closes it on destruction. A refused open is kept as descriptor -1, which the read and
 * the destructor test before use.
 */
#include "app/instruction_counter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace vanguard {

InstructionCounter::InstructionCounter() {
  perf_event_attr attributes;
  std::memset(&attributes, 0, sizeof attributes);
  attributes.size = sizeof attributes;
  attributes.type = PERF_TYPE_HARDWARE;
  attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
  // User space only: a process may count its own there without privileges.
  attributes.exclude_kernel = 1;
  attributes.exclude_hv = 1;
  // Pid 0 with cpu -1 follows the calling thread on whichever core runs it; group -1 leaves the
  // counter on its own.
  const long descriptor = syscall(SYS_perf_event_open, &attributes, 0, -1, -1,
                                  static_cast<unsigned long>(PERF_FLAG_FD_CLOEXEC));
  descriptor_ = descriptor >= 0 ? static_cast<int>(descriptor) : -1;
}

InstructionCounter::~InstructionCounter() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::optional<uint64_t> InstructionCounter::Read() const {
  uint64_t count = 0;
  if (descriptor_ < 0 || read(descriptor_, &count, sizeof count) != sizeof count) return {};
  return count;
}

}  // namespace vanguard
