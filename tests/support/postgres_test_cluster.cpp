/*
 * Drives the throwaway cluster by running a shell script with a command and the cluster's folder,
 * and judges the result by its exit status and output. A successful start leaves the database's
 * URI in `uri_`, which is what makes the cluster available; a failed one leaves the reason in
 * `why_not_` instead of throwing, so that tests can skip.
 */
#include "support/postgres_test_cluster.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vanguard {
namespace {

struct ScriptRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ScriptRun RunScript(const std::string& command, const std::filesystem::path& dir) {
  // The folder is one this code chose (under the temporary folder or the build's), quoted
  // for the shell all the same.
  std::string quoted = "'";
  // A quote inside the folder's name closes the string, adds an escaped quote and opens it again:
  // it's becomes 'it'\''s'.
  for (const char c : dir.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string line =
      std::string("'") + VANGUARD_PG_THROWAWAY + "' " + command + " " + quoted + " 2>&1";
  ScriptRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), read);
  }
  const int status = ::pclose(pipe);
  // A shell ended by a signal has no exit status, so it counts as -1, like a pipe that never
  // opened.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

PostgresTestCluster::PostgresTestCluster(std::filesystem::path dir, bool remove_when_done)
    : dir_(std::move(dir)), remove_when_done_(remove_when_done) {
  Start();
}

PostgresTestCluster::~PostgresTestCluster() {
  if (remove_when_done_) RunScript("remove", dir_);
}

PostgresTestCluster& PostgresTestCluster::Shared() {
  // Either branch is built directly in `shared`, so the cluster, which cannot be copied, is
  // started once; a folder given by the environment is left for its owner to remove.
  static PostgresTestCluster shared = [] {
    const char* run_dir = std::getenv("VANGUARD_TEST_POSTGRES_DIR");
    return run_dir != nullptr && *run_dir != '\0' ? PostgresTestCluster(run_dir, false)
                                                  : PostgresTestCluster(NewFolder(), true);
  }();
  return shared;
}

std::filesystem::path PostgresTestCluster::NewFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vanguard-pg-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return pattern;
  return std::filesystem::path(name.data());
}

bool PostgresTestCluster::Stop() {
  return RunScript("stop", dir_).status == 0;
}

bool PostgresTestCluster::Start() {
  const ScriptRun run = RunScript("start", dir_);
  if (run.status == 0) {
    // The script's messages may come before the URI, so only the last line counts.
    uri_ = LastLine(run.output);
    return true;
  }
  why_not_ = run.status == 77
                 ? "PostgreSQL is not installed, so this test is skipped: " + LastLine(run.output)
                 : "the throwaway PostgreSQL cluster did not start: " + run.output;
  return false;
}

}  // namespace vanguard
