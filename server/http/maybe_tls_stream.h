#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace vanguard::backend {

// A TCP connection that speaks TLS or not, chosen when it is made, so that the HTTP and
// WebSocket code above it is written once for both: it is a Beast stream (reads, writes,
// the WebSocket's teardown), and its lowest layer is the plain TCP stream, whose socket
// and deadline the code above sets. A plain one's handshake completes at once.
//
// Not final: Asio tells an executor from a stream by deriving from the type.
class MaybeTlsStream {
 public:
  using Plain = boost::beast::tcp_stream;
  using Tls = boost::beast::ssl_stream<Plain>;
  using executor_type = Plain::executor_type;

  explicit MaybeTlsStream(Plain plain) : stream_(std::in_place_type<Plain>, std::move(plain)) {}
  MaybeTlsStream(Plain plain, boost::asio::ssl::context& context)
      : stream_(std::in_place_type<Tls>, std::move(plain), context) {}

  // What a server presents: its certificate chain and private key, PEM files. Throws
  // std::runtime_error naming the file that cannot be used.
  static std::unique_ptr<boost::asio::ssl::context> ServerContext(
      const std::filesystem::path& certificate_chain, const std::filesystem::path& private_key);
  // What a client trusts: the system's certificate authorities, and those of `extra_ca`
  // (a PEM file) when one is given. Throws std::runtime_error when that file cannot be read.
  static std::unique_ptr<boost::asio::ssl::context> ClientContext(
      const std::filesystem::path& extra_ca = {});

  bool tls() const { return std::holds_alternative<Tls>(stream_); }

  // A client's check of whom it reached: the certificate must be valid for `host` (a name
  // or an IP address), which is also named to the server for it to pick its certificate.
  // False when OpenSSL cannot take it; nothing to do for a plain stream.
  bool ExpectPeer(const std::string& host);

  Plain& next_layer() {
    return tls() ? std::get<Tls>(stream_).next_layer() : std::get<Plain>(stream_);
  }
  executor_type get_executor() { return next_layer().get_executor(); }
  Plain::socket_type& socket() { return next_layer().socket(); }
  void expires_after(std::chrono::steady_clock::duration after) {
    next_layer().expires_after(after);
  }
  void close() { next_layer().close(); }

  template <typename Token>
  auto async_handshake(boost::asio::ssl::stream_base::handshake_type type, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code)>(
        [this, type](auto handler) {
          if (!tls()) {
            return boost::asio::post(get_executor(), [handler = std::move(handler)]() mutable {
              std::move(handler)(boost::beast::error_code{});
            });
          }
          std::get<Tls>(stream_).async_handshake(type, std::move(handler));
        },
        token);
  }

  template <typename Buffers, typename Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& into) {
          std::visit([&](auto& stream) { stream.async_read_some(into, std::move(handler)); },
                     stream_);
        },
        token, buffers);
  }

  template <typename Buffers, typename Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& from) {
          std::visit([&](auto& stream) { stream.async_write_some(from, std::move(handler)); },
                     stream_);
        },
        token, buffers);
  }

  // A WebSocket's close ends TLS with its own goodbye before the TCP one.
  friend void teardown(boost::beast::role_type role, MaybeTlsStream& stream,
                       boost::beast::error_code& ec) {
    using boost::beast::websocket::teardown;
    std::visit([&](auto& inner) { teardown(role, inner, ec); }, stream.stream_);
  }

  template <typename Handler>
  friend void async_teardown(boost::beast::role_type role, MaybeTlsStream& stream,
                             Handler&& handler) {
    using boost::beast::websocket::async_teardown;
    std::visit([&](auto& inner) { async_teardown(role, inner, std::forward<Handler>(handler)); },
               stream.stream_);
  }

 private:
  std::variant<Plain, Tls> stream_;
};

}  // namespace vanguard::backend
