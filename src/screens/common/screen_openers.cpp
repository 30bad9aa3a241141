#include "screens/common/screen_openers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

// Each registration has its own id, so that an old screen going after a new one took its
// name cannot take the new one's opener with it.
class Registry final : public SubscriptionTarget {
 public:
  struct Entry {
    uint64_t id;
    ScreenOpeners::Opener open;
  };

  void Unsubscribe(uint64_t id) override {
    std::erase_if(entries, [id](const auto& entry) { return entry.second.id == id; });
  }
  bool IsSubscribed(uint64_t id) const override {
    for (const auto& [name, entry] : entries) {
      if (entry.id == id) return true;
    }
    return false;
  }

  std::map<std::string, Entry, std::less<>> entries;
  uint64_t nextId = 1;
};

// Registrations watch it weakly, so those of screens still alive at exit are harmless.
const std::shared_ptr<Registry>& Openers() {
  static const auto registry = std::make_shared<Registry>();
  return registry;
}

}  // namespace

Subscription ScreenOpeners::Register(std::string name, Opener open) {
  Registry& registry = *Openers();
  const uint64_t id = registry.nextId++;
  registry.entries.insert_or_assign(std::move(name), Registry::Entry{id, std::move(open)});
  return Subscription(std::weak_ptr<SubscriptionTarget>(Openers()), id);
}

bool ScreenOpeners::IsRegistered(std::string_view name) {
  return Openers()->entries.contains(name);
}

bool ScreenOpeners::Open(std::string_view name) {
  auto& entries = Openers()->entries;
  const auto found = entries.find(name);
  if (found == entries.end() || !found->second.open) {
    Debug::LogWarning("Screen \"" + std::string(name) + "\" is not there yet");
    return false;
  }
  // A copy: the opener may register or unregister screens while it runs.
  const Opener open = found->second.open;
  open();
  return true;
}

}  // namespace vanguard
