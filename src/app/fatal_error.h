#pragma once

#include <iosfwd>

namespace vanguard {

// What the programs say when the game stops on a fault that nothing handled (an exception
// out of a frame, of any type): its kind and message, and that the progress is safe, as
// every change reaches the save the moment it is made. The process then ends with
// exitStatus instead of aborting.
class FatalError final {
 public:
  FatalError() = delete;

  static constexpr int exitStatus = 2;

  // Only inside a catch block: reports the exception being handled and answers exitStatus.
  static int Report(std::ostream& err);
};

}  // namespace vanguard
