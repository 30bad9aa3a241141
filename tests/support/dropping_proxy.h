#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vanguard {

// A TCP proxy on a loopback port in front of an HTTP server, for losing answers on purpose:
// requests and answers pass through, except that the answers to the next few requests for
// one path are read from the server in full (so the server has done the request and
// committed it) and then thrown away, with both connections closed, as a dropped network
// would. Speaks only what the backend and its client send: one request at a time, every
// message with a Content-Length.
class DroppingProxy final {
 public:
  explicit DroppingProxy(uint16_t server_port);
  ~DroppingProxy();
  DroppingProxy(const DroppingProxy&) = delete;
  DroppingProxy& operator=(const DroppingProxy&) = delete;

  uint16_t port() const { return port_; }

  // The answers to the next `count` requests for `path` are lost.
  void DropAnswers(std::string path, int count);
  // How many answers were lost so far.
  int dropped() const { return dropped_; }

 private:
  void Accept();
  void Relay(int client);
  bool ShouldDrop(const std::string& request);
  void Forget(int socket);

  uint16_t server_port_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> dropped_{0};
  std::mutex mutex_;  // guards what follows
  std::string drop_path_;
  int drops_left_ = 0;
  std::vector<int> open_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace vanguard
