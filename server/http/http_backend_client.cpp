/*
 * Turns a route and a JSON body into one blocking HTTP POST and a BackendReply. The public Call
 * takes the mutex and hands over to Impl::Call, which connects if no stream is kept, exchanges
 * request and answer, and repeats once when a kept connection turns out to be dead. Operations are
 * asynchronous underneath so that stream deadlines apply, and Finish runs the private io_context
 * until each is done. An engaged stream means a connection ready for the next request, so failures
 * go through Disconnect.
 */
#include "server/http/http_backend_client.h"

#include "server/http/maybe_tls_stream.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <charconv>
#include <mutex>
#include <utility>

namespace vanguard::backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

// A mailbox or ranking answer is far smaller; anything beyond this is not our server.
constexpr size_t kAnswerLimit = 16 * 1024 * 1024;

BackendReply Unreachable(std::string reason) {
  // Status 0 is no HTTP status, so callers can tell a failure on this side from an answer the
  // server gave.
  return BackendReply{0, {{"error", std::move(reason)}}};
}

}  // namespace

std::optional<HttpEndpoint> HttpEndpoint::Parse(std::string_view url) {
  HttpEndpoint endpoint;
  if (url.starts_with("https://")) {
    endpoint.tls = true;
    endpoint.port = 443;
    url.remove_prefix(std::string_view("https://").size());
  } else if (url.starts_with("http://")) {
    url.remove_prefix(std::string_view("http://").size());
  } else {
    return std::nullopt;
  }
  const size_t path_at = url.find('/');
  std::string_view authority = url.substr(0, path_at);
  std::string_view path = path_at == std::string_view::npos ? "" : url.substr(path_at);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.find_first_of("?# ") != std::string_view::npos) return std::nullopt;

  endpoint.path_prefix = std::string(path);
  std::string_view host = authority;
  std::optional<std::string_view> port;
  if (authority.starts_with('[')) {  // an IPv6 literal
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  const bool bracketed = authority.starts_with('[');
  if (host.empty() || host.find_first_of(bracketed ? "@ []" : "@ :[]") != std::string_view::npos) {
    return std::nullopt;
  }
  endpoint.host = std::string(host);
  if (port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
    // The number must use up the whole text: "80x" stops early, "" yields an error, and "65536"
    // parses but is out of range.
    if (error != std::errc() || end != port->data() + port->size() || value == 0 || value > 65535) {
      return std::nullopt;
    }
    endpoint.port = static_cast<uint16_t>(value);
  }
  return endpoint;
}

struct HttpBackendClient::Impl {
  HttpEndpoint endpoint;
  Timeouts timeouts;
  std::mutex mutex;
  // Declared before the stream, which runs on it, so that the stream is destroyed first.
  asio::io_context ioc;
  std::unique_ptr<asio::ssl::context> tls;  // made on the first connection over TLS
  std::optional<MaybeTlsStream> stream;
  beast::flat_buffer buffer;
  // Kept across reconnects once a lookup succeeds; a failed lookup stores nothing, so the next
  // call tries again.
  std::optional<tcp::resolver::results_type> addresses;

  // Runs the operation just started to its end; the stream's deadline bounds it.
  void Finish() {
    // A context that has run out of work counts as stopped, and without the restart run() would
    // return at once. Since run() returns only after the handler, handlers may capture the
    // caller's locals by reference.
    ioc.restart();
    ioc.run();
  }

  void Disconnect() {
    if (stream) {
      beast::error_code ignored;
      stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
      stream->close();
    }
    stream.reset();
    // Bytes left over from the old connection would otherwise be parsed as the start of the next
    // answer.
    buffer.clear();
  }

  beast::error_code Connect() {
    beast::error_code ec;
    if (!addresses) {
      // Only the first call looks the name up; a numeric address involves no lookup.
      tcp::resolver resolver(ioc);
      auto found = resolver.resolve(endpoint.host, std::to_string(endpoint.port), ec);
      if (ec) return ec;
      addresses = std::move(found);
    }
    beast::tcp_stream plain(ioc);
    plain.expires_after(timeouts.connect);
    plain.async_connect(*addresses,
                        [&ec](beast::error_code result, const tcp::endpoint&) { ec = result; });
    Finish();
    if (ec) return ec;
    if (!endpoint.tls) {
      stream.emplace(std::move(plain));
      return ec;
    }
    // The handshake is part of reaching the server, within the same time.
    if (!tls) tls = MaybeTlsStream::ClientContext(endpoint.extra_ca);
    stream.emplace(std::move(plain), *tls);
    if (!stream->ExpectPeer(endpoint.host)) {
      Disconnect();
      return asio::error::invalid_argument;
    }
    stream->async_handshake(asio::ssl::stream_base::client,
                            [&ec](beast::error_code result) { ec = result; });
    Finish();
    // Call takes an engaged stream for a usable connection, so a failed handshake must not leave
    // one behind.
    if (ec) Disconnect();
    return ec;
  }

