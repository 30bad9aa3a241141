/*
 * Keeps one factory per state class in a map keyed by run-time type, so a state can be built from
 * its key alone. Register fills the map, Create looks the key up, and Name supplies readable class
 * names for error messages.
 */
#include "battle/state_type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "battle/state.h"

namespace vanguard {
namespace {

// A local static is built on first use, so registering works even while other globals are being
// initialized.
std::unordered_map<std::type_index, StateType::Factory>& Factories() {
  static std::unordered_map<std::type_index, StateType::Factory> factories;
  return factories;
}

// The last "::" outside template arguments ends the qualification.
std::string WithoutNamespaces(const std::string& name) {
  // For vanguard::State the colons begin at index 8, so start becomes 10 and State is returned.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace

std::type_index StateType::Register(std::type_index type, Factory factory) {
  Factories().insert_or_assign(type, std::move(factory));
  return type;
}

std::unique_ptr<State> StateType::Create(std::type_index type) {
  const auto it = Factories().find(type);
  if (it == Factories().end()) {
    throw std::out_of_range("State class " + Name(type) +
                            " has no registered constructor (make its key with StateType::Of)");
  }
  return it->second();
}

std::string StateType::Name(std::type_index type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const std::string full = status == 0 && demangled ? demangled : type.name();
  // The demangler's buffer comes from malloc and has been copied into full by now; freeing null
  // does nothing.
  std::free(demangled);
  return WithoutNamespaces(full);
}

}  // namespace vanguard
