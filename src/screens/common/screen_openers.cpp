#include "screens/common/screen_openers.h"

#include <map>
#include <utility>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

std::map<std::string, ScreenOpeners::Opener, std::less<>>& Openers() {
  static std::map<std::string, ScreenOpeners::Opener, std::less<>> openers;
  return openers;
}

}  // namespace

void ScreenOpeners::Register(std::string name, Opener open) {
  Openers()[std::move(name)] = std::move(open);
}

void ScreenOpeners::Unregister(std::string_view name) {
  auto& openers = Openers();
  if (const auto found = openers.find(name); found != openers.end()) openers.erase(found);
}

bool ScreenOpeners::IsRegistered(std::string_view name) {
  return Openers().contains(name);
}

bool ScreenOpeners::Open(std::string_view name) {
  auto& openers = Openers();
  const auto found = openers.find(name);
  if (found == openers.end() || !found->second) {
    Debug::LogWarning("Screen \"" + std::string(name) + "\" is not there yet");
    return false;
  }
  // A copy: the opener may register or unregister screens while it runs.
  const Opener open = found->second;
  open();
  return true;
}

}  // namespace vanguard
