#pragma once

#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/chat_service.h"
#include "server/core/metrics_registry.h"
#include "server/http/connection_limits.h"
#include "server/http/maybe_tls_stream.h"

namespace vanguard::backend {

// One chat connection of the HTTP server, after its upgrade request was let through (the
// protocol is described with HttpServer). Reads, writes and the member's calls run on the
// connection's strand; deliveries from other connections' publishes only append to the
// outgoing queue, bounded in bytes, and a connection whose queue overflows is dropped, so
// that a client that stops reading can neither stall the others nor grow without end.
class ChatWebSocketSession final : public std::enable_shared_from_this<ChatWebSocketSession> {
 public:
  struct Settings {
    ChatService* chat = nullptr;
    std::string app_id;
    size_t frame_limit = 0;
    // What may wait to be sent; a frame that finds the queue empty is taken whatever its size.
    size_t queue_bytes = 0;
    std::chrono::milliseconds idle_timeout{};
    // Where joining runs: it reads the session from the database.
    boost::asio::thread_pool* workers = nullptr;
    // Gets one line as a connection opens and one as it closes; never a token or a line.
    std::function<void(std::string_view)> log;
    MetricsRegistry* metrics = nullptr;
  };

  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  // The ticket holds the connection's place among the server's open connections.
  ChatWebSocketSession(MaybeTlsStream stream, std::string token, const Settings& settings,
                       uint64_t id, std::unique_ptr<ConnectionLimits::Ticket> ticket);
  ~ChatWebSocketSession();

  // Completes the upgrade and starts serving.
  void Start(Request request);

 private:
  void OnAccepted(boost::beast::error_code ec);
  void Read();
  void OnRead(boost::beast::error_code ec);
  void Handle(const nlohmann::json& frame);
  void Connect(const nlohmann::json& frame);
  void OnJoined(ChatService::Joined joined);
  void RefuseConnect(std::string refusal);
  void Subscribe(const nlohmann::json& frame);
  void Publish(const nlohmann::json& frame);
  void Deliver(const std::string& channel, bool joined,
               const std::vector<ChatService::Line>& lines);
  void Refuse(std::string_view request, std::string message, const std::string* channel = nullptr);

  // Thread-safe: queues a frame, or drops the connection when the queue is full.
  void Push(const nlohmann::json& frame);
  void WriteNext();
  void Drop(std::string reason);
  void Finish(std::string reason);
  void Leave();

  boost::beast::websocket::stream<MaybeTlsStream> ws_;
  std::string token_;
  const Settings& settings_;
  const uint64_t id_;
  std::unique_ptr<ConnectionLimits::Ticket> ticket_;
  Request request_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<ChatService::Member> member_;
  std::chrono::steady_clock::time_point opened_;
  bool open_ = false;
  bool refused_ = false;
  bool joining_ = false;  // no frame is read meanwhile, so none overtakes the connect

  std::mutex mutex_;  // guards what follows; never held while calling the service
  std::deque<std::string> queue_;
  size_t queued_bytes_ = 0;  // of queue_ and writing_frame_
  std::string writing_frame_;
  bool writing_ = false;
  bool close_when_flushed_ = false;
  bool finished_ = false;
  std::string reason_;
};

}  // namespace vanguard::backend
