/*
 * Passes each banner to the one registered presenter, or writes it to the debug log when none is
 * set.
 */
#include "battle/battle_toasts.h"

#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

BattleToasts* registeredToasts = nullptr;

}  // namespace

void BattleToasts::Register(BattleToasts* presenter) {
  // The pointer is not owned: a presenter must be replaced or cleared before it dies.
  registeredToasts = presenter;
}

BattleToasts* BattleToasts::Registered() {
  return registeredToasts;
}

void BattleToasts::Show(ColorType type, std::string_view message) {
  if (registeredToasts == nullptr) {
    Debug::Log(std::string(type == ColorType::Red ? "Red toast: " : "Yellow toast: ") +
               std::string(message));
    return;
  }
  registeredToasts->ShowColor(type, message);
}

}  // namespace vanguard
