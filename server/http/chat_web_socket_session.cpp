/*
 * Runs one chat connection over a WebSocket: it reads JSON frames one at a time, turns them into
 * calls on the chat service, and queues replies and channel lines for sending. Once Start's
 * handshake is accepted, each OnRead handles a frame and asks for the next, except during a join,
 * when OnJoined resumes reading. Deliveries can come from other threads, so the queue and its
 * flags are guarded by mutex_ and writes are posted to the stream's executor. Completion handlers
 * share ownership of the session, so it lives until the last of them is gone.
 */
#include "server/http/chat_web_socket_session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace vanguard::backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using nlohmann::json;

constexpr size_t kSendBufferBytes = 64 * 1024;

// Strict dumping would throw on text that is not valid UTF-8; here the bad bytes are replaced, so
// a stray byte costs a character and not the frame.
std::string Dump(const json& frame) {
  return frame.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Null both when the field is absent and when it is not a string. The pointer leads into the frame
// and is valid only as long as the frame is.
const std::string* TextField(const json& frame, const char* name) {
  const auto found = frame.find(name);
  return found != frame.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                    : nullptr;
}

std::string ReasonOf(beast::error_code ec) {
  if (ec == websocket::error::closed) return "closed by the client";
  if (ec == websocket::error::message_too_big) return "frame too large";
  if (ec == beast::error::timeout) return "timed out";
  if (ec == asio::error::operation_aborted) return "server stopped";
  return "connection lost";
}

}  // namespace

ChatWebSocketSession::ChatWebSocketSession(MaybeTlsStream stream, std::string token,
                                           const Settings& settings, uint64_t id,
                                           std::unique_ptr<ConnectionLimits::Ticket> ticket)
    : ws_(std::move(stream)),
      token_(std::move(token)),
      settings_(settings),
      id_(id),
      ticket_(std::move(ticket)) {
  // Counted from construction, before the handshake, and taken back in the destructor, so a failed
  // handshake balances out too.
  settings_.metrics->Add("vanguard_open_connections", 1, {{"kind", "chat"}});
}

ChatWebSocketSession::~ChatWebSocketSession() {
  Leave();
  settings_.metrics->Add("vanguard_open_connections", -1, {{"kind", "chat"}});
  // A connection whose handshake failed was never logged as open, so it gets no closing line
  // either.
  if (!open_ || !settings_.log) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
  std::array<char, 32> figure{};
  std::snprintf(figure.data(), figure.size(), "%.1f", seconds);
  settings_.log("chat " + std::to_string(id_) + " closed (" +
                (reason_.empty() ? std::string("server stopped") : reason_) + ") after " +
                figure.data() + " s");
}

void ChatWebSocketSession::Start(Request request) {
  request_ = std::move(request);
  // A fixed, modest kernel buffer: left to itself the kernel grows it to megabytes for a
  // client that has stopped reading, and the queue limit would only be reached long after.
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().set_option(
      asio::socket_base::send_buffer_size(static_cast<int>(kSendBufferBytes)), ignored);
  // From here on the WebSocket's own timers watch the connection: pings when it is quiet,
  // a close when even those go unanswered.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = settings_.idle_timeout;
  timeout.idle_timeout = settings_.idle_timeout;
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.read_message_max(settings_.frame_limit);
  ws_.async_accept(request_,
                   [self = shared_from_this()](beast::error_code ec) { self->OnAccepted(ec); });
}

void ChatWebSocketSession::OnAccepted(beast::error_code ec) {
  // The upgrade request is needed only for the handshake; its memory is given back for the rest of
  // the connection.
  request_ = {};
  if (ec) return Finish(ReasonOf(ec));
  open_ = true;
  opened_ = std::chrono::steady_clock::now();
  if (settings_.log) settings_.log("chat " + std::to_string(id_) + " open");
  Read();
}

