#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vanguard {

enum class LogLevel : int32_t { Info = 0, Warning = 1, Error = 2 };

// The debug log. Lines go to standard error unless a sink is installed; tests install
// one to read what was logged, and the headless runner can silence the noise.
class Debug final {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Replaces the sink and returns the previous one; an empty sink restores standard error.
  static Sink SetSink(Sink sink);
};

// Installs a sink for its own lifetime and collects every line; tests use it to check
// log texts without leaking state into the next test.
class LogCapture final {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  Debug::Sink previous_;
};

}  // namespace vanguard
