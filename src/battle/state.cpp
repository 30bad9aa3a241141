/*
 * Asks the owning machine about the state's exact run-time class; without a machine, false.
 */
#include "battle/state.h"

#include <typeindex>
#include <typeinfo>

namespace vanguard {

State::~State() = default;

bool State::isActive() const {
  return machine && machine->IsCurrentState(std::type_index(typeid(*this)));
}

}  // namespace vanguard
