#include "battle/battle_toasts.h"

#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

BattleToasts* registered = nullptr;

}  // namespace

void BattleToasts::Register(BattleToasts* presenter) {
  registered = presenter;
}

BattleToasts* BattleToasts::Registered() {
  return registered;
}

void BattleToasts::Show(ColorType type, std::string_view message) {
  if (registered == nullptr) {
    Debug::Log(std::string(type == ColorType::Red ? "Red toast: " : "Yellow toast: ") +
               std::string(message));
    return;
  }
  registered->ShowColor(type, message);
}

}  // namespace vanguard
