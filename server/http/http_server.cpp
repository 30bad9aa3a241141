#include "server/http/http_server.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/backend_core.h"
#include "server/core/metrics_registry.h"
#include "server/http/chat_web_socket_session.h"
#include "server/http/connection_limits.h"
#include "server/http/maybe_tls_stream.h"
#include "server/storage/backend_storage.h"

namespace vanguard::backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Headers never carry anything we need in bulk; a bigger block is refused before it is read.
constexpr size_t kHeaderLimit = 8 * 1024;
constexpr size_t kLoggedPathLimit = 200;
constexpr size_t kDiscardBytes = 16 * 1024;
// Descriptors kept back from connections: the database and its journal, the log, the
// event loop's own, and a few opened for a moment.
constexpr rlim_t kReservedDescriptors = 64;
// Accept fails at once and again while the process is out of descriptors or memory;
// waiting a little (and a little longer each time) lets a connection close meanwhile.
constexpr auto kFirstAcceptDelay = std::chrono::milliseconds(10);
constexpr auto kLongestAcceptDelay = std::chrono::seconds(1);
constexpr auto kCapLogInterval = std::chrono::seconds(10);

std::string_view Std(beast::string_view text) {
  return {text.data(), text.size()};
}

std::string_view PathOf(beast::string_view target) {
  return Std(target).substr(0, Std(target).find_first_of("?#"));
}

// The token of "Authorization: Bearer <token>"; the scheme is case-insensitive.
std::string_view BearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() <= kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return {};
  }
  std::string_view token = authorization.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  return token;
}

// The peer's address as the core keys its per-client limits by: an IPv4 client of a
// dual-stack listener is the same client as over IPv4, so it is named the same way.
std::string ClientAddress(const tcp::socket& socket) {
  beast::error_code ec;
  asio::ip::address address = socket.remote_endpoint(ec).address();
  if (ec) return "-";  // already gone; its request is answered but limited as one client
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address.to_string();
}

// Connections beyond what the descriptor limit leaves room for could only fail to be
// accepted, over and over.
size_t DescriptorBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return limit.rlim_cur > 2 * kReservedDescriptors
             ? static_cast<size_t>(limit.rlim_cur - kReservedDescriptors)
             : static_cast<size_t>(limit.rlim_cur / 2);
}

// The parser frames a body by the last coding of the list and reads none at all when that
// is not "chunked", so "chunked, identity" would leave the body to be read as the next
// request. A lone "chunked" is the only transfer coding served; anything else is refused
// rather than misread.
bool PlainTransferCoding(const http::request_header<>& header) {
  const auto [first, last] = header.equal_range(http::field::transfer_encoding);
  if (first == last) return true;
  size_t codings = 0;
  bool chunked = false;
  for (auto field = first; field != last; ++field) {
    std::string_view list = Std(field->value());
    while (!list.empty()) {
      const size_t comma = std::min(list.find(','), list.size());
      std::string_view coding = list.substr(0, comma);
      list.remove_prefix(std::min(comma + 1, list.size()));
      while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) {
        coding.remove_prefix(1);
      }
      while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) {
        coding.remove_suffix(1);
      }
      if (coding.empty()) continue;  // empty list elements are allowed and mean nothing
      ++codings;
      chunked = beast::iequals(beast::string_view(coding.data(), coding.size()), "chunked");
    }
  }
  return codings == 1 && chunked;
}

// What a client sent as a path goes into the log only as printable ASCII, so that no
// request can forge or split log lines.
std::string LoggablePath(std::string_view path) {
  std::string text;
  for (char c : path.substr(0, kLoggedPathLimit)) {
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(byte < 0x21 || byte > 0x7e ? '?' : c);
  }
  if (path.size() > kLoggedPathLimit) text += "...";
  return text.empty() ? "-" : text;
}

class RequestLog final {
 public:
  explicit RequestLog(std::ostream* out) : out_(out) {}

  void Write(std::string_view method, std::string_view path, unsigned status,
             Clock::time_point started) {
    if (out_ == nullptr) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::array<char, 32> figure{};
    std::snprintf(figure.data(), figure.size(), "%.2f", ms);
    Line(std::string(method) + " " + LoggablePath(path) + " " + std::to_string(status) + " " +
         figure.data() + " ms");
  }

  void Line(std::string_view line) {
    if (out_ == nullptr) return;
    const std::lock_guard lock(mutex_);
    *out_ << line << '\n' << std::flush;
  }

 private:
  std::ostream* out_;
  std::mutex mutex_;
};

