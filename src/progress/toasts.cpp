#include "progress/toasts.h"

#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

Toasts* registered = nullptr;

}  // namespace

void Toasts::Normal(std::string_view text) {
  if (registered != nullptr) {
    registered->ShowNormal(text);
  } else {
    Debug::Log("toast (no presenter registered): " + std::string(text));
  }
}

void Toasts::Register(Toasts* presenter) {
  registered = presenter;
}

Toasts* Toasts::Registered() {
  return registered;
}

}  // namespace vanguard
