#include "screens/common/escape_action.h"

#include <algorithm>
#include <utility>

#include "engine/ui/event_system.h"

namespace vanguard {

void EscapeAction::AddEscapeAction(Callback action) {
  escapeActionList.push_back(std::move(action));
}

void EscapeAction::RemoveEscapeAction(const Callback& action) {
  const auto found = std::find(escapeActionList.rbegin(), escapeActionList.rend(), action);
  if (found != escapeActionList.rend()) escapeActionList.erase(std::next(found).base());
}

bool EscapeAction::IsMainView() const {
  return escapeActionList.size() < 2;
}

void EscapeAction::OnBackKey() {
  if (escapeActionList.empty()) return;
  // A copy: the handler hides its popup, and hiding takes this very entry off the list.
  const Callback top = escapeActionList.back();
  top();
}

void EscapeAction::OnEnable() {
  backKey_ = EventSystem::BackKeyPressed.Subscribe([this] { OnBackKey(); });
}

void EscapeAction::OnDisable() {
  backKey_.Reset();
}

}  // namespace vanguard