struct Shared {
  BackendCore& core;
  HttpServer::Options options;
  RequestLog log;
  ChatWebSocketSession::Settings chat;
  std::atomic<uint64_t> chat_sessions{0};
  std::unique_ptr<asio::ssl::context> tls{};  // none: plain HTTP
  std::unique_ptr<ConnectionLimits> limits{};
  // Where the core's work runs, so that a request waiting for the database never holds up
  // the network threads, nor the requests and chat lines that need no database.
  asio::thread_pool* workers = nullptr;

  // Every answer counted by route and status, and timed. A path that names nothing served
  // counts as "other", so that clients cannot make up new series.
  void Record(std::string_view path, unsigned status, Clock::time_point started) {
    const bool served =
        BackendCore::IsRoute(path) || path == "/chat" || path == "/health" || path == "/metrics";
    const MetricsRegistry::Labels route = {{"route", served ? std::string(path) : "other"}};
    MetricsRegistry& metrics = core.metrics();
    metrics.Count("vanguard_http_requests_total",
                  {route.front(), {"status", std::to_string(status)}});
    metrics.Observe("vanguard_http_request_duration_seconds",
                    std::chrono::duration<double>(Clock::now() - started).count(), route);
  }
};

void DescribeMetrics(MetricsRegistry& metrics) {
  metrics.Describe("vanguard_http_requests_total", "HTTP requests answered, by route and status.");
  metrics.Describe("vanguard_http_request_duration_seconds",
                   "Time from a request read to its answer sent off, by route.");
  metrics.Describe("vanguard_open_connections",
                   "Connections open now: HTTP ones, and chat WebSockets after their upgrade.");
  metrics.Describe("vanguard_chat_members", "Chat connections let in to the channel now.");
  metrics.Describe("vanguard_chat_queue_drops_total",
                   "Chat connections dropped because they fell too far behind.");
  metrics.Describe("vanguard_storage_errors_total", "Requests the storage failed.");
  metrics.Describe("vanguard_rate_limit_refusals_total",
                   "Requests refused by a rate limit, by limit.");
  metrics.Describe("vanguard_connections_refused_total",
                   "Connections closed unread on arrival, over a connection cap.");
  metrics.Describe("vanguard_connections_evicted_total",
                   "Connections waiting for a request that were closed to make room at the cap.");
  metrics.Describe("vanguard_tls_handshake_failures_total",
                   "Connections closed because their TLS handshake failed or timed out.");
}

using Response = http::response<http::string_body>;

Response JsonResponse(unsigned status, const json& body, unsigned version, bool keep_alive) {
  Response response{static_cast<http::status>(status), version};
  response.set(http::field::content_type, "application/json");
  response.set(http::field::cache_control, "no-store");
  // Replacing rather than throwing: a stored text that slipped past validation must not
  // turn every later answer that carries it into a dropped connection.
  response.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
  response.keep_alive(keep_alive);
  response.prepare_payload();
  return response;
}

Response ErrorResponse(unsigned status, std::string reason, unsigned version, bool keep_alive) {
  return JsonResponse(status, {{"error", std::move(reason)}}, version, keep_alive);
}

Response ReplyResponse(const BackendReply& reply, unsigned version, bool keep_alive) {
  Response response =
      JsonResponse(static_cast<unsigned>(reply.status), reply.body, version, keep_alive);
  if (reply.status == 401) response.set(http::field::www_authenticate, "Bearer");
  if (reply.retry_after > 0) {
    response.set(http::field::retry_after, std::to_string(reply.retry_after));
  }
  return response;
}

