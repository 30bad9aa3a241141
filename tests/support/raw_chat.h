#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vanguard {

// A chat connection that speaks the server's wire protocol directly, frame by frame; every
// step gives up after ten seconds.
class RawChat final {
 public:
  RawChat(uint16_t port, const std::string& token, const std::string& target = "/chat",
          int receiveBuffer = 0);

  boost::beast::error_code handshake() const { return handshake_; }
  unsigned status() const { return response_.result_int(); }
  const boost::beast::websocket::response_type& response() const { return response_; }

  boost::beast::error_code Send(const std::string& text, bool binary = false);
  boost::beast::error_code Send(const nlohmann::json& frame) { return Send(frame.dump()); }

  // The next frame; none once the connection is closed (see error()) or after `wait`.
  std::optional<nlohmann::json> Read(std::chrono::milliseconds wait = std::chrono::seconds(10));
  boost::beast::error_code error() const { return error_; }
  boost::beast::websocket::close_reason close_reason() const { return ws_.reason(); }

  // Reads until a frame of that type; none when the connection ends first.
  std::optional<nlohmann::json> ReadType(const std::string& type);

  // Connects with that identity and subscribes to the channel; answers the frame of the
  // `history` recent lines that comes first, none when it does not get that far.
  std::optional<nlohmann::json> Join(const std::string& identity, int history = 0);

 private:
  template <typename Initiate>
  boost::beast::error_code Await(Initiate initiate,
                                 std::chrono::milliseconds wait = std::chrono::seconds(10));

  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::websocket::response_type response_;
  boost::beast::flat_buffer buffer_;
  boost::beast::error_code handshake_;
  boost::beast::error_code error_;
};

}  // namespace vanguard
