/*
 * Turns the exception being handled into one readable line on a stream, rethrowing it to learn its
 * type, and answers the process's exit status.
 */
#include "app/fatal_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

namespace vanguard {
namespace {

// "std::out_of_range" rather than "St12out_of_range".
std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

}  // namespace

int FatalError::Report(std::ostream& err) {
  std::string fault = "an exception of unknown type";
  try {
    // A bare throw with no exception being handled ends in std::terminate.
    throw;
  } catch (const std::exception& error) {
    fault = TypeName(typeid(error)) + ": " + error.what();
  } catch (...) {
  }
  err << "fatal error: Endless Vanguard stopped on a fault it cannot recover from (" << fault
      << "). Everything played before it is saved.\n";
  return exitStatus;
}

}  // namespace vanguard