// One client connection: requests are read and answered one after another.
class Connection final : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Shared& shared, std::unique_ptr<ConnectionLimits::Ticket> ticket)
      : client_(ClientAddress(socket)),
        stream_(shared.tls ? MaybeTlsStream(beast::tcp_stream(std::move(socket)), *shared.tls)
                           : MaybeTlsStream(beast::tcp_stream(std::move(socket)))),
        shared_(shared),
        ticket_(std::move(ticket)) {
    shared_.core.metrics().Add("vanguard_open_connections", 1, {{"kind", "http"}});
  }
  ~Connection() { shared_.core.metrics().Add("vanguard_open_connections", -1, {{"kind", "http"}}); }

  // A TLS handshake gets the same time as a request; a plain stream's completes at once.
  // Until the first request arrives the connection may be closed to make room.
  void Start() {
    // Runs on the thread of a newcomer for whom this connection is to make room.
    ticket_->OnEvict([weak = weak_from_this()] {
      if (const auto self = weak.lock()) {
        asio::post(self->stream_.get_executor(), [self] {
          if (self->waiting_) self->Close();
        });
      }
    });
    waiting_ = true;
    ticket_->Waiting();
    stream_.expires_after(shared_.options.idle_timeout);
    stream_.async_handshake(
        asio::ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
          if (!ec) return self->ReadRequest();
          self->shared_.core.metrics().Count("vanguard_tls_handshake_failures_total");
          self->Close();
        });
  }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(shared_.options.body_limit);
    stream_.expires_after(shared_.options.idle_timeout);
    waiting_ = true;
    ticket_->Waiting();
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return OnRead(ec);
    if (!PlainTransferCoding(parser_->get())) {
      StopWaiting();
      return Refuse(400, "the only transfer coding served is a lone \"chunked\"");
    }
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void StopWaiting() {
    started_ = Clock::now();
    waiting_ = false;
    ticket_->Busy();
  }

  void OnRead(beast::error_code ec) {
    StopWaiting();
    if (!ec) {
      http::request<http::string_body> request = parser_->release();
      if (beast::websocket::is_upgrade(request)) return Upgrade(std::move(request));
      return Serve(std::move(request));
    }
    // A request that cannot be read to its end leaves the stream out of step, so its
    // answer is the last on this connection.
    if (ec == http::error::body_limit) {
      Refuse(413, "the request body is larger than " + std::to_string(shared_.options.body_limit) +
                      " bytes");
    } else if (ec == http::error::header_limit) {
      Refuse(431, "the request headers are too large");
    } else if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message) {
      Refuse(400, "malformed HTTP request");
    } else {
      Close();  // the client went away, or stayed silent past the timeout
    }
  }

  // What the request is, is read here; what it does is the core's, on a worker, and the
  // answer comes back to this connection's strand.
  void Serve(http::request<http::string_body> request) {
    const unsigned version = request.version();
    const bool keep_alive = request.keep_alive();
    std::string method(Std(request.method_string()));
    std::string path(PathOf(request.target()));
    if (path == "/health" || path == "/metrics") {
      if (request.method() != http::verb::get) {
        Response response = ErrorResponse(405, "only GET is served here", version, keep_alive);
        response.set(http::field::allow, "GET");
        return Send(std::move(response), method, path);
      }
      if (path == "/metrics") return Send(Metrics(version, keep_alive), method, path);
      return OnWorker(std::move(method), std::move(path), [version, keep_alive](Connection& self) {
        return self.Health(version, keep_alive);
      });
    }
    if (request.method() != http::verb::post) {
      Response response = ErrorResponse(405, "only POST is served here", version, keep_alive);
      response.set(http::field::allow, "POST");
      return Send(std::move(response), method, path);
    }
    json body = json::parse(request.body(), nullptr, false);
    if (body.is_discarded()) {
      return Send(ErrorResponse(400, "the request body is not valid JSON", version, keep_alive),
                  method, path);
    }
    OnWorker(std::move(method), path,
             [path, body = std::move(body), token = std::string(TokenOf(request)), version,
              keep_alive](Connection& self) {
               return ReplyResponse(self.shared_.core.Handle(path, body, token, self.client_),
                                    version, keep_alive);
             });
  }

  // Runs `answer` on a worker and sends what it answers from this connection's strand.
  template <typename Answer>
  void OnWorker(std::string method, std::string path, Answer answer) {
    asio::post(*shared_.workers, [self = shared_from_this(), method = std::move(method),
                                  path = std::move(path), answer = std::move(answer)]() mutable {
      Response response = answer(*self);
      asio::post(
          self->stream_.get_executor(),
          [self, response = std::move(response), method = std::move(method),
           path = std::move(path)]() mutable { self->Send(std::move(response), method, path); });
    });
  }

  static std::string_view TokenOf(const http::request<http::string_body>& request) {
    const auto authorization = request.find(http::field::authorization);
    return authorization == request.end() ? std::string_view{}
                                          : BearerToken(Std(authorization->value()));
  }

  // For the operator and the balancer in front: no session needed, and nothing of any
  // player's in the answers.
  Response Metrics(unsigned version, bool keep_alive) {
    Response response{http::status::ok, version};
    response.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.body() = shared_.core.metrics().Render();
    response.keep_alive(keep_alive);
    response.prepare_payload();
    return response;
  }

  // Reads the storage, so it runs on a worker.
  Response Health(unsigned version, bool keep_alive) {
    // The reason goes to the log only: it may name the file and what the system said of it.
    if (const std::optional<std::string> problem = shared_.core.StorageProblem()) {
      shared_.log.Line("health: the storage fails: " + *problem);
      return JsonResponse(503, {{"status", "failing"}, {"storage", "failing"}}, version,
                          keep_alive);
    }
    return JsonResponse(200, {{"status", "ok"}, {"storage", "ok"}}, version, keep_alive);
  }

  // The chat's WebSocket. Only a session gets as far as the upgrade; what it may say there
  // is the chat service's to check.
  void Upgrade(http::request<http::string_body> request) {
    const unsigned version = request.version();
    if (PathOf(request.target()) != "/chat") {
      return Send(ErrorResponse(404, "no WebSocket is served here", version, false),
                  Std(request.method_string()), PathOf(request.target()));
    }
    asio::post(*shared_.workers, [self = shared_from_this(), request = std::move(request),
                                  version]() mutable {
      std::string token(TokenOf(request));
      std::optional<Response> refusal;
      try {
        if (!self->shared_.core.SessionAccount(token)) {
          refusal = ErrorResponse(401, "invalid or expired session token", version, false);
          refusal->set(http::field::www_authenticate, "Bearer");
        }
      } catch (const StorageBusy&) {
        refusal = ErrorResponse(503, "the backend is busy; try again in a moment", version, false);
        refusal->set(http::field::retry_after, "1");
      } catch (const StorageError&) {
        refusal = ErrorResponse(500, "the backend's storage failed", version, false);
      }
      asio::post(self->stream_.get_executor(), [self, request = std::move(request),
                                                token = std::move(token),
                                                refusal = std::move(refusal)]() mutable {
        const std::string_view path = PathOf(request.target());
        if (refusal) return self->Send(std::move(*refusal), Std(request.method_string()), path);
        self->shared_.Record(path, 101, self->started_);
        std::make_shared<ChatWebSocketSession>(std::move(self->stream_), token, self->shared_.chat,
                                               ++self->shared_.chat_sessions,
                                               std::move(self->ticket_))
            ->Start(std::move(request));
      });
    });
  }

  void Refuse(unsigned status, std::string reason) {
    const auto& header = parser_->get();
    const std::string_view method = Std(header.method_string());
    Send(ErrorResponse(status, std::move(reason), header.version() ? header.version() : 11, false),
         method.empty() ? "-" : method, PathOf(header.target()));
  }

  // Logged as the answer leaves rather than once it is written, so that a stop right
  // after an answer never loses its line.
  void Send(Response response, std::string_view method, std::string_view path) {
    shared_.log.Write(method, path, response.result_int(), started_);
    shared_.Record(path, response.result_int(), started_);
    response_ = std::move(response);
    stream_.expires_after(shared_.options.idle_timeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, size_t) {
                        if (ec) return self->Close();
                        if (!self->response_.keep_alive()) return self->Drain();
                        self->ReadRequest();
                      });
  }

  // Closing with unread input would reset the connection and could destroy our answer
  // before the client reads it (a refused large body is still arriving), so the sending
  // side is shut first and what is left is read and dropped until the client closes, for
  // one timeout at most however long it keeps sending.
  void Drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(shared_.options.idle_timeout);
    DiscardInput();
  }

  void DiscardInput() {
    // Only the rare refused connection gets one, so that the many waiting ones stay small.
    if (!discard_) discard_ = std::make_unique<std::array<char, kDiscardBytes>>();
    stream_.async_read_some(asio::buffer(*discard_),
                            [self = shared_from_this()](beast::error_code ec, size_t) {
                              if (ec) return self->Close();
                              self->DiscardInput();
                            });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  const std::string client_;
  MaybeTlsStream stream_;
  Shared& shared_;
  std::unique_ptr<ConnectionLimits::Ticket> ticket_;
  bool waiting_ = false;  // for a request, and so free to be closed to make room
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Response response_;
  Clock::time_point started_;
  std::unique_ptr<std::array<char, kDiscardBytes>> discard_;
};

}  // namespace

