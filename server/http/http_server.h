#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace vanguard::backend {

class BackendCore;

// The backend's HTTP/1.1 front: every POST with a JSON object body is handed to
// BackendCore::Handle under its path, with the token of an "Authorization: Bearer <token>"
// header, and the core's reply goes back as JSON with its status. Connections are kept
// alive and served asynchronously by a few threads.
class HttpServer final {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port, see port()
    int threads = 4;
    // Large enough for the biggest value the storage route accepts, with its JSON around it.
    size_t body_limit = 128 * 1024;
    // A connection that sends nothing for this long is closed; so is one that takes this
    // long to send one request or to read its answer.
    std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
  };

  // Binds and listens at once, so the port is known (and a busy one reported) before
  // anything is served; throws std::system_error when it cannot. `log`, when given, gets
  // one line per request: method, path, status and milliseconds, never a header or a body.
  HttpServer(BackendCore& core, Options options, std::ostream* log = nullptr);
  ~HttpServer();  // Stop()s
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const;
  std::string address() const;

  // Starts the serving threads; returns at once.
  void Start();
  // Stops accepting, closes every connection and joins the threads; a request being
  // handled finishes first. Safe to call from any thread but a serving one, and repeatedly.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vanguard::backend
