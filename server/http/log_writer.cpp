/*
 * Moves log lines from the calling threads to a file descriptor through a byte-bounded queue
 * drained by one background thread. Text written to the stream collects in the buffer until a
 * flush, which passes each complete line to Line(); Run() takes the whole queue at once and hands
 * it to Write(). One mutex guards the queue, the counters and the stop flags, and it is not held
 * during poll or write, so a slow reader delays only the background thread.
 */
#include "server/http/log_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <streambuf>
#include <utility>

namespace vanguard::backend {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe that polls writable has room for at least this much, so a write of it never blocks.
constexpr size_t kChunk = 4096;
constexpr int kPollMilliseconds = 100;
constexpr auto kStopGrace = std::chrono::seconds(1);

}  // namespace

class LogWriter::Buffer final : public std::streambuf {
 public:
  explicit Buffer(LogWriter& writer) : writer_(writer) {}

 protected:
  // No put area is set, so characters arrive here or in xsputn and nothing leaves pending_ before
  // sync().
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pending_.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<size_t>(count));
    return count;
  }
  int sync() override {
    size_t start = 0;
    // With "a\nb\nc" pending, "a" and "b" are queued and "c" stays for a later flush.
    for (size_t end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n', start)) {
      writer_.Line(std::string_view(pending_).substr(start, end - start));
      start = end + 1;
    }
    pending_.erase(0, start);
    return 0;
  }

 private:
  LogWriter& writer_;
  std::string pending_;
};

// The thread member is declared last, so Run() starts only once the other members exist.
LogWriter::LogWriter(int fd, size_t queue_bytes)
    : fd_(fd),
      queue_bytes_(queue_bytes),
      buffer_(std::make_unique<Buffer>(*this)),
      stream_(buffer_.get()),
      thread_([this] { Run(); }) {}

LogWriter::~LogWriter() {
  // This must precede stopping_, so that the flushed lines are queued while Run() is still
  // draining.
  stream_.flush();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void LogWriter::Line(std::string_view line) {
  {
    const std::lock_guard lock(mutex_);
    const std::string note =
        unreported_ > 0 ? "(" + std::to_string(unreported_) + " log lines dropped)\n" : "";
    // The note counts towards the limit: after 3 losses, "abc" needs 22 + 3 + 1 = 26 bytes.
    if (gone_ || queue_.size() + note.size() + line.size() + 1 > queue_bytes_) {
      ++dropped_;
      ++unreported_;
      return;
    }
    unreported_ = 0;
    queue_ += note;
    queue_.append(line);
    queue_.push_back('\n');
  }
  wake_.notify_one();
}

uint64_t LogWriter::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

void LogWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // An empty queue here means a stop, so lines queued earlier are still attempted.
    if (queue_.empty()) return;
    const std::string text = std::exchange(queue_, {});
    lock.unlock();
    const bool written = Write(text);
    lock.lock();
    if (!written) {
      // Whatever the output did, nothing more will reach it: count the rest as dropped.
      gone_ = true;
      dropped_ += static_cast<uint64_t>(std::count(queue_.begin(), queue_.end(), '\n'));
      queue_.clear();
    }
  }
}

bool LogWriter::Write(std::string_view text) {
  std::optional<Clock::time_point> deadline;
  while (!text.empty()) {
    pollfd ready{fd_, POLLOUT, 0};
    // The timeout lets a stalled write notice stopping_, since wake_ cannot interrupt poll.
    const int polled = ::poll(&ready, 1, kPollMilliseconds);
    if (polled < 0 && errno != EINTR) return false;
    if (polled > 0) {
      if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      const ssize_t n = ::write(fd_, text.data(), std::min(text.size(), kChunk));
      if (n > 0) {
        text.remove_prefix(static_cast<size_t>(n));
        // Progress skips the deadline check below.
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    // A full output is waited for as long as we run; at the stop only for a moment.
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      if (!deadline) deadline = Clock::now() + kStopGrace;
      if (Clock::now() >= *deadline) return false;
    }
  }
  return true;
}

}  // namespace vanguard::backend
