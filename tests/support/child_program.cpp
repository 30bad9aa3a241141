/*
 * Forks, then redirects the child's output and execs the program; the parent gets the process id
 * at once and still has to reap the child.
 */
#include "support/child_program.h"

#include <fcntl.h>
#include <unistd.h>

namespace vanguard {

pid_t ChildProgram::Spawn(std::vector<std::string> words, const std::filesystem::path& output,
                          const ChildSetup& setup) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = setup.output_fd >= 0
                       ? setup.output_fd
                       : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (setup.soft_descriptor_limit > 0) {
      const rlimit limit{setup.soft_descriptor_limit, setup.hard_descriptor_limit};
      // Exit status 126 means the limit was refused, 127 below that the program could not be run.
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace vanguard
