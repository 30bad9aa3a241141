/*
 * Runs a WebSocket chat connection on a network thread. The public methods turn each request into
 * a JSON frame and post it to the io_context, where Io resolves, connects, secures and upgrades,
 * then reads and writes until something fails. Outcomes go back through the base class's queue. A
 * Link holds the state of one attempt and is kept alive by the handlers that capture it. Io's link
 * and shutting need no lock because only the network thread touches them.
 */
#include "net/web_socket_chat_client.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <exception>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/maybe_tls_stream.h"

namespace vanguard {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

// What the server sends is small (a line is at most a few hundred bytes); anything much
// larger is not a chat server speaking.
constexpr size_t kIncomingFrameLimit = 256 * 1024;

// Invalid UTF-8 in a channel or message is replaced instead of making dump() throw; -1 keeps the
// frame on one line.
std::string Dump(const json& frame) {
  return frame.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Missing and wrongly typed fields both come back empty, so a malformed frame cannot make get()
// throw.
std::string Text(const json& frame, const char* name) {
  const auto found = frame.find(name);
  return found != frame.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// Everything here but the constructor and the destructor runs on the network thread.
struct WebSocketChatClient::Io {
  // One connection attempt; the handlers of an earlier one that finish late see that they
  // are no longer current and stay silent.
  struct Link {
    Link(asio::io_context& ioc, asio::ssl::context* tls)
        : ws(tls ? backend::MaybeTlsStream(beast::tcp_stream(ioc), *tls)
                 : backend::MaybeTlsStream(beast::tcp_stream(ioc))) {}
    websocket::stream<backend::MaybeTlsStream> ws;
    beast::flat_buffer buffer;
    // Frames wait here until sent; the front one stays in place while a write is reading from it.
    std::deque<std::string> outbox;
    bool open = false;
    bool writing = false;
    bool over = false;
  };

  Io(WebSocketChatClient& client, backend::HttpEndpoint where, std::string session, Timeouts limits)
      : owner(client),
        endpoint(std::move(where)),
        token(std::move(session)),
        timeouts(limits),
        thread([this] { Run(); }) {}

  // An exception from a handler leaves run(), which may simply be called again. It returns
  // normally once the work guard is released and the handlers are done, or after stop().
  void Run() {
    for (;;) {
      try {
        ioc.run();
        break;
      } catch (const std::exception&) {
        // A handler gave up on a frame; the others carry on.
      }
    }
    finished.set_value();
  }

  void Open(std::string connectFrame) {
    if (shutting) return;
    // The context is built once and kept for later attempts. If building it fails there is no new
    // Link yet, so the end is reported directly instead of through Fail().
    if (endpoint.tls && !tls) {
      try {
        tls = backend::MaybeTlsStream::ClientContext(endpoint.extra_ca);
      } catch (const std::exception& error) {
        owner.QueueLog(std::string("chat: ") + error.what());
        owner.QueueDisconnected();
        return;
      }
    }
    auto next = std::make_shared<Link>(ioc, tls.get());
    link = next;
    // First in the outbox, so the connect frame goes ahead of any subscription made while the
    // connection is still being set up.
    next->outbox.push_back(std::move(connectFrame));
    resolver.async_resolve(
        endpoint.host, std::to_string(endpoint.port),
        [this, next](beast::error_code ec, const tcp::resolver::results_type& results) {
          if (ec) return Fail(next, "chat: cannot find the server: " + ec.message());
          // Shutdown() may have ended the attempt while a successful lookup was already waiting to
          // be handled.
          if (next->over) return;
          // One deadline spans TCP and the TLS handshake, and the upgrade then gets its own. With
          // the default 5 s that makes up to 10 s after the name lookup, which this timer does not
          // cover.
          beast::get_lowest_layer(next->ws).expires_after(timeouts.connect);
          beast::get_lowest_layer(next->ws).async_connect(
              results, [this, next](beast::error_code error, const tcp::endpoint&) {
                if (error) return Fail(next, "chat: cannot reach the server: " + error.message());
                Secure(next);
              });
        });
  }

  // wss://: the server's certificate is checked before anything of ours is sent, the
  // session's token included. Within the time for reaching the server.
  void Secure(const std::shared_ptr<Link>& next) {
    if (!next->ws.next_layer().ExpectPeer(endpoint.host)) {
      return Fail(next, "chat: cannot check the server's name " + endpoint.host);
    }
    next->ws.next_layer().async_handshake(
        asio::ssl::stream_base::client, [this, next](beast::error_code ec) {
          if (ec) return Fail(next, "chat: the server's certificate was refused: " + ec.message());
          Upgrade(next);
        });
  }

  void Upgrade(const std::shared_ptr<Link>& next) {
    // From here on the WebSocket's own timers watch the connection.
    beast::get_lowest_layer(next->ws).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = timeouts.connect;
    timeout.idle_timeout = timeouts.idle;
    timeout.keep_alive_pings = true;
    next->ws.set_option(timeout);
    // The decorator edits the upgrade request as the handshake builds it, so it has to be
    // installed before async_handshake.
    next->ws.set_option(
        websocket::stream_base::decorator([session = token](websocket::request_type& request) {
          request.set(http::field::authorization, "Bearer " + session);
        }));
    // A longer message makes the read fail, which ends the connection through Fail().
    next->ws.read_message_max(kIncomingFrameLimit);
    next->ws.async_handshake(endpoint.host + ":" + std::to_string(endpoint.port),
                             endpoint.path_prefix + "/chat", [this, next](beast::error_code ec) {
                               // Beast reports a response other than 101 Switching Protocols this
                               // way.
                               if (ec == websocket::error::upgrade_declined) {
                                 return Fail(next, "chat: the server refused this session");
                               }
                               if (ec)
                                 return Fail(next, "chat: the upgrade failed: " + ec.message());
                               // From now on Send() starts writes itself; what it stored until now
                               // goes out in order through Flush().
                               next->open = true;
                               Read(next);
                               Flush(next);
                             });
  }

  // Each handled message starts the next read, so only one is outstanding, as Beast requires.
  void Read(const std::shared_ptr<Link>& current) {
    current->ws.async_read(current->buffer, [this, current](beast::error_code ec, size_t) {
      if (ec) {
        return Fail(current, ec == websocket::error::closed
                                 ? "chat: the server closed the connection"
                                 : "chat: the connection was lost: " + ec.message());
      }
      // Parsing without exceptions gives a discarded value for bad JSON. That is not an object, so
      // Handle() sees an empty type, logs an unknown frame and reading carries on.
      const json frame =
          json::parse(beast::buffers_to_string(current->buffer.data()), nullptr, false);
      // async_read appends to the buffer, so leftovers would be parsed as part of the next
      // message.
      current->buffer.consume(current->buffer.size());
      // The base class is already over when it refuses an event, so Fail() adds no second
      // disconnection; it still closes the socket and logs the reason.
      if (!Handle(frame)) {
        return Fail(current, "chat: the game fell behind the chat; disconnected");
      }
      Read(current);
    });
  }

  // False when the game can take no more of this connection.
  bool Handle(const json& frame) {
    const std::string type = frame.is_object() ? Text(frame, "type") : std::string();
    if (type == "connected") return owner.QueueConnected();
    if (type == "subscribed") return owner.QueueSubscribed(Text(frame, "channel"));
    if (type == "messages") {
      std::vector<Line> lines;
      if (const auto found = frame.find("lines"); found != frame.end() && found->is_array()) {
        for (const json& line : *found) {
          // A malformed entry is skipped alone; the batch is still delivered, even if no lines are
          // left in it.
          if (!line.is_object()) continue;
          const auto sender = line.find("sender");
          const auto message = line.find("message");
          if (sender == line.end() || message == line.end() || !sender->is_string() ||
              !message->is_string()) {
            continue;
          }
          lines.push_back({sender->get<std::string>(), message->get<std::string>()});
        }
      }
      return owner.QueueMessages(Text(frame, "channel"), std::move(lines));
    }
    if (type == "error") {
      const std::string request = Text(frame, "request");
      owner.QueueLog("chat: the server refused a " + (request.empty() ? "frame" : request) + ": " +
                     Text(frame, "message"));
      // Tells the game that the subscription did not happen; other refusals are only logged.
      if (request == "subscribe") return owner.QueueUnsubscribed(Text(frame, "channel"));
      return true;
    }
    owner.QueueLog("chat: an unknown frame from the server was ignored");
    return true;
  }

  void Send(std::string frame) {
    if (!link || link->over) return;
    link->outbox.push_back(std::move(frame));
    if (link->open) Flush(link);
  }

  void Flush(const std::shared_ptr<Link>& current) {
    // Beast allows one write at a time, so a call during a write returns and the completion
    // handler picks up what was added.
    if (current->writing || current->over || current->outbox.empty()) return;
    current->writing = true;
    current->ws.text(true);
    // The write refers to the string itself. Appending to a deque leaves its elements where they
    // are, so Send() may add frames meanwhile, but the front may be removed only on completion.
    current->ws.async_write(asio::buffer(current->outbox.front()),
                            [this, current](beast::error_code ec, size_t) {
                              current->writing = false;
                              if (ec) return Fail(current, "chat: sending failed: " + ec.message());
                              current->outbox.pop_front();
                              Flush(current);
                            });
  }

  // The end of an attempt, reported once, and only for the current one.
  void Fail(const std::shared_ptr<Link>& current, std::string why) {
    if (current->over) return;
    // Set before the socket is closed: the aborted operations come back here with errors and must
    // find the attempt already over.
    current->over = true;
    beast::error_code ignored;
    beast::get_lowest_layer(current->ws).socket().close(ignored);
    if (current != link || shutting) return;
    owner.QueueLog(std::move(why));
    owner.QueueDisconnected();
  }

  // Says goodbye when it can; whatever is still running is cut off.
  void Shutdown() {
    // From here on a posted Open() does nothing and Fail() reports nothing to the owner, which is
    // being destroyed.
    shutting = true;
    resolver.cancel();
    if (!link || link->over) return;
    link->over = true;
    // Before the upgrade there is no WebSocket to say goodbye on; closing the socket aborts the
    // step in progress.
    if (!link->open) {
      beast::error_code ignored;
      beast::get_lowest_layer(link->ws).socket().close(ignored);
      return;
    }
    link->ws.async_close(websocket::close_code::normal, [current = link](beast::error_code) {
      beast::error_code ignored;
      beast::get_lowest_layer(current->ws).socket().close(ignored);
    });
  }

  WebSocketChatClient& owner;
  const backend::HttpEndpoint endpoint;
  const std::string token;
  const Timeouts timeouts;
  asio::io_context ioc;
  // Keeps run() from returning while there is no connection; the destructor resets it.
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  tcp::resolver resolver{ioc};
  std::unique_ptr<asio::ssl::context> tls;  // made on the first connection over TLS
  std::shared_ptr<Link> link;
  bool shutting = false;
  std::promise<void> finished;
  // Lets the destructor wait with a time limit, which std::thread::join() does not offer.
  std::future<void> done = finished.get_future();
  std::thread thread;  // last, so that it starts once everything it uses is there
};

WebSocketChatClient::WebSocketChatClient(backend::HttpEndpoint endpoint, std::string sessionToken)
    : WebSocketChatClient(std::move(endpoint), std::move(sessionToken), Timeouts{}) {}

// The base class is complete by now, so Io can use the owner's queue as soon as its thread runs.
WebSocketChatClient::WebSocketChatClient(backend::HttpEndpoint endpoint, std::string sessionToken,
                                         Timeouts timeouts)
    : io_(std::make_unique<Io>(*this, std::move(endpoint), std::move(sessionToken), timeouts)) {}

WebSocketChatClient::~WebSocketChatClient() {
  // Shutdown() is posted while the guard still holds run(); then the guard goes, so that run() can
  // end by itself. If it has not within the close timeout (1 s by default), stop() abandons what
  // is left. The join comes before io_ is freed, which is what lets posted handlers hold a raw
  // pointer to it.
  asio::post(io_->ioc, [io = io_.get()] { io->Shutdown(); });
  io_->work.reset();
  if (io_->done.wait_for(io_->timeouts.close) != std::future_status::ready) io_->ioc.stop();
  io_->thread.join();
}

void WebSocketChatClient::Connect(std::string appId, std::string appVersion, std::string userId) {
  if (!BeginConnecting()) return;
  std::string frame = Dump({{"type", "connect"},
                            {"app_id", std::move(appId)},
                            {"app_version", std::move(appVersion)},
                            {"user_id", std::move(userId)}});
  asio::post(io_->ioc,
             [io = io_.get(), frame = std::move(frame)]() mutable { io->Open(std::move(frame)); });
}

void WebSocketChatClient::Subscribe(std::string channel, int32_t historyCount) {
  // Usable() is also true while connecting; the frame then waits in the outbox behind the connect
  // frame.
  if (!Usable()) return QueueLog("chat: not connected, so not subscribed to " + channel);
  std::string frame =
      Dump({{"type", "subscribe"}, {"channel", std::move(channel)}, {"history", historyCount}});
  asio::post(io_->ioc,
             [io = io_.get(), frame = std::move(frame)]() mutable { io->Send(std::move(frame)); });
}

void WebSocketChatClient::Publish(std::string channel, std::string message, int32_t stage) {
  // This checks the main loop's view. If the link has just failed on the network thread, Send()
  // finds it over and drops the frame without a log line.
  if (!Usable()) return QueueLog("chat: not connected, so the line was not sent");
  std::string frame = Dump({{"type", "publish"},
                            {"channel", std::move(channel)},
                            {"message", std::move(message)},
                            {"stage", stage}});
  asio::post(io_->ioc,
             [io = io_.get(), frame = std::move(frame)]() mutable { io->Send(std::move(frame)); });
}

}  // namespace vanguard
