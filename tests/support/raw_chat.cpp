/*
 * Runs a WebSocket client one blocking step at a time: each asynchronous operation goes through
 * Await, which runs the private io_context until it completes or its time is up. Failures are kept
 * or returned as error codes, so a test can examine a refused handshake or a closed connection.
 */
#include "support/raw_chat.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include "server/core/chat_service.h"

namespace vanguard {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

RawChat::RawChat(uint16_t port, const std::string& token, const std::string& target,
                 int receiveBuffer)
    : ws_(ioc_) {
  tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
  socket.open(tcp::v4());
  // Set before connecting, because TCP settles the window scale during its handshake.
  if (receiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
  beast::error_code ec;
  socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  if (ec) {
    handshake_ = ec;
    return;
  }
  if (!token.empty()) {
    ws_.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
      request.set(http::field::authorization, "Bearer " + token);
    }));
  }
  // When the server refuses the upgrade, its HTTP answer is still in `response_`, for status() to
  // show.
  handshake_ = Await([&](auto done) { ws_.async_handshake(response_, "127.0.0.1", target, done); });
}

beast::error_code RawChat::Send(const std::string& text, bool binary) {
  ws_.binary(binary);
  return Await([&](auto done) { ws_.async_write(asio::buffer(text), done); });
}

std::optional<json> RawChat::Read(std::chrono::milliseconds wait) {
  // async_read appends to the buffer, so the last frame has to go first.
  buffer_.consume(buffer_.size());
  error_ = Await([&](auto done) { ws_.async_read(buffer_, done); }, wait);
  if (error_) return std::nullopt;
  // With exceptions off, text that is not JSON comes back as a discarded value, not as nullopt.
  return json::parse(beast::buffers_to_string(buffer_.data()), nullptr, false);
}

std::optional<json> RawChat::ReadType(const std::string& type) {
  while (std::optional<json> frame = Read()) {
    if (frame->value("type", "") == type) return frame;
  }
  return std::nullopt;
}

// Each step waits for the server's answer before the next is sent; ReadType throws away frames of
// other types on the way.
std::optional<json> RawChat::Join(const std::string& identity, int history) {
  const std::string channel(backend::ChatService::channelName);
  Send(json{{"type", "connect"},
            {"app_id", std::string(backend::ChatService::defaultAppId)},
            {"app_version", "1.0"},
            {"user_id", identity}});
  if (!ReadType("connected")) return std::nullopt;
  Send(json{{"type", "subscribe"}, {"channel", channel}, {"history", history}});
  if (!ReadType("subscribed")) return std::nullopt;
  return ReadType("messages");
}

template <typename Initiate>
beast::error_code RawChat::Await(Initiate initiate, std::chrono::milliseconds wait) {
  // Only a placeholder until the handler stores the real result; on a timeout the stream closes
  // its socket, so later steps fail too.
  beast::error_code result = asio::error::would_block;
  beast::get_lowest_layer(ws_).expires_after(wait);
  initiate([&result](beast::error_code ec, auto&&...) { result = ec; });
  // An io_context that has run out of work stays stopped, and run() would return at once without
  // this.
  ioc_.restart();
  ioc_.run();
  return result;
}

}  // namespace vanguard
