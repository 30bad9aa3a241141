#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace vanguard::backend {

class BackendCore;

// The backend's HTTP/1.1 front: every POST with a JSON object body is handed to
// BackendCore::Handle under its path, with the token of an "Authorization: Bearer <token>"
// header, and the core's reply goes back as JSON with its status (a 503, when the
// database is held elsewhere, with Retry-After). Connections are kept alive and served
// asynchronously by a few network threads; the core's work runs on a pool of workers.
//
// The public chat is a WebSocket on the same port: a GET upgrade request at "/chat" with
// the bearer token of a valid session (401 without one, before any upgrade). Every frame
// either way is one JSON object in a text frame, at most chat_frame_limit bytes (a larger
// one closes the connection with code 1009).
//
//   client -> server
//     {"type":"connect", "app_id", "app_version", "user_id"}    first, once
//         user_id is the chat identity "{openid},{nickname},{stage}" of the token's account;
//         app_id must be the server's chat_app_id.
//     {"type":"subscribe", "channel", "history"}   history: how many recent lines (<= 50)
//     {"type":"publish", "channel", "message" [, "stage"]}   stage: the sender's stage now,
//         a whole number from 0 to 1000000; it replaces the stage of the identity in this
//         and the later lines
//   server -> client
//     {"type":"connected"}
//     {"type":"subscribed", "channel"}, then at once
//     {"type":"messages", "channel", "lines":[{"sender","message"}, ...]}   the history;
//         later one such frame per published line, the publisher's own included. The
//         sender is always the identity its connection was let in with, with the stage
//         its latest line brought.
//     {"type":"error", "request", "message" [, "channel"]}   answered to the sender only;
//         request is the refused frame's type ("frame" when it had none). A refused
//         connect is followed by a close (1008).
//
// The server pings a quiet connection and closes one that stays silent for
// chat_idle_timeout. Each connection has at most chat_queue_bytes waiting to be sent; a
// client that falls that far behind is disconnected.
//
// A request with a Transfer-Encoding other than a lone "chunked" is refused (400): a list
// such as "chunked, identity" would otherwise be read as having no body, and its body as
// the next request.
class HttpServer final {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port, see port()
    int threads = 4;    // network threads
    // Threads that run the requests' storage work. A write waiting for its commit holds
    // one, so these are also how many writes can share one commit.
    int workers = 64;
    // Large enough for the biggest value the storage route accepts, with its JSON around it.
    size_t body_limit = 128 * 1024;
    // A connection that sends nothing for this long is closed; so is one that takes this
    // long to send one request or to read its answer.
    std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
    // Connections open at once (chat included), in all and from one client address (an
    // IPv6 client: its /64 network); 0: no cap. The total is lowered to what the process's
    // descriptor limit leaves room for. Behind a proxy every client has the proxy's
    // address, so there the per-address cap belongs to the proxy (0 here).
    size_t max_connections = 10000;
    size_t max_connections_per_address = 64;

    // The chat's application id that a connecting game must present.
    std::string chat_app_id = "endless-vanguard-chat";
    size_t chat_frame_limit = 4 * 1024;
    size_t chat_queue_bytes = 64 * 1024;
    std::chrono::milliseconds chat_idle_timeout = std::chrono::seconds(60);

    // Both given: every connection speaks TLS (https://, wss://) with this certificate
    // chain and private key (PEM files); neither: plain HTTP, for a terminating proxy in
    // front or a loopback test.
    std::filesystem::path tls_certificate;
    std::filesystem::path tls_private_key;
  };

  // Binds and listens at once, so the port is known (and a busy one reported) before
  // anything is served; throws std::system_error when it cannot, and std::runtime_error
  // when the TLS certificate or key cannot be used. `log`, when given, gets
  // one line per request: method, path, status and milliseconds, never a header or a body;
  // and one line as each chat connection opens and closes, never a token or a chat line.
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
