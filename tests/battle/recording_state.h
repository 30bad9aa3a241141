#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "battle/state.h"
#include "battle/state_type.h"
#include "engine/game_object.h"

namespace vanguard::machine_test {

// What the recording states saw, in order: the step hooks and the passes apart, so a
// test of one is not cluttered by the other.
struct Journal {
  std::vector<std::string> steps;
  std::vector<std::string> passes;

  static inline Journal* current = nullptr;
};

// Moves the lines out, so each check sees only what happened since the last one.
inline std::vector<std::string> Take(std::vector<std::string>& lines) {
  return std::exchange(lines, {});
}

// A state that writes "<class>.<hook>" into the current journal and then runs `act`
// with the hook's name, which tests use to request changes or to fail.
class Recording : public State {
 public:
  using Action = std::function<void(Recording&, std::string_view hook)>;

  Action act;
  int entries = 0;  // a per-instance field that survives re-adding the class

  void Initialize() override { Step("Initialize"); }
  void Enter() override {
    ++entries;
    Step("Enter");
  }
  void Execute() override { Step("Execute"); }
  void Exit() override { Step("Exit"); }
  void PhysicsExecute() override { Pass("Physics"); }
  void PostExecute() override { Pass("Post"); }
  void OnAnimatorIK(int layerIndex) override { Pass("IK" + std::to_string(layerIndex)); }
  void OnCollisionEnter(const Contact& c) override { Touch("CollisionEnter", c); }
  void OnCollisionStay(const Contact& c) override { Touch("CollisionStay", c); }
  void OnCollisionExit(const Contact& c) override { Touch("CollisionExit", c); }
  void OnTriggerEnter(const Contact& c) override { Touch("TriggerEnter", c); }
  void OnTriggerStay(const Contact& c) override { Touch("TriggerStay", c); }
  void OnTriggerExit(const Contact& c) override { Touch("TriggerExit", c); }

  std::string Label() const {
    const State& self = *this;
    return StateType::Name(std::type_index(typeid(self)));
  }

 private:
  void Write(std::vector<std::string> Journal::*lines, const std::string& hook) {
    if (Journal::current) (Journal::current->*lines).push_back(Label() + "." + hook);
    if (act) act(*this, hook);
  }
  void Step(const std::string& hook) { Write(&Journal::steps, hook); }
  void Pass(const std::string& hook) { Write(&Journal::passes, hook); }
  void Touch(const std::string& hook, const Contact& contact) {
    Pass(hook + ":" + (contact.other ? contact.other->name() : "none"));
  }
};

// Installs a journal for a test's lifetime.
class JournalScope final {
 public:
  explicit JournalScope(Journal& journal) { Journal::current = &journal; }
  ~JournalScope() { Journal::current = nullptr; }
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;
};

}  // namespace vanguard::machine_test
