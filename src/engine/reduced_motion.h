#pragma once

namespace vanguard {

// The player's wish for a calmer screen: no camera shake, no flashes, no icons flying
// about. One switch for the whole process, read by whatever moves for show (never by
// the rules: a reduced screen plays exactly the same game). The settings set it from the
// saved preference; it starts off.
class ReducedMotion final {
 public:
  ReducedMotion() = delete;

  static bool IsOn() { return on_; }
  static void SetOn(bool on) { on_ = on; }

 private:
  static inline bool on_ = false;
};

}  // namespace vanguard
