#include "net/queued_backend_client.h"

#include <chrono>
#include <exception>
#include <random>
#include <utility>

namespace vanguard {
namespace {

// A rewarding request whose answer was lost is asked again this many times, the same id
// with it, so that the backend answers the first outcome rather than "already used".
constexpr int kRewardRetries = 3;
constexpr std::chrono::milliseconds kRetryPause{300};

// 128 random bits as hex: no two requests of one account share an id.
std::string NewRequestId() {
  static std::mutex mutex;
  static std::mt19937_64 random{
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::lock_guard lock(mutex);
  std::string id;
  for (int half = 0; half < 2; ++half) {
    uint64_t bits = random();
    for (int i = 0; i < 16; ++i, bits >>= 4) id.push_back(kDigits[bits & 0xf]);
  }
  return id;
}

// Nothing was done (it never arrived, or the database was busy), or it was done and the
// answer lost: either way asking again with the same id is safe.
bool WorthRetrying(const backend::BackendReply& reply) {
  return reply.status == 0 || reply.status == 503;
}

}  // namespace

QueuedBackendClient::QueuedBackendClient() : worker_([this] { Work(); }) {}

QueuedBackendClient::~QueuedBackendClient() {
  StopWorker();
}

void QueuedBackendClient::StopWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void QueuedBackendClient::SetIdentity(std::string uuid) {
  uuid_ = std::move(uuid);
}

void QueuedBackendClient::SetNickname(std::string nickname) {
  nickname_ = std::move(nickname);
}

void QueuedBackendClient::SetLanguage(std::string language) {
  language_ = std::move(language);
}

void QueuedBackendClient::Access(Completion done) {
  Send("/login", {{"device_id", uuid_}, {"nickname", nickname_}, {"language", language_}},
       std::move(done));
}

void QueuedBackendClient::RankingList(std::string table, int32_t count, Completion done) {
  Send("/ranking/list", {{"table", std::move(table)}, {"count", count}}, std::move(done));
}

void QueuedBackendClient::PersonalRanking(std::string table, Completion done) {
  Send("/ranking/mine", {{"table", std::move(table)}}, std::move(done));
}

void QueuedBackendClient::RankingRecord(std::string table, int64_t score, std::string data,
                                        Completion done) {
  Send("/ranking/record",
       {{"table", std::move(table)}, {"score", score}, {"data", std::move(data)}}, std::move(done));
}

void QueuedBackendClient::Coupon(std::string code, Completion done) {
  Send("/coupon/use", {{"code", std::move(code)}, {"request_id", NewRequestId()}}, std::move(done));
}

void QueuedBackendClient::MailboxList(Completion done) {
  Send("/postbox/list", nlohmann::json::object(), std::move(done));
}

void QueuedBackendClient::MailboxItemUse(std::string uid, Completion done) {
  Send("/postbox/use", {{"uid", std::move(uid)}, {"request_id", NewRequestId()}}, std::move(done));
}

// Every value this game stores is readable by its owner only, so `isPrivate` changes
// nothing at the backend.
void QueuedBackendClient::StorageSave(std::string key, std::string value, bool /*isPrivate*/,
                                      Completion done) {
  Send("/storage/save", {{"key", std::move(key)}, {"value", std::move(value)}}, std::move(done));
}

void QueuedBackendClient::StorageLoad(std::string key, Completion done) {
  Send("/storage/load", {{"key", std::move(key)}}, std::move(done));
}

void QueuedBackendClient::ServerTime(Completion done) {
  Send("/time", nlohmann::json::object(), std::move(done));
}

void QueuedBackendClient::TransferCreate(std::string save, Completion done) {
  Send("/transfer/create", {{"save", std::move(save)}}, std::move(done));
}

// Not sent again when its answer is lost: the code is taken by then, and the other device
// still has the save to make a new one from.
void QueuedBackendClient::TransferRedeem(std::string code, Completion done) {
  Send("/transfer/redeem", {{"code", std::move(code)}}, std::move(done));
}

void QueuedBackendClient::TransferLook(std::string code, Completion done) {
  Send("/transfer/look", {{"code", std::move(code)}}, std::move(done));
}

void QueuedBackendClient::Send(std::string route, nlohmann::json body, Completion done) {
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back({std::move(route), std::move(body), std::move(done)});
  }
  wake_.notify_one();
}

bool QueuedBackendClient::HasSession() const {
  const std::lock_guard lock(mutex_);
  return !token_.empty();
}

std::string QueuedBackendClient::SessionToken() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void QueuedBackendClient::Service() {
  std::deque<Answer> arrived;
  {
    const std::lock_guard lock(mutex_);
    arrived.swap(answers_);
  }
  for (Answer& answer : arrived) {
    if (answer.done) answer.done(answer.state, answer.message, answer.raw, answer.dictionary);
  }
}

void QueuedBackendClient::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
    if (stopping_) return;
    Request request = std::move(requests_.front());
    requests_.pop_front();
    lock.unlock();
    Answer answer = Perform(request);
    lock.lock();
    answers_.push_back(std::move(answer));
  }
}

QueuedBackendClient::Answer QueuedBackendClient::Perform(Request& request) {
  const bool login = request.route == "/login";
  std::string token;
  if (!login) {
    const std::lock_guard lock(mutex_);
    token = token_;
  }
  backend::BackendReply reply;
  const bool rewarding = request.body.contains("request_id");
  for (int attempt = 0;; ++attempt) {
    try {
      reply = Call(request.route, request.body, token);
    } catch (const std::exception& error) {
      reply = {0, {{"error", error.what()}}};
    }
    if (!rewarding || attempt == kRewardRetries || !WorthRetrying(reply)) break;
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, kRetryPause * (attempt + 1), [this] { return stopping_; })) break;
  }
  if (!reply.body.is_object()) reply.body = nlohmann::json::object();

  Answer answer{std::move(request.done), {}, {}, {}, std::move(reply.body)};
  if (reply.ok()) {
    if (login) {
      const auto found = answer.dictionary.find("token");
      const std::lock_guard lock(mutex_);
      token_ = found != answer.dictionary.end() && found->is_string() ? found->get<std::string>()
                                                                      : std::string();
      // The session is this client's to keep; it is not the game's, nor for any log.
      answer.dictionary.erase("token");
    }
    answer.state = std::string(successState);
  } else {
    answer.state =
        reply.status == 0 ? std::string(networkErrorState) : std::to_string(reply.status);
    const auto error = answer.dictionary.find("error");
    answer.message = error != answer.dictionary.end() && error->is_string()
                         ? error->get<std::string>()
                         : "the backend answered status " + std::to_string(reply.status);
  }
  answer.raw = answer.dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return answer;
}

}  // namespace vanguard
