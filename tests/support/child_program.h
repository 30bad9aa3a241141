#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vanguard {

// Starting a program for a test with its standard output and error in one file (a pipe
// nobody drains would eventually stall it).
class ChildProgram final {
 public:
  ChildProgram() = delete;

  // Runs words[0] with the words as its arguments; answers its process id.
  static pid_t Spawn(std::vector<std::string> words, const std::filesystem::path& output);
};

}  // namespace vanguard
