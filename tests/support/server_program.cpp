/*
 * Runs the server as a child process and follows it through its exit status and its captured
 * output. Start makes the database when needed, spawns the server and polls until the line with
 * the port appears; Signal and the destructor end it. A positive pid_ stands for a child not yet
 * waited for, and it goes back to -1 once the child has been reaped.
 */
#include "support/server_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <utility>

#include "support/child_program.h"

namespace vanguard {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ServerProgram::ServerProgram(fs::path dir) : dir_(std::move(dir)) {}

ServerProgram::~ServerProgram() {
  // The check matters because kill with -1 would signal every process the user may reach. Waiting
  // afterwards leaves no zombie behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ServerProgram::output() const {
  std::ifstream in(output_file(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ServerProgram::OutputShows(const std::string& text) const {
  // The text is looked for before the clock is checked, so the output is read at least once. Each
  // round reads the whole file again.
  for (auto deadline = std::chrono::steady_clock::now() + 5s;; std::this_thread::sleep_for(10ms)) {
    if (output().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}

int ServerProgram::Run(const std::vector<std::string>& arguments) {
  Spawn(arguments);
  int raw = 0;
  ::waitpid(pid_, &raw, 0);
  // Once reaped, the number may be given to another process, which the destructor must not kill.
  pid_ = -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

uint16_t ServerProgram::Start(const std::vector<std::string>& arguments, const ChildSetup& setup,
                              int output_reader) {
  // A PostgreSQL database is set up by init each time, as several nodes would: it makes the
  // tables only when they are missing.
  if (!database_.empty() || !fs::exists(db())) {
    // A database file that already exists is left alone, so a second Start in the same folder
    // serves the data of the first.
    const int status = Run({"init", "--db", database()});
    if (status != 0) ADD_FAILURE() << "init answered " << status << ": " << output();
  }
  // Port 0 lets the system choose a free port, so servers running side by side do not collide; the
  // real number comes from the output.
  std::vector<std::string> words{"--listen", "127.0.0.1:0", "--db", database()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  Spawn(words, setup);
  // The newline is part of the pattern, so a half-written line cannot pass off 80 as the port when
  // 8080 is on its way.
  const std::regex first_line("^listening on 127\\.0\\.0\\.1:(\\d+)\n");
  std::string piped;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    // One byte at a time, so that nothing after the line is taken from the test.
    pollfd ready{output_reader, POLLIN, 0};
    char byte = 0;
    // Polling with no timeout keeps the read from blocking, so the deadline and the check for an
    // early exit still get their turn.
    while (output_reader >= 0 && (piped.empty() || piped.back() != '\n') &&
           ::poll(&ready, 1, 0) > 0 && ::read(output_reader, &byte, 1) == 1) {
      piped.push_back(byte);
    }
    std::smatch found;
    const std::string text = output_reader >= 0 ? piped : output();
    if (std::regex_search(text, found, first_line)) return port_ = std::stoi(found[1]);
    // A server that has already exited will never name a port, so the wait ends here rather than
    // after twenty seconds.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
  }
  ADD_FAILURE() << "the server did not say where it listens: " << output();
  return 0;
}

int ServerProgram::Signal(int signal) {
  ::kill(pid_, signal);
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    int raw = 0;
    // WNOHANG returns at once while the child still runs, which lets the loop keep to its ten
    // seconds.
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
  }
  return -1;
}

void ServerProgram::Spawn(const std::vector<std::string>& arguments, const ChildSetup& setup) {
  std::vector<std::string> words{VANGUARD_PROGRAM_vanguard_server};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Removed here, not in the child, so that no earlier run's output is read as this one's.
  fs::remove(output_file());
  pid_ = ChildProgram::Spawn(std::move(words), output_file(), setup);
}

}  // namespace vanguard
