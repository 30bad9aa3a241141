/*
 * Sends a notice to the one registered presenter, or to the debug log without one.
 */
#include "progress/toasts.h"

#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

Toasts* registeredToasts = nullptr;

}  // namespace

void Toasts::Normal(std::string_view text) {
  if (registeredToasts != nullptr) {
    registeredToasts->ShowNormal(text);
  } else {
    Debug::Log("toast (no presenter registered): " + std::string(text));
  }
}

// Replaces the previous presenter; null sends notices to the log again.
void Toasts::Register(Toasts* presenter) {
  registeredToasts = presenter;
}

Toasts* Toasts::Registered() {
  return registeredToasts;
}

}  // namespace vanguard
