#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace vanguard::backend {

// The server's log output. Lines go out on a thread of their own, so that whoever reads the
// output can neither stall the server (a reader that stops reading) nor end it (a reader
// that goes away): lines wait in a queue bounded in bytes, and once that is full, or the
// output is gone, further lines are dropped and counted. The next line that does go out is
// preceded by how many were lost.
class LogWriter final {
 public:
  static constexpr size_t kDefaultQueueBytes = 1 << 20;

  // Writes to fd, which stays open; the writer never changes its flags, since a terminal
  // or pipe is shared with the processes around us.
  explicit LogWriter(int fd, size_t queue_bytes = kDefaultQueueBytes);
  // Writes what is still queued, giving a stalled output at most a second.
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Thread-safe; never blocks on the output.
  void Line(std::string_view line);

  // A stream whose every flush queues the complete lines written to it; for one writer at
  // a time.
  std::ostream& stream() { return stream_; }

  uint64_t dropped() const;

 private:
  class Buffer;

  void Run();
  // False once the output is gone, or the deadline passed while it could take nothing.
  bool Write(std::string_view text);

  const int fd_;
  const size_t queue_bytes_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string queue_;
  uint64_t dropped_ = 0;
  uint64_t unreported_ = 0;
  bool stopping_ = false;
  bool gone_ = false;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
  std::thread thread_;
};

}  // namespace vanguard::backend
