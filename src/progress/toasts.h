#pragma once

#include <string_view>

namespace vanguard {

// Where short notices to the player go. The play screens provide the presenter and
// register it while they live; the player record only needs to say "not enough gold".
class Toasts {
 public:
  virtual ~Toasts() = default;

  // The normal (non-warning) toast.
  virtual void ShowNormal(std::string_view text) = 0;

  // Shows on the registered presenter. With none registered (no screen yet, a headless
  // tool) the text goes to the debug log, so it is never dropped unseen.
  static void Normal(std::string_view text);

  static void Register(Toasts* presenter);
  static Toasts* Registered();
};

}  // namespace vanguard
