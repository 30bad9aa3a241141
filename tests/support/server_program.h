#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_program.h"

namespace vanguard {

// One vanguard-server process in its own folder, its output captured in a file (a pipe
// nobody drains would eventually stall its request log). Killed when destroyed.
class ServerProgram final {
 public:
  explicit ServerProgram(std::filesystem::path dir);
  ~ServerProgram();
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  std::filesystem::path db() const { return dir_ / "backend.db"; }
  // What it serves: db(), unless it was given another database (a PostgreSQL URI).
  std::string database() const { return database_.empty() ? db().string() : database_; }
  void set_database(std::string database) { database_ = std::move(database); }
  std::filesystem::path output_file() const { return dir_ / "server.out"; }
  std::string output() const;
  // The server writes its log from a thread of its own, so a line may land a moment after
  // the answer it tells of: waits up to five seconds for the text to appear.
  bool OutputShows(const std::string& text) const;

  // Runs the program to its end with these arguments and answers its exit status.
  int Run(const std::vector<std::string>& arguments);

  // Starts serving on a free port, with these arguments besides, and waits for the line
  // that names it; 0 (and a test failure) when it never says. The database is made first
  // (init) when it does not exist yet, as an operator would. With setup.output_fd the
  // output goes there, and the line is read from output_reader, the other end of that
  // pipe, up to its end and no further.
  uint16_t Start(const std::vector<std::string>& arguments = {}, const ChildSetup& setup = {},
                 int output_reader = -1);

  // Sends the signal and answers the exit status (-1 when it was killed or is still
  // running after ten seconds).
  int Signal(int signal);

  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  void Spawn(const std::vector<std::string>& arguments, const ChildSetup& setup = {});

  std::filesystem::path dir_;
  std::string database_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace vanguard