struct HttpServer::Impl {
  Impl(BackendCore& core, Options options, std::ostream* log)
      : shared{core, std::move(options), RequestLog(log), {}},
        acceptor(ioc, tcp::endpoint(asio::ip::make_address(shared.options.address),
                                    shared.options.port)) {
    shared.chat.chat = &core.chat();
    shared.chat.app_id = shared.options.chat_app_id;
    shared.chat.frame_limit = shared.options.chat_frame_limit;
    shared.chat.queue_bytes = shared.options.chat_queue_bytes;
    shared.chat.idle_timeout = shared.options.chat_idle_timeout;
    shared.chat.log = [this](std::string_view line) { shared.log.Line(line); };
    shared.chat.metrics = &core.metrics();
    shared.chat.workers = &workers;
    shared.workers = &workers;
    DescribeMetrics(core.metrics());
    if (!shared.options.tls_certificate.empty() || !shared.options.tls_private_key.empty()) {
      shared.tls = MaybeTlsStream::ServerContext(shared.options.tls_certificate,
                                                 shared.options.tls_private_key);
    }

    size_t& total = shared.options.max_connections;
    const size_t budget = DescriptorBudget();
    if (total == 0 || total > budget) {
      if (total != 0) {
        start_note = "at most " + std::to_string(budget) + " connections (of " +
                     std::to_string(total) + " asked for) fit the descriptor limit";
      }
      total = budget;
    }
    shared.limits =
        std::make_unique<ConnectionLimits>(total, shared.options.max_connections_per_address);
  }

