#include "server/storage/postgres_chat_storage.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vanguard::backend {
namespace {

constexpr const char* kNotifyChannel = "vanguard_chat";
// How long the listener waits for a wake-up before it looks for itself, and before it tries
// a database it lost again.
constexpr int kLookEveryMs = 1000;
constexpr int kRetryEveryMs = 250;
constexpr int kLinesPerRead = 1000;
constexpr size_t kConnections = 4;

// Texts are bytea, byte for byte, as in the rest of the backend's tables. Every line takes
// its number from chat_channel's one row, whose lock it holds until it commits.
constexpr const char* kChatSchema = R"sql(
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(7402118);
CREATE TABLE IF NOT EXISTS chat_channel(
  id integer PRIMARY KEY CHECK(id = 1),
  last_seq bigint NOT NULL);
INSERT INTO chat_channel(id, last_seq) VALUES(1, 0) ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS chat_lines(
  seq bigint PRIMARY KEY,
  open_id bytea NOT NULL,
  sender bytea NOT NULL,
  message bytea NOT NULL,
  drops bigint NOT NULL,
  kept boolean NOT NULL);
CREATE INDEX IF NOT EXISTS chat_lines_kept ON chat_lines(seq) WHERE kept;
CREATE TABLE IF NOT EXISTS chat_allowances(
  open_id bytea PRIMARY KEY,
  tokens double precision NOT NULL,
  updated double precision NOT NULL);
CREATE OR REPLACE FUNCTION vanguard_chat_append(
  p_open_id bytea, p_sender bytea, p_message bytea, p_burst_micro bigint, p_rate_micro bigint,
  p_kept_lines bigint, p_kept_per_account bigint, p_kept_for_catching_up bigint)
RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
  v_now double precision := extract(epoch FROM clock_timestamp());
  v_burst double precision := p_burst_micro / 1e6;
  v_rate double precision := p_rate_micro / 1e6;
  v_tokens double precision;
  v_seq bigint;
  v_drops bigint;
  v_count bigint;
BEGIN
  IF v_burst > 0 THEN
    INSERT INTO chat_allowances AS a(open_id, tokens, updated) VALUES(p_open_id, v_burst, v_now)
      ON CONFLICT(open_id) DO UPDATE SET
        tokens = LEAST(v_burst, a.tokens + GREATEST(0, v_now - a.updated) * v_rate),
        updated = v_now
      RETURNING tokens INTO v_tokens;
    IF v_tokens < 1 THEN
      RETURN 0;
    END IF;
    UPDATE chat_allowances SET tokens = tokens - 1 WHERE open_id = p_open_id;
  END IF;
  UPDATE chat_channel SET last_seq = last_seq + 1 WHERE id = 1 RETURNING last_seq INTO v_seq;
  IF p_kept_per_account > 0 THEN
    SELECT count(*), min(seq) INTO v_count, v_drops FROM chat_lines
      WHERE kept AND open_id = p_open_id;
    IF v_count < p_kept_per_account THEN
      v_drops := NULL;
    END IF;
  END IF;
  IF v_drops IS NULL THEN
    SELECT count(*), min(seq) INTO v_count, v_drops FROM chat_lines WHERE kept;
    IF v_count < p_kept_lines THEN
      v_drops := NULL;
    END IF;
  END IF;
  IF v_drops IS NOT NULL THEN
    UPDATE chat_lines SET kept = false WHERE seq = v_drops;
  END IF;
  INSERT INTO chat_lines(seq, open_id, sender, message, drops, kept)
    VALUES(v_seq, p_open_id, p_sender, p_message, coalesce(v_drops, 0), true);
  PERFORM pg_notify('vanguard_chat', v_seq::text);
  IF v_seq % 1000 = 0 THEN
    DELETE FROM chat_lines WHERE seq <= v_seq - p_kept_for_catching_up AND NOT kept;
  END IF;
  RETURN v_seq;
END $$;
)sql";

std::vector<ChatLine> LinesOf(const PgResult& rows, int first) {
  std::vector<ChatLine> lines;
  lines.reserve(static_cast<size_t>(rows.Rows()));
  for (int row = 0; row < rows.Rows(); ++row) {
    if (rows.IsNull(row, first)) continue;
    lines.push_back({rows.Int(row, first), rows.Text(row, first + 1), rows.Text(row, first + 2),
                     rows.Text(row, first + 3), rows.Int(row, first + 4)});
  }
  return lines;
}

using RawConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The listening connection speaks LISTEN and nothing else, so it is libpq's own, without the
// statements of PgConnection.
RawConnection ConnectListener(const PgConnection::Settings& settings) {
  RawConnection connection(PgConnection::Connect(settings, "vanguard-server-chat"), &PQfinish);
  if (!connection || PQstatus(connection.get()) != CONNECTION_OK) return {nullptr, &PQfinish};
  const std::string listen = std::string("LISTEN ") + kNotifyChannel;
  PGresult* result = PQexec(connection.get(), listen.c_str());
  const bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  if (!listening || PQsetnonblocking(connection.get(), 1) != 0) return {nullptr, &PQfinish};
  return connection;
}

}  // namespace