  // One request and its answer on the open connection. `answered_nothing` tells a
  // connection that the server had already closed apart from one that failed midway.
  beast::error_code Exchange(http::request<http::string_body>& request,
                             http::response<http::string_body>& response, bool& answered_nothing) {
    beast::error_code ec;
    // Set once for both directions: with the default 10 seconds, a write that takes 4 leaves 6 for
    // the answer.
    stream->expires_after(timeouts.request);
    http::async_write(*stream, request, [&ec](beast::error_code result, size_t) { ec = result; });
    Finish();
    // Set before the write's result is checked, so a failed write also counts as no answer and may
    // be retried.
    answered_nothing = true;
    if (ec) return ec;
    http::response_parser<http::string_body> parser;
    parser.body_limit(kAnswerLimit);
    size_t received = 0;
    http::async_read(*stream, buffer, parser, [&](beast::error_code result, size_t bytes) {
      ec = result;
      received = bytes;
    });
    Finish();
    // Once part of an answer has arrived the server has acted on the request, and Call must not
    // send it again.
    answered_nothing = received == 0;
    if (!ec) response = parser.release();
    return ec;
  }

  BackendReply Call(std::string_view route, const json& body, std::string_view token) {
    http::request<http::string_body> request{http::verb::post,
                                             endpoint.path_prefix + std::string(route), 11};
    request.set(http::field::host, endpoint.host);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "application/json");
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + std::string(token));
    // Invalid UTF-8 in a string is replaced instead of making dump() throw.
    request.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
    request.keep_alive(true);
    // Must follow the body, from whose size it sets Content-Length.
    request.prepare_payload();

    http::response<http::string_body> response;
    beast::error_code ec;
    // A second pass happens only after a reused connection failed; Disconnect has emptied the
    // stream by then, so that pass connects afresh and its failure is final. A timeout is not
    // retried, as the server may still be working on the request.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool reused = stream.has_value();
      if (!reused) {
        if ((ec = Connect())) {
          return Unreachable("cannot reach the server at " + endpoint.host + ":" +
                             std::to_string(endpoint.port) + ": " + ec.message());
        }
      }
      bool answered_nothing = true;
      ec = Exchange(request, response, answered_nothing);
      if (!ec) break;
      Disconnect();
      // A kept-alive connection the server closed while idle fails before any answer; the
      // request never reached it, so it is safe to send once more on a new connection.
      if (!(reused && answered_nothing && ec != beast::error::timeout)) break;
    }
    if (ec) return Unreachable("no answer from the server: " + ec.message());
    // The server will close this connection, so the next call must not try to reuse it.
    if (!response.keep_alive()) Disconnect();

    const int status = static_cast<int>(response.result_int());
    // Parsing without exceptions: malformed text gives a discarded value, which fails the
    // is_object() checks below.
    json answer = json::parse(response.body(), nullptr, false);
    if (status == 200) {
      if (!answer.is_object()) return Unreachable("the server's answer is not a JSON object");
      return BackendReply{status, std::move(answer)};
    }
    // The server's own error object is passed on as it is. Anything else, such as an HTML page
    // sent with a 502, becomes {"error": "the server answered HTTP 502"}, with the status kept.
    if (!answer.is_object() || !answer.contains("error")) {
      answer = {{"error", "the server answered HTTP " + std::to_string(status)}};
    }
    return BackendReply{status, std::move(answer)};
  }
};

// Opens nothing: the first Call connects, so an unreachable server shows up there.
HttpBackendClient::HttpBackendClient(HttpEndpoint endpoint, Timeouts timeouts)
    : impl_(std::make_unique<Impl>()) {
  impl_->endpoint = std::move(endpoint);
  impl_->timeouts = timeouts;
}

HttpBackendClient::HttpBackendClient(HttpEndpoint endpoint)
    : HttpBackendClient(std::move(endpoint), Timeouts()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
HttpBackendClient::~HttpBackendClient() = default;

BackendReply HttpBackendClient::Call(std::string_view route, const nlohmann::json& body,
                                     std::string_view token) {
  // Held for the whole exchange, since the stream, buffer and io_context serve one request at a
  // time.
  const std::lock_guard lock(impl_->mutex);
  try {
    return impl_->Call(route, body, token);
  } catch (const std::exception& error) {
    // An exception may leave the connection in the middle of a message, so the next call starts on
    // a new one.
    impl_->Disconnect();
    return Unreachable(std::string("the request failed: ") + error.what());
  }
}

}  // namespace vanguard::backend
