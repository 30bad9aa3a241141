#pragma once

#include <stdexcept>

namespace vanguard {

// Thrown by a state that finds an object it works on gone (a target destroyed between
// frames). A nested machine swallows it from its sub-states' per-frame, fixed-step, late
// and IK hooks, so the sub-state simply skips that call; anywhere else it propagates.
class MissingObjectError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vanguard
