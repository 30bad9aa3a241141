// vanguard_backend_load: requests per second and latency percentiles of the backend over
// loopback HTTP, against a ranking table of many players, at several numbers of clients at
// once. Each client is a thread with its own kept-alive connection and its own account, as
// a game is; the server is the real one (core, storage, HTTP front) in this process. With
// --db postgresql://... it is one or more nodes (--nodes, each with storage and connections
// of its own) over that database, the clients spread over them.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/backend_core.h"
#include "server/core/backend_rules.h"
#include "server/http/http_backend_client.h"
#include "server/http/http_server.h"
#include "server/storage/postgres_backend_storage.h"
#include "server/storage/sqlite_backend_storage.h"

namespace {

namespace fs = std::filesystem;
using namespace vanguard::backend;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kTable = "vanguard-total-stage-ranking";
constexpr const char* kParty =
    R"({"partyMembers":[{"id":51001,"awaken":2},{"id":41002,"awaken":0},{"id":31001,"awaken":1},)"
    R"({"id":21001,"awaken":0},{"id":11001,"awaken":6}]})";

void Check(sqlite3* db, int result) {
  if (result != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// The players straight into the file in one transaction (the storage's own triggers keep
// the per-score counts), far faster than through the routes.
void Fill(const fs::path& file, int players) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(file.c_str(), &db));
  const std::string sql =
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
      std::to_string(players) +
      ") INSERT INTO accounts(open_id, device_key, nickname, language, created_at) "
      "SELECT 'account-' || i, 'device-' || i, 'Player' || i, 'English', 0 FROM n;"
      "INSERT INTO ranking(table_code, open_id, score, data, recorded_at) "
      "SELECT '" +
      std::string(kTable) + "', open_id, CAST(substr(open_id, 9) AS INTEGER) % 700, '" + kParty +
      "', CAST(substr(open_id, 9) AS INTEGER) FROM accounts WHERE open_id LIKE 'account-%';"
      "COMMIT;";
  Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

// One SQL text on a connection of its own, for the setup.
void Execute(const std::string& uri, const std::string& sql) {
  PGconn* connection = PQconnectdb(uri.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(connection);
    PQfinish(connection);
    throw std::runtime_error(message);
  }
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  PGresult* result = PQexec(connection, ("SET client_min_messages = warning;" + sql).c_str());
  const bool ok =
      PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
  const std::string message = PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(connection);
  if (!ok) throw std::runtime_error(message);
}

// The same players in PostgreSQL, where every text is kept as bytea.
void FillPostgres(const std::string& uri, int players) {
  const std::string n = std::to_string(players);
  Execute(uri,
          "BEGIN;"
          "INSERT INTO accounts(open_id, device_key, nickname, language, created_at) "
          "SELECT convert_to('account-' || i, 'UTF8'), convert_to('device-' || i, 'UTF8'), "
          "convert_to('Player' || i, 'UTF8'), convert_to('English', 'UTF8'), 0 "
          "FROM generate_series(0, " +
              n +
              " - 1) i;"
              "INSERT INTO ranking(table_code, open_id, score, data, recorded_at) "
              "SELECT convert_to('" +
              std::string(kTable) +
              "', 'UTF8'), "
              "convert_to('account-' || i, 'UTF8'), i % 700, convert_to('" +
              kParty +
              "', 'UTF8'), i "
              "FROM generate_series(0, " +
              n +
              " - 1) i;"
              "COMMIT; ANALYZE accounts; ANALYZE ranking; ANALYZE ranking_counts;");
}

// A party as the game reports it, its first hero's awakening step told by `n`.
std::string Party(int64_t n) {
  return R"({"partyMembers":[{"id":51001,"awaken":)" + std::to_string(n % 7) +
         R"(},{"id":41002,"awaken":0},{"id":31001,"awaken":1},{"id":21001,"awaken":0},)"
         R"({"id":11001,"awaken":6}]})";
}

struct Scenario {
  std::string name;
  std::string route;
  // The body of a client's n-th request.
  std::function<json(int client, int64_t n)> body;
};

std::vector<Scenario> Scenarios() {
  const std::string value(1024, 'v');
  return {
      // Devices of their own: a login may end older sessions of its account.
      {"login", "/login",
       [](int client, int64_t) {
         return json{{"device_id", "load-login-" + std::to_string(client)},
                     {"nickname", "Load" + std::to_string(client)},
                     {"language", "English"}};
       }},
      // The server keeps each player's best score, so a report only writes when it changes
      // something: here the party's awakening steps, at the player's own score.
      {"ranking record", "/ranking/record",
       [](int client, int64_t n) {
         return json{{"table", kTable}, {"score", 600 + client % 100}, {"data", Party(n)}};
       }},
      {"ranking list", "/ranking/list",
       [](int, int64_t) {
         return json{{"table", kTable}, {"count", 30}};
       }},
      {"own rank", "/ranking/mine",
       [](int, int64_t) {
         return json{{"table", kTable}};
       }},
      // A value of its own each time: rewriting the very same bytes writes no page at all.
      {"storage save", "/storage/save",
       [value](int, int64_t n) {
         return json{{"key", "slot-" + std::to_string(n % 8)},
                     {"value", std::to_string(n) + value}};
       }},
  };
}

struct Result {
  double per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  int64_t failures = 0;
};

double Percentile(std::vector<uint32_t>& micros, double fraction) {
  if (micros.empty()) return 0;
  const auto at = static_cast<size_t>(fraction * static_cast<double>(micros.size() - 1));
  std::nth_element(micros.begin(), micros.begin() + static_cast<std::ptrdiff_t>(at), micros.end());
  return micros[at] / 1000.0;
}

Result Run(const std::vector<uint16_t>& ports, const Scenario& scenario,
           const std::vector<std::string>& tokens, int clients, double seconds) {
  std::atomic<bool> measuring{false};
  std::atomic<bool> stop{false};
  std::vector<std::vector<uint32_t>> latencies(static_cast<size_t>(clients));
  std::vector<int64_t> failures(static_cast<size_t>(clients), 0);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      HttpBackendClient client(*HttpEndpoint::Parse(
          "http://127.0.0.1:" + std::to_string(ports[static_cast<size_t>(c) % ports.size()])));
      auto& mine = latencies[static_cast<size_t>(c)];
      mine.reserve(1 << 20);
      for (int64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        const json body = scenario.body(c, n);
        const auto started = Clock::now();
        const bool ok = client.Call(scenario.route, body, tokens[static_cast<size_t>(c)]).ok();
        if (!measuring.load(std::memory_order_relaxed)) continue;
        if (!ok) ++failures[static_cast<size_t>(c)];
        mine.push_back(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count()));
      }
    });
  }
  // A short warm-up: every connection open and every statement prepared before counting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  measuring = true;
  const auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  measuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  stop = true;
  for (std::thread& thread : threads) thread.join();

  std::vector<uint32_t> all;
  Result result;
  for (int c = 0; c < clients; ++c) {
    all.insert(all.end(), latencies[static_cast<size_t>(c)].begin(),
               latencies[static_cast<size_t>(c)].end());
    result.failures += failures[static_cast<size_t>(c)];
  }
  result.per_second = static_cast<double>(all.size()) / elapsed;
  result.p50_ms = Percentile(all, 0.50);
  result.p99_ms = Percentile(all, 0.99);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Backend load: requests per second, p50 and p99 over loopback HTTP"};
  std::vector<int> client_counts{1, 8, 64};
  std::vector<std::string> only;
  double seconds = 3;
  int players = 100000;
  int threads = HttpServer::Options().threads;
  app.add_option("--clients", client_counts, "numbers of clients at once")
      ->delimiter(',')
      ->capture_default_str();
  app.add_option("--seconds", seconds, "measured seconds per run")->capture_default_str();
  app.add_option("--players", players, "players in the ranking table")->capture_default_str();
  app.add_option("--threads", threads, "the server's serving threads")->capture_default_str();
  app.add_option("--only", only, "scenarios to run (login, record, list, mine, save)")
      ->delimiter(',');
  std::string postgres;
  int nodes = 1;
  app.add_option("--db", postgres,
                 "a PostgreSQL database (libpq URI) to measure in place of an SQLite file; the "
                 "run works in a schema of its own there and drops it after");
  app.add_option("--nodes", nodes, "server nodes over the PostgreSQL database")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  if (nodes > 1 && postgres.empty()) {
    std::fprintf(stderr, "vanguard_backend_load: --nodes needs --db postgresql://...\n");
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "vanguard-load-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;
  int status = 0;
  try {
    const fs::path db = folder / "backend.db";
    // Every client comes from 127.0.0.1, and reports at a pace no player could: the
    // limits per address and on a score's rise would measure themselves.
    BackendRules rules = BackendRules::Lenient();
    rules.accounts.logins = {};
    rules.accounts.new_accounts = {};
    std::string schema_uri;
    std::string schema;
    std::vector<std::unique_ptr<BackendCore>> cores;
    std::vector<std::unique_ptr<HttpServer>> servers;
    std::vector<uint16_t> ports;
    HttpServer::Options options;
    options.threads = threads;
    const auto fill_started = Clock::now();
    if (postgres.empty()) {
      cores.push_back(std::make_unique<BackendCore>(std::make_unique<SqliteBackendStorage>(db),
                                                    BackendCore::Clock{}, rules));
      Fill(db, players);
    } else {
      schema = "vanguard_load_" + std::to_string(::getpid());
      Execute(postgres, "CREATE SCHEMA " + schema);
      schema_uri = postgres + (postgres.find('?') == std::string::npos ? "?" : "&") +
                   "options=-csearch_path%3D" + schema;
      for (int i = 0; i < nodes; ++i) {
        PostgresBackendStorage::Options storage;
        storage.connection.uri = schema_uri;
        cores.push_back(std::make_unique<BackendCore>(
            std::make_unique<PostgresBackendStorage>(
                storage, PostgresBackendStorage::Open::kCreateIfMissing),
            BackendCore::Clock{}, rules));
      }
      FillPostgres(schema_uri, players);
    }
    std::fprintf(stderr, "filled %d ranked players in %.1f s\n", players,
                 std::chrono::duration<double>(Clock::now() - fill_started).count());
    for (auto& core : cores) {
      servers.push_back(std::make_unique<HttpServer>(*core, options));
      servers.back()->Start();
      ports.push_back(servers.back()->port());
    }

    // One account per client, with a record of its own so that its rank is a real lookup.
    const int most = *std::max_element(client_counts.begin(), client_counts.end());
    std::vector<std::string> tokens;
    {
      // Closed before the runs: the server caps connections per client address, and every
      // client here is 127.0.0.1.
      HttpBackendClient setup(
          *HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(ports.front())));
      for (int c = 0; c < most; ++c) {
        const json device = {{"device_id", "load-device-" + std::to_string(c)},
                             {"nickname", "Load" + std::to_string(c)},
                             {"language", "English"}};
        const BackendReply login = setup.Call("/login", device, "");
        if (!login.ok()) throw std::runtime_error("login failed: " + login.body.dump());
        tokens.push_back(login.body.at("token"));
        if (!setup.Call("/ranking/record", Scenarios()[1].body(c, 0), tokens.back()).ok()) {
          throw std::runtime_error("ranking record failed");
        }
      }
    }

    std::printf("| request | clients | requests/s | p50 ms | p99 ms | failures |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    const std::vector<std::string> short_names{"login", "record", "list", "mine", "save"};
    const std::vector<Scenario> scenarios = Scenarios();
    for (size_t s = 0; s < scenarios.size(); ++s) {
      if (!only.empty() && std::find(only.begin(), only.end(), short_names[s]) == only.end()) {
        continue;
      }
      for (int clients : client_counts) {
        // The last run's connections are closed by now, and seen closed by the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Result result = Run(ports, scenarios[s], tokens, clients, seconds);
        std::printf("| %s | %d | %.0f | %.2f | %.2f | %lld |\n", scenarios[s].name.c_str(), clients,
                    result.per_second, result.p50_ms, result.p99_ms,
                    static_cast<long long>(result.failures));
        std::fflush(stdout);
      }
    }
    for (auto& server : servers) server->Stop();
    servers.clear();
    cores.clear();
    if (!schema.empty()) Execute(postgres, "DROP SCHEMA " + schema + " CASCADE");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vanguard_backend_load: %s\n", error.what());
    status = 1;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
