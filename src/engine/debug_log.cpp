/*
 * Passes each log line to one process-wide sink, or to standard error while the sink is empty.
 * Write and SetSink hold the same mutex, and Write keeps it while the sink runs, so a sink must
 * not log or replace the sink itself.
 */
#include "engine/debug_log.h"

#include <iostream>
#include <mutex>

namespace vanguard {
namespace {

// Created on first use, so logging also works during static initialisation.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

Debug::Sink& CurrentSink() {
  static Debug::Sink sink;
  return sink;
}

}  // namespace

void Debug::Log(std::string_view message) {
  Write(LogLevel::Info, message);
}
void Debug::LogWarning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
void Debug::LogError(std::string_view message) {
  Write(LogLevel::Error, message);
}

void Debug::Write(LogLevel level, std::string_view message) {
  // The analytics dependency check logs from a background task, so the sink is guarded.
  std::lock_guard lock(SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(level, message);
    return;
  }
  // Indexed by the value of LogLevel, so the order must match the enum.
  static constexpr const char* kPrefix[] = {"", "warning: ", "error: "};
  std::cerr << kPrefix[static_cast<int>(level)] << message << '\n';
}

Debug::Sink Debug::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

LogCapture::LogCapture() {
  previous_ = Debug::SetSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

// Puts back the sink found at construction, so nested captures must end in reverse order.
LogCapture::~LogCapture() {
  Debug::SetSink(std::move(previous_));
}

bool LogCapture::Contains(std::string_view text) const {
  for (const Line& line : lines_) {
    if (line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vanguard