  void Accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec) return BackOff(ec);  // a failed accept must not end the serving, nor spin
      accept_delay = {};
      Admit(std::move(socket));
      Accept();
    });
  }

  void BackOff(beast::error_code ec) {
    if (accept_delay == Clock::duration{}) {
      shared.log.Line("accepting connections failed (" + ec.message() + "); retrying");
    }
    accept_delay =
        std::clamp<Clock::duration>(accept_delay * 2, kFirstAcceptDelay, kLongestAcceptDelay);
    accept_timer.expires_after(accept_delay);
    accept_timer.async_wait([this](beast::error_code wait) {
      if (!wait) Accept();
    });
  }

  // Over a cap the connection is closed at once, unread: its client sees it reset.
  void Admit(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;  // already gone
    std::unique_ptr<ConnectionLimits::Ticket> ticket = shared.limits->Admit(peer.address());
    if (ticket) {
      std::make_shared<Connection>(std::move(socket), shared, std::move(ticket))->Start();
    } else {
      ++refused;
      shared.core.metrics().Count("vanguard_connections_refused_total");
    }
    const uint64_t evicted = shared.limits->evicted();
    if (evicted > evicted_counted) {
      shared.core.metrics().Count("vanguard_connections_evicted_total", {},
                                  evicted - std::exchange(evicted_counted, evicted));
    }
    const Clock::time_point now = Clock::now();
    if ((refused != refused_logged || evicted != evicted_logged) &&
        now - last_cap_log >= kCapLogInterval) {
      last_cap_log = now;
      refused_logged = refused;
      evicted_logged = evicted;
      shared.log.Line("connections over the caps so far: " + std::to_string(refused) +
                      " refused, " + std::to_string(evicted) +
                      " waiting ones closed to make room; the latest from " +
                      peer.address().to_string());
    }
  }

  // Declared before the context, whose destruction ends the connections it still holds:
  // a chat connection logs its close as it goes.
  Shared shared;
  asio::io_context ioc;
  tcp::acceptor acceptor;
  // Owned by the accept loop, which runs one step at a time.
  asio::steady_timer accept_timer{ioc};
  Clock::duration accept_delay{};
  uint64_t refused = 0;
  uint64_t refused_logged = 0;
  uint64_t evicted_logged = 0;
  uint64_t evicted_counted = 0;
  Clock::time_point last_cap_log{};
  // Said as serving starts, after the program has said where.
  std::string start_note;
  // After the context: work still queued holds connections, which must go before it does.
  asio::thread_pool workers{static_cast<size_t>(std::max(1, shared.options.workers))};
  std::vector<std::thread> threads;
  std::mutex stop_mutex;
  bool started = false;
};

HttpServer::HttpServer(BackendCore& core, Options options, std::ostream* log)
    : impl_(std::make_unique<Impl>(core, std::move(options), log)) {}

HttpServer::~HttpServer() {
  Stop();
}

uint16_t HttpServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string HttpServer::address() const {
  return impl_->acceptor.local_endpoint().address().to_string();
}

void HttpServer::Start() {
  const std::lock_guard lock(impl_->stop_mutex);
  if (impl_->started) return;
  impl_->started = true;
  if (!impl_->start_note.empty()) impl_->shared.log.Line(impl_->start_note);
  impl_->Accept();
  const int count = std::max(1, impl_->shared.options.threads);
  for (int i = 0; i < count; ++i) impl_->threads.emplace_back([this] { impl_->ioc.run(); });
}

void HttpServer::Stop() {
  const std::lock_guard lock(impl_->stop_mutex);
  impl_->ioc.stop();
  for (std::thread& thread : impl_->threads) thread.join();
  impl_->threads.clear();
  // What the workers are doing finishes; its answers have nowhere left to go.
  impl_->workers.stop();
  impl_->workers.join();
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
}

}  // namespace vanguard::backend
