#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vanguard {

// What a child starts with besides its arguments.
struct ChildSetup {
  int output_fd = -1;  // its standard output and error in place of the file, when set
  // RLIMIT_NOFILE, when set (0: inherited).
  rlim_t soft_descriptor_limit = 0;
  rlim_t hard_descriptor_limit = 0;
};

// Starting a program for a test with its standard output and error in one file (a pipe
// nobody drains would eventually stall it).
class ChildProgram final {
 public:
  ChildProgram() = delete;

  // Runs words[0] with the words as its arguments; answers its process id.
  static pid_t Spawn(std::vector<std::string> words, const std::filesystem::path& output,
                     const ChildSetup& setup = {});
};

}  // namespace vanguard