void ChatWebSocketSession::Read() {
  ws_.async_read(buffer_,
                 [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
}

void ChatWebSocketSession::OnRead(beast::error_code ec) {
  if (ec) return Finish(ReasonOf(ec));
  if (!ws_.got_text()) {
    // A bad frame is answered with an error and the connection goes on.
    Refuse("frame", "frames must be JSON text");
  } else {
    const json frame = json::parse(beast::buffers_to_string(buffer_.data()), nullptr, false);
    if (frame.is_discarded() || !frame.is_object()) {
      Refuse("frame", "a frame must be a JSON object");
    } else {
      Handle(frame);
    }
  }
  // async_read appends to the buffer, so without this the next frame would be parsed with the old
  // one in front of it.
  buffer_.consume(buffer_.size());
  // While a join is running no read is started, so later frames wait unread and a second connect
  // cannot overtake the first. OnJoined starts the next read.
  if (!joining_) Read();
}

void ChatWebSocketSession::Handle(const json& frame) {
  if (refused_) return;  // only the close is still to come
  const std::string* type = TextField(frame, "type");
  if (type == nullptr) return Refuse("frame", "a frame needs a \"type\"");
  if (*type == "connect") return Connect(frame);
  if (*type == "subscribe" || *type == "publish") {
    if (!member_) return Refuse(*type, "connect first");
    return *type == "subscribe" ? Subscribe(frame) : Publish(frame);
  }
  Refuse(*type, "unknown frame type");
}

void ChatWebSocketSession::Connect(const json& frame) {
  if (member_) return Refuse("connect", "already connected");
  const std::string* app_id = TextField(frame, "app_id");
  const std::string* app_version = TextField(frame, "app_version");
  const std::string* user_id = TextField(frame, "user_id");
  if (app_id == nullptr || app_version == nullptr || user_id == nullptr) {
    return RefuseConnect("connect needs \"app_id\", \"app_version\" and \"user_id\" texts");
  }
  if (*app_id != settings_.app_id) return RefuseConnect("unknown app id");
  // Joining reads the session from the database, so it runs on a worker.
  joining_ = true;
  // The user id is copied because the parsed frame is gone once this handler returns, possibly
  // before the worker gets to it.
  asio::post(*settings_.workers, [self = shared_from_this(), user_id = *user_id] {
    ChatService::Joined joined = self->settings_.chat->Join(self->token_, user_id);
    // The result is carried back to the stream's executor, so the worker itself does not touch
    // member_ or joining_.
    asio::post(self->ws_.get_executor(),
               [self, joined = std::move(joined)]() mutable { self->OnJoined(std::move(joined)); });
  });
}

void ChatWebSocketSession::OnJoined(ChatService::Joined joined) {
  joining_ = false;
  {
    const std::lock_guard lock(mutex_);
    // A write can fail while the join is running and finish the session. The new member is then
    // destroyed with the argument, which takes it out of the channel again.
    if (finished_) return;
  }
  if (joined.member) {
    member_ = std::move(joined.member);
    settings_.metrics->Add("vanguard_chat_members", 1);
    Push({{"type", "connected"}});
  } else {
    RefuseConnect(std::move(joined.refusal));
  }
  // Reading goes on after a refusal as well: Handle ignores further frames, and the read notices
  // the end of the connection.
  Read();
}

// Nothing else can be done on a connection that was not let in: the refusal is sent, then
// the connection is closed.
void ChatWebSocketSession::RefuseConnect(std::string refusal) {
  Refuse("connect", std::move(refusal));
  refused_ = true;
  const std::lock_guard lock(mutex_);
  // WriteNext closes only when it finds the queue empty, so the refusal queued above goes out
  // first.
  close_when_flushed_ = true;
  // Set here because Finish fills in a reason only when there is none; the log then says refused
  // and not how the socket ended.
  reason_ = "refused";
}

void ChatWebSocketSession::Subscribe(const json& frame) {
  const std::string* channel = TextField(frame, "channel");
  const auto history = frame.find("history");
  if (channel == nullptr || history == frame.end() || !history->is_number_integer()) {
    return Refuse("subscribe", "subscribe needs a \"channel\" text and a \"history\" integer",
                  channel);
  }
  // A count beyond what is kept asks for all of it; one beyond 64 bits is no different. (JSON
  // readers keep every non-negative integer as unsigned, so only the huge ones are capped.)
  constexpr uint64_t most = uint64_t{1} << 62;
  // Without the cap, 18446744073709551615 would turn into -1 in the cast; with it, the count
  // becomes 2^62. Negative counts are passed on as they are.
  const int64_t count = history->is_number_unsigned()
                            ? static_cast<int64_t>(std::min(history->get<uint64_t>(), most))
                            : history->get<int64_t>();
  // The delivery holds the session weakly: the session owns the member, so a strong pointer kept
  // with its subscription would keep both alive. The history is queued before this call returns,
  // so a client sees subscribed ahead of any lines.
  const ChatService::Refusal refusal =
      member_->Subscribe(*channel, count,
                         [weak = weak_from_this()](const std::string& name, bool joined,
                                                   const std::vector<ChatService::Line>& lines) {
                           if (const auto self = weak.lock()) self->Deliver(name, joined, lines);
                         });
  if (refusal) Refuse("subscribe", *refusal, channel);
}

void ChatWebSocketSession::Publish(const json& frame) {
  const std::string* channel = TextField(frame, "channel");
  const std::string* message = TextField(frame, "message");
  if (channel == nullptr || message == nullptr) {
    return Refuse("publish", "publish needs \"channel\" and \"message\" texts");
  }
  // The sender's stage as of this line, when it brings one; the service checks its range.
  std::optional<int64_t> stage;
  if (const auto found = frame.find("stage"); found != frame.end()) {
    if (!found->is_number_integer()) {
      return Refuse("publish", "a publish's \"stage\" must be a whole number");
    }
    // Unsigned beyond 63 bits is out of range whatever it is; keep it so.
    stage = found->is_number_unsigned()
                ? static_cast<int64_t>(std::min<uint64_t>(found->get<uint64_t>(), INT64_MAX))
                : found->get<int64_t>();
  }
  // An accepted line gets no reply of its own; the sender sees it come back only when subscribed.
  if (const ChatService::Refusal refusal = member_->Publish(*channel, *message, stage)) {
    Refuse("publish", *refusal);
  }
}

// Runs under the chat service's lock, so it only builds frames and queues them. The messages frame
// is sent even when the history is empty.
void ChatWebSocketSession::Deliver(const std::string& channel, bool joined,
                                   const std::vector<ChatService::Line>& lines) {
  if (joined) Push({{"type", "subscribed"}, {"channel", channel}});
  json batch = json::array();
  for (const ChatService::Line& line : lines) {
    batch.push_back({{"sender", line.sender}, {"message", line.message}});
  }
  Push({{"type", "messages"}, {"channel", channel}, {"lines", std::move(batch)}});
}

void ChatWebSocketSession::Refuse(std::string_view request, std::string message,
                                  const std::string* channel) {
  json frame = {{"type", "error"}, {"request", request}, {"message", std::move(message)}};
  if (channel != nullptr) frame["channel"] = *channel;
  Push(frame);
}

// Queues a frame from whichever thread calls and starts the writer if it is idle. After the
// session has finished, frames are silently discarded.
void ChatWebSocketSession::Push(const json& frame) {
  std::string text = Dump(frame);
  const std::lock_guard lock(mutex_);
  if (finished_) return;
  // A frame that finds nothing queued is taken whatever its size. Otherwise the total must stay
  // within the limit: with a limit of 1000 and 900 bytes waiting, a frame of 200 drops the client.
  if (queued_bytes_ > 0 && queued_bytes_ + text.size() > settings_.queue_bytes) {
    finished_ = true;
    queue_.clear();
    settings_.metrics->Count("vanguard_chat_queue_drops_total");
    queued_bytes_ = 0;
    // Posted rather than called, because this may be running inside a delivery, under the
    // service's lock, and Drop leaves the channel and takes mutex_, which is held here.
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Drop("queue overflow"); });
    return;
  }
  queued_bytes_ += text.size();
  queue_.push_back(std::move(text));
  // While writing_ is set, a WriteNext is posted or a write is under way, and it will reach this
  // frame. A second write must not start, since a WebSocket stream allows one at a time.
  if (writing_) return;
  writing_ = true;
  asio::post(ws_.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
}

// Called once to start the writer and again after each write, until the queue is empty.
void ChatWebSocketSession::WriteNext() {
  std::unique_lock lock(mutex_);
  if (finished_) return;
  // The frame just sent counted towards the limit until now, so a write stuck on a slow client
  // still uses up its allowance. On the first call writing_frame_ is empty and nothing is
  // subtracted.
  queued_bytes_ -= writing_frame_.size();
  writing_frame_.clear();
  if (queue_.empty()) {
    writing_ = false;
    if (!close_when_flushed_) return;
    lock.unlock();
    ws_.async_close(websocket::close_code::policy_error,
                    [self = shared_from_this()](beast::error_code) {});
    return;
  }
  // The write refers to this string without copying it, so it sits in a member that stays
  // unchanged until the write completes.
  writing_frame_ = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  ws_.text(true);
  ws_.async_write(asio::buffer(writing_frame_),
                  [self = shared_from_this()](beast::error_code ec, size_t) {
                    if (ec) return self->Finish(ReasonOf(ec));
                    self->WriteNext();
                  });
}

// The client is not reading, so there is no one to say goodbye to: the socket is closed
// at once, which also ends the write that is stuck on it.
void ChatWebSocketSession::Drop(std::string reason) {
  // Finishing comes first so that this reason is recorded before the operations aborted by the
  // closing report theirs.
  Finish(std::move(reason));
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).close();
}

void ChatWebSocketSession::Leave() {
  // Both Finish and the destructor come here, and Finish can run more than once; the check makes
  // the gauge go down once for each member.
  if (!member_) return;
  member_.reset();
  settings_.metrics->Add("vanguard_chat_members", -1);
}

void ChatWebSocketSession::Finish(std::string reason) {
  // Done before mutex_ is taken: a delivery takes that mutex while holding the service's lock, so
  // leaving the channel with it held could deadlock.
  Leave();
  const std::lock_guard lock(mutex_);
  // From here on Push and WriteNext do nothing, so resetting queued_bytes_ cannot be followed by a
  // subtraction that wraps below zero.
  finished_ = true;
  queue_.clear();
  queued_bytes_ = 0;
  // The first reason stands, since the read and the write may each fail as the connection ends.
  if (reason_.empty()) reason_ = std::move(reason);
}

}  // namespace vanguard::backend