PostgresChatStorage::PostgresChatStorage(PgConnection::Settings settings,
                                         const ChatAllowance& allowance)
    : settings_(std::move(settings)), allowance_(allowance), pool_(settings_, kConnections) {
  PgConnectionPool::Lease c = pool_.Take();
  try {
    c->RunScript("BEGIN");
    c->RunScript(kChatSchema);
    c->RunScript("COMMIT");
  } catch (const StorageError& error) {
    if (!c->broken()) {
      try {
        c->RunScript("ROLLBACK");
      } catch (const StorageError&) {
        c->Abandon();
      }
    }
    throw StorageError(std::string("the chat's tables could not be set up: ") + error.what());
  }
}

PostgresChatStorage::~PostgresChatStorage() {
  Close();
}

void PostgresChatStorage::Open(Feed feed) {
  feed_ = std::move(feed);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw StorageError("cannot make the chat listener's wake-up pipe");
  }
  listener_ = std::thread([this] { Listen(); });
}

void PostgresChatStorage::Close() {
  const std::lock_guard lock(close_mutex_);
  if (!listener_.joinable()) return;
  stopping_ = true;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  listener_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

ChatAppendOutcome PostgresChatStorage::Append(std::string_view open_id, std::string_view sender,
                                              std::string_view message) {
  PgConnectionPool::Lease c = pool_.Take();
  try {
    const PgResult seq =
        c->Run("SELECT vanguard_chat_append($1, $2, $3, $4, $5, $6, $7, $8)",
               {open_id, sender, message, static_cast<int64_t>(allowance_.burst * 1e6),
                static_cast<int64_t>(allowance_.per_second * 1e6),
                static_cast<int64_t>(allowance_.kept_lines),
                static_cast<int64_t>(allowance_.kept_per_account), keptForCatchingUp});
    return seq.Int(0, 0) == 0 ? ChatAppendOutcome::kTooOften : ChatAppendOutcome::kAppended;
  } catch (const StorageUnavailable&) {
    // The idle connections most likely went with this one (a restarted server).
    if (c->broken()) pool_.DropIdle();
    throw;
  }
}

// Runs a read, once more on a fresh connection when the one it had turns out lost.
template <typename Work>
auto PostgresChatStorage::Read(Work&& work) {
  for (int attempt = 1;; ++attempt) {
    PgConnectionPool::Lease c = pool_.Take();
    try {
      return work(*c);
    } catch (const StorageUnavailable&) {
      if (!c->broken() || attempt > 1) throw;
      pool_.DropIdle();
    }
  }
}

bool PostgresChatStorage::CatchUp() {
  try {
    if (!restarted_) {
      // One statement, so the kept lines and the last number are of one moment.
      const PgResult rows = Read([](PgConnection& c) {
        return c.Run(
            "SELECT c.last_seq, l.seq, l.open_id, l.sender, l.message, l.drops "
            "FROM chat_channel c LEFT JOIN chat_lines l ON l.kept WHERE c.id = 1 ORDER BY l.seq");
      });
      if (rows.Rows() == 0) throw StorageError("the chat's channel row is missing");
      last_seq_ = rows.Int(0, 0);
      restarted_ = true;
      feed_(LinesOf(rows, 1), true);
    }
    for (;;) {
      const PgResult rows = Read([this](PgConnection& c) {
        return c.Run(
            "SELECT seq, open_id, sender, message, drops FROM chat_lines "
            "WHERE seq > $1 ORDER BY seq LIMIT $2",
            {last_seq_, int64_t{kLinesPerRead}});
      });
      std::vector<ChatLine> lines = LinesOf(rows, 0);
      if (lines.empty()) return true;
      if (lines.front().seq != last_seq_ + 1) {
        // Away for longer than lines are kept: what was missed is gone, so the members
        // here start again from the history as it is now.
        restarted_ = false;
        continue;
      }
      last_seq_ = lines.back().seq;
      feed_(lines, false);
      if (lines.size() < static_cast<size_t>(kLinesPerRead)) return true;
    }
  } catch (const StorageError&) {
    return false;
  }
}

// Waits for the socket (or the wake-up pipe) for up to that long; false when woken to stop.
bool PostgresChatStorage::Wait(int socket, int milliseconds) {
  pollfd waits[2] = {{wake_[0], POLLIN, 0}, {socket, POLLIN, 0}};
  const int count = socket < 0 ? 1 : 2;
  while (::poll(waits, count, milliseconds) < 0 && errno == EINTR) {
  }
  return !stopping_;
}

void PostgresChatStorage::Listen() {
  RawConnection listener(nullptr, &PQfinish);
  bool behind = true;  // lines may have come that were not fed
  while (!stopping_) {
    if (!listener) {
      listener = ConnectListener(settings_);
      if (!listener) {
        if (!Wait(-1, kRetryEveryMs)) return;
        continue;
      }
      behind = true;  // what came while nobody listened
    }
    if (behind && !CatchUp()) {
      if (!Wait(-1, kRetryEveryMs)) return;
      continue;
    }
    behind = false;
    const int socket = PQsocket(listener.get());
    if (!Wait(socket, kLookEveryMs)) return;
    if (PQconsumeInput(listener.get()) == 0 || PQstatus(listener.get()) != CONNECTION_OK) {
      listener.reset();
      continue;
    }
    // Any wake-up, or none for a while: either way, look. A look that finds nothing is one
    // indexed read.
    behind = true;
    while (PGnotify* notice = PQnotifies(listener.get())) PQfreemem(notice);
  }
}

}  // namespace vanguard::backend
