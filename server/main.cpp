// vanguard-server: the backend over HTTP, its chat over WebSocket on the same port, and the
// operator's commands on its database.
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "definitions/game_definitions.h"
#include "engine/resources.h"
#include "server/core/backend_admin.h"
#include "server/core/backend_core.h"
#include "server/core/backend_rules.h"
#include "server/http/http_server.h"
#include "server/http/log_writer.h"
#include "server/storage/postgres_backend_storage.h"
#include "server/storage/postgres_chat_storage.h"
#include "server/storage/sqlite_backend_storage.h"

namespace {

using namespace vanguard::backend;

// The host is held without the brackets of an IPv6 literal, because Serve hands it to the server
// as a bare address. Brackets are put back just for the log line.
struct ListenAddress {
  std::string host;
  uint16_t port = 0;
};

// "host:port" or "[v6-host]:port"; port 0 lets the system pick a free one.
std::optional<ListenAddress> ParseListen(std::string_view text) {
  // The last colon splits host from port, as an IPv6 host has colons of its own: "[::1]:8080"
  // gives the host "[::1]" and the port "8080". A text with no colon, or with nothing before its
  // last one such as ":8080", is refused.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.front() == '[') {
    // Three characters are the least that leave something between the brackets, so "[]:80" fails
    // here. So does "[::1]" without a port: its last colon lies inside the brackets, which leaves
    // "[:" as the host.
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  unsigned value = 0;
  // from_chars takes no plus sign or leading space and stops at the first character that is no
  // digit, so the end must be compared too: "80a" stops early, "99999" is read whole but is over
  // the range, and a number too big for unsigned comes back as an error. What passes fits the
  // uint16_t cast below.
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::nullopt;
  }
  return ListenAddress{std::string(host), static_cast<uint16_t>(value)};
}

// How the engines are set up: SQLite's busy timeout, PostgreSQL's pool and timeouts.
struct StorageSettings {
  SqliteBackendStorage::Options sqlite;
  PostgresBackendStorage::Options postgres;
};

// What the operator sees of --db: a PostgreSQL URI without its password.
std::string Shown(const std::string& db) {
  return PostgresBackendStorage::IsUri(db) ? RedactedPgUri(db) : db;
}

// Only a database an operator made is served or administered: a missing one is an error,
// never a fresh empty database in which every device would get a new account.
std::unique_ptr<BackendStorage> OpenDatabase(const std::string& db,
                                             StorageSettings settings = StorageSettings()) {
  const bool postgres = PostgresBackendStorage::IsUri(db);
  std::error_code ignored;
  // The URI test goes first, so that a URI is not looked up as a path. The overload with an error
  // code does not throw: a path that cannot be examined counts as missing and gets the same
  // message.
  if (!postgres && !std::filesystem::exists(db, ignored)) {
    std::cerr << "vanguard-server: the database " << db
              << " does not exist; create it with: vanguard-server init --db " << db << "\n";
    return nullptr;
  }
  // Both engines report a failed open by throwing from their constructors. It is told here and
  // becomes a null pointer, so callers just test the pointer and return their own exit code
  // without printing again.
  try {
    if (postgres) {
      // The settings came by value, so the URI is set in this function's copy alone; a caller that
      // needs the URI in its own settings has to put it there itself, as Serve does for the chat.
      settings.postgres.connection.uri = db;
      return std::make_unique<PostgresBackendStorage>(settings.postgres,
                                                      PostgresBackendStorage::Open::kExisting);
    }
    return std::make_unique<SqliteBackendStorage>(db, SqliteBackendStorage::Open::kExisting,
                                                  settings.sqlite);
  } catch (const std::exception& error) {
    std::cerr << "vanguard-server: cannot open the database " << Shown(db) << ": " << error.what()
              << (postgres ? "; if it is new, make its tables with: vanguard-server init --db URI"
                           : "")
              << "\n";
    return nullptr;
  }
}

// Returns the process's exit code: 0 when the database is ready, including when it was there
// before, and 1 when it cannot be set up. The storage objects are made just for what their
// constructors do and are closed again at the end of each try block.
int Init(const std::string& db, StorageSettings settings) {
  if (PostgresBackendStorage::IsUri(db)) {
    // Several nodes may run init at once: the schema is made under a lock, once.
    try {
      settings.postgres.connection.uri = db;
      settings.postgres.connections = 1;
      PostgresBackendStorage storage(settings.postgres,
                                     PostgresBackendStorage::Open::kCreateIfMissing);
      PostgresChatStorage chat(settings.postgres.connection, ChatAllowance{});
    } catch (const std::exception& error) {
      std::cerr << "vanguard-server: cannot set up the database " << Shown(db) << ": "
                << error.what() << "\n";
      return 1;
    }
    std::cout << "the database " << Shown(db) << " holds the backend's tables" << std::endl;
    return 0;
  }
  std::error_code ignored;
  // Looked up before the storage is opened, since afterwards the file would be there in both
  // cases. The answer picks the open mode and the wording of both messages. A file that exists is
  // still opened, so one that SQLite cannot use ends in an error rather than in "left as it was".
  const bool existed = std::filesystem::exists(db, ignored);
  try {
    SqliteBackendStorage storage(db, existed ? SqliteBackendStorage::Open::kExisting
                                             : SqliteBackendStorage::Open::kCreateIfMissing);
  } catch (const std::exception& error) {
    std::cerr << "vanguard-server: cannot " << (existed ? "open" : "create") << " the database "
              << db << ": " << error.what() << "\n";
    return 1;
  }
  std::cout << (existed ? "the database " + db + " exists already; left as it was"
                        : "created the database " + db)
            << std::endl;
  return 0;
}

// Looks at the database file every second, so that its loss is told the moment it happens,
// with or without traffic: once as it goes and once if it comes back.
class DatabaseWatch final {
 public:
  // `restart`: a fault lasts until the server is restarted (a lost file), or else passes
  // by itself (a database server that comes back).
  DatabaseWatch(boost::asio::io_context& context, BackendStorage& storage, std::ostream& alerts,
                bool restart)
      : timer_(context), storage_(storage), alerts_(alerts), restart_(restart) {
    // Only arms the timer: the first look comes a second after this at the earliest, and not until
    // the io_context is run.
    Schedule();
  }

 private:
  // Each wait that ends normally checks and then arms the next one, so there is one pending wait
  // at a time and a slow check delays the next instead of overlapping it. The handler holds a bare
  // this, so the watch must stay where it is for as long as the context runs.
  void Schedule() {
    timer_.expires_after(std::chrono::seconds(1));
    timer_.async_wait([this](const boost::system::error_code& ec) {
      // A cancelled wait comes with an error; returning without a new Schedule ends the chain.
      if (ec) return;
      Check();
      Schedule();
    });
  }

  // Reports changes, not states. From no fault to "file gone" one alert is written; while the same
  // text comes back nothing is; a different text is a new alert; and an empty result after a fault
  // writes the line that it is over.
  void Check() {
    std::optional<std::string> fault = storage_.Fault();
    if (fault == fault_) return;
    if (fault) {
      if (restart_) {
        alerts_ << "vanguard-server: ALERT: " << *fault
                << "; every write is refused (503) until it is back; restore it and restart"
                << std::endl;
      } else {
        alerts_ << "vanguard-server: ALERT: " << *fault
                << "; requests that need the database are answered 503 until it answers again"
                << std::endl;
      }
    } else if (restart_) {
      alerts_ << "vanguard-server: the database file is back; writes are served again" << std::endl;
    } else {
      alerts_ << "vanguard-server: the database answers again; requests are served again"
              << std::endl;
    }
    // Moved last, because the messages above still read the text through *fault.
    fault_ = std::move(fault);
  }

  boost::asio::steady_timer timer_;
  // Both references are borrowed, so the storage and the stream must outlive the watch. In Serve
  // they do, as the watch is declared after the core and the alert writer and is therefore
  // destroyed before them.
  BackendStorage& storage_;
  std::ostream& alerts_;
  bool restart_;
  // The fault found by the last look, empty when there was none. It starts empty, so a database
  // already at fault at the first look is alerted, and a healthy one is passed over in silence.
  std::optional<std::string> fault_;
};

// Every connection needs a descriptor, and the usual soft limit of 1,024 is far below what
// the system lets us have.
void RaiseDescriptorLimit() {
  // Zeroed so that the struct is defined even if the call fails. A failure here or in setrlimit is
  // no reason to stop: the server then runs with the limit it was given.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    // Raising the soft limit as far as the hard one needs no privilege; the hard limit is passed
    // back unchanged.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Runs the server until a signal and returns the exit code: 2 for a malformed --listen, 1 when
// content, database, chat or server cannot be brought up, 0 after SIGINT or SIGTERM. The order of
// the locals matters, as they are destroyed in reverse: the watch goes first, then the server, the
// log writers and at last the core that the server works on.
int Serve(const std::string& listen, const std::string& db, HttpServer::Options options,
          StorageSettings storage_settings, const std::string& content_dir, BackendRules rules) {
  const std::optional<ListenAddress> address = ParseListen(listen);
  if (!address) {
    std::cerr << "vanguard-server: --listen wants HOST:PORT, not \"" << listen << "\"\n";
    return 2;
  }
  // Ranking parties are judged by the game's own heroes, so a server without them must not
  // serve: it would refuse every party, or take any.
  try {
    // Filled in before the rules are moved into the core below. The definitions are const behind a
    // shared pointer, so copies of the rules share one loaded set.
    rules.ranking.content =
        std::make_shared<const vanguard::GameDefinitions>(vanguard::Resources(content_dir));
  } catch (const std::exception& error) {
    std::cerr << "vanguard-server: cannot load the game's content from " << content_dir << ": "
              << error.what() << "\n";
    return 1;
  }
  // Loading without an exception does not prove that there are heroes in the folder, so the list
  // itself is checked.
  if (rules.ranking.content->CharacterDataList().empty()) {
    std::cerr << "vanguard-server: the game's content in " << content_dir
              << " has no heroes (give --content-dir the game's data folder)\n";
    return 1;
  }
  std::unique_ptr<BackendStorage> storage = OpenDatabase(db, storage_settings);
  if (!storage) return 1;
  // Over a database that other nodes share, the chat goes through it too; on a file it
  // stays in this process.
  std::unique_ptr<ChatStorage> chat;
  // For a file the pointer stays null, and that null is what the core is given as its chat
  // storage.
  if (PostgresBackendStorage::IsUri(db)) {
    try {
      // OpenDatabase set the URI in its own copy of the settings, so these still lack it; without
      // the next line the chat would be opened with no word of --db.
      PgConnection::Settings connection = storage_settings.postgres.connection;
      connection.uri = db;
      chat = std::make_unique<PostgresChatStorage>(connection, rules.chat.Allowance());
    } catch (const std::exception& error) {
      std::cerr << "vanguard-server: cannot open the chat in " << Shown(db) << ": " << error.what()
                << "\n";
      return 1;
    }
  }
  // The core takes over storage, rules and chat, which leaves all three locals moved from. The
  // chat's allowance therefore had to be read from the rules earlier, and the watch below reaches
  // the storage through the core.
  auto core = std::make_unique<BackendCore>(std::move(storage), BackendCore::Clock{},
                                            std::move(rules), std::move(chat));

  // Caught from before the server exists, so an early SIGTERM still stops it cleanly.
  boost::asio::io_context signals_context;
  // The set registers both signals as it is constructed and queues one that arrives before
  // async_wait is called, so a signal during the start-up below is delivered once the context
  // runs.
  boost::asio::signal_set signals(signals_context, SIGINT, SIGTERM);
  RaiseDescriptorLimit();
  // Declared before the server, which logs into it until it is gone.
  LogWriter log(STDOUT_FILENO);
  LogWriter alerts(STDERR_FILENO);
  // An optional, because the constructor may throw and has to run inside the try block, while the
  // server must live on after it.
  std::optional<HttpServer> server;
  try {
    options.address = address->host;
    options.port = address->port;
    // boost::system::system_error derives from std::exception, so its handler has to come first;
    // otherwise the message that names the listen address would never be reached.
    server.emplace(*core, options, &log.stream());
  } catch (const boost::system::system_error& error) {
    std::cerr << "vanguard-server: cannot listen on " << listen << ": " << error.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "vanguard-server: " << error.what() << "\n";
    return 1;
  }
  // A colon in the address means IPv6, which needs brackets to stand before a port: "::1" and 8080
  // are shown as "[::1]:8080". Address and port are asked of the server instead of being copied
  // from --listen, where port 0 names no real port.
  const std::string shown = server->address().find(':') == std::string::npos
                                ? server->address()
                                : "[" + server->address() + "]";
  log.stream() << "listening on " << shown << ":" << server->port() << std::endl;
  if (!options.tls_certificate.empty()) {
    log.stream() << "speaking TLS with the certificate " << options.tls_certificate << std::endl;
  }
  server->Start();

  int received = 0;
  // The lambda captures locals by reference, which holds because they outlive the run() below on
  // this same thread. One wait is enough, as the first signal ends the run. The explicit stop() is
  // needed: the watch always has a timer pending, so run() would not return for lack of work.
  signals.async_wait([&](const boost::system::error_code&, int signal) {
    received = signal;
    signals_context.stop();
  });
  // The last argument is true for a file, whose loss lasts until a restart, and false for
  // PostgreSQL, which may come back by itself.
  const DatabaseWatch watch(signals_context, core->storage(), alerts.stream(),
                            !PostgresBackendStorage::IsUri(db));
  // Blocks this thread until the signal handler calls stop(). Signal wait and database checks both
  // run here, one after the other, so the watch needs no lock for its state.
  signals_context.run();
  // Stopped explicitly while the core, the storage and both log writers are still alive, and
  // before the last line is logged.
  server->Stop();
  log.stream() << "stopped on signal " << received << std::endl;
  return 0;
}

// The operator's commands open the same database a running server uses; SQLite lets them
// take turns with it, PostgreSQL serves them beside the nodes.
template <typename Command>
int Administer(const std::string& db, Command command) {
  // Starts from the default settings, not from those main parsed, and keeps a single connection,
  // as one command runs and the process then ends. The command's return value becomes the exit
  // code; a database that cannot be opened gives kRefused.
  StorageSettings settings;
  settings.postgres.connections = 1;
  const std::unique_ptr<BackendStorage> storage = OpenDatabase(db, settings);
  if (!storage) return BackendAdmin::kRefused;
  BackendAdmin admin(*storage, std::cout, std::cerr);
  return command(admin);
}

}  // namespace

// Binds each option to a local or a settings field, parses once, then acts on the one subcommand
// that was given, or serves when there was none. Values whose unit on the command line differs
// from the stored one go through a local and are written back after the parse.
int main(int argc, char** argv) {
  // A client or a log reader that goes away is an error to handle where it happens, never a
  // reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{
      "Endless Vanguard backend server: the game's backend as JSON over HTTP (POST), and the "
      "public chat as a WebSocket at /chat on the same port (a session's bearer token required)"};
  // Zero subcommands is allowed because that is how the server is started; two at once are
  // refused.
  app.require_subcommand(0, 1);

  // capture_default_str records the value a variable holds at that moment for the help text, so
  // here and below a default has to be in place before its option is added.
  std::string listen = "127.0.0.1:8080";
  // One variable behind three options: --db of the program itself, of init and of admin. It may
  // thus stand before or after those subcommands.
  std::string db;
  int threads = 4;
  app.add_option("--listen", listen, "address and port to serve on (port 0: any free port)")
      ->capture_default_str();
  const std::string db_help =
      "the backend's database, made beforehand with init: an SQLite file (a missing one is "
      "refused), or a PostgreSQL server's libpq URI postgresql://USER@HOST:PORT/DB (a "
      "password is best kept in a passfile, ?passfile=PATH, or PGPASSWORD)";
  app.add_option("--db", db, db_help);
  app.add_option("--threads", threads, "network threads")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  HttpServer::Options options;
  app.add_option("--workers", options.workers,
                 "threads that run requests' database work; a write waiting for its commit "
                 "holds one, so this is also how many writes can share one commit")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  // The stored value is a duration, while the option is read as a plain count of milliseconds. The
  // default is taken from the engine's own Options, so it is not repeated here, and the result is
  // written back after the parse; the two PostgreSQL timeouts below go the same way.
  int64_t busy_timeout_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                SqliteBackendStorage::Options().busy_timeout)
                                .count();
  app.add_option("--busy-timeout", busy_timeout_ms,
                 "milliseconds a write waits for the database while another program holds it, "
                 "before it is answered 503 with Retry-After")
      ->check(CLI::Range(int64_t{1}, int64_t{60000}))
      ->capture_default_str();
  StorageSettings storage_settings;
  app.add_option("--db-connections", storage_settings.postgres.connections,
                 "PostgreSQL: connections this node keeps to the database server at most")
      ->check(CLI::Range(size_t{1}, size_t{1000}))
      ->capture_default_str();
  int64_t connect_timeout_ms = storage_settings.postgres.connection.connect_timeout.count();
  app.add_option("--db-connect-timeout", connect_timeout_ms,
                 "PostgreSQL: milliseconds to wait for a connection to the database server")
      ->check(CLI::Range(int64_t{1}, int64_t{60000}))
      ->capture_default_str();
  int64_t statement_timeout_ms = storage_settings.postgres.connection.statement_timeout.count();
  app.add_option("--db-statement-timeout", statement_timeout_ms,
                 "PostgreSQL: milliseconds one statement may take (a lock held elsewhere "
                 "included) before its request is answered 503")
      ->check(CLI::Range(int64_t{1}, int64_t{600000}))
      ->capture_default_str();
  app.add_option("--chat-app-id", options.chat_app_id,
                 "the chat application id that connecting games must present")
      ->capture_default_str();
  std::string tls_cert;
  std::string tls_key;
  CLI::Option* cert_option = app.add_option(
      "--tls-cert", tls_cert,
      "serve HTTPS and WSS with this certificate chain (PEM; the server's own certificate "
      "first); without it, plain HTTP, for a TLS-terminating proxy in front");
  CLI::Option* key_option =
      app.add_option("--tls-key", tls_key, "the private key (PEM) of --tls-cert's certificate");
  // Each needs the other, so a certificate without a key, or a key without a certificate, is a
  // usage error at the parse and not a failure at start-up.
  cert_option->needs(key_option);
  key_option->needs(cert_option);
  // A path fixed when the program is built; --content-dir replaces it where the data folder lies
  // elsewhere.
  std::string content_dir = VANGUARD_CONTENT_DIR;
  app.add_option("--content-dir", content_dir,
                 "the game's content (its data folder): ranking parties must be made of its heroes")
      ->capture_default_str();
  BackendRules rules;
  app.add_option("--chat-burst", rules.chat.lines.burst,
                 "chat lines one account may send at once (0: no limit)")
      ->check(CLI::Range(0.0, 1000000.0))
      ->capture_default_str();
  app.add_option("--chat-lines-per-second", rules.chat.lines.per_second,
                 "how fast an account's allowance of chat lines refills")
      ->check(CLI::Range(0.0, 1000000.0))
      ->capture_default_str();
  app.add_option("--chat-kept-lines-per-account", rules.chat.kept_lines_per_account,
                 "of the 50 lines kept for newcomers, at most this many are one account's "
                 "(0: no share)")
      ->check(CLI::Range(size_t{0}, size_t{50}))
      ->capture_default_str();
  int64_t recheck_seconds = rules.chat.recheck.count();
  app.add_option("--chat-recheck-seconds", recheck_seconds,
                 "how often a chatting account is looked at again, so that a ban or an ended "
                 "session silences an open connection")
      ->check(CLI::Range(int64_t{0}, int64_t{86400}))
      ->capture_default_str();
  app.add_option("--ranking-seconds-per-stage", rules.ranking.seconds_per_stage,
                 "a ranking score may rise by one stage per this many seconds since the last "
                 "record (0: rises are not checked)")
      ->check(CLI::Range(int64_t{0}, int64_t{86400}))
      ->capture_default_str();
  app.add_option("--ranking-stage-burst", rules.ranking.stage_burst,
                 "stages a score may rise by at once beyond that")
      ->check(CLI::Range(int64_t{0}, int64_t{1000}))
      ->capture_default_str();

  // The game's ranking table code, a setting of its build.
  rules.accounts.ranking_tables = {"vanguard-total-stage-ranking"};
  // Tables given on the command line replace the default list instead of adding to it, so a server
  // that is to keep the default table beside a new one has to name both.
  app.add_option("--ranking-table", rules.accounts.ranking_tables,
                 "a ranking table the server keeps (repeat for more); reports and reads of any "
                 "other are refused")
      ->capture_default_str();
  app.add_option("--sessions-per-account", rules.accounts.sessions_per_account,
                 "sessions an account keeps; a login beyond them ends the oldest")
      ->check(CLI::Range(int64_t{1}, int64_t{1000}))
      ->capture_default_str();
  app.add_option("--storage-keys", rules.accounts.stored_keys_per_account,
                 "keys one account may keep in the cloud storage")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--storage-bytes", rules.accounts.stored_bytes_per_account,
                 "bytes of keys and values one account may keep in the cloud storage")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  // Limits are stored per second but offered per minute or per hour, which are easier to type. A
  // stored 0.5 logins a second is shown as 30 a minute, and after the parse 30 / 60 gives 0.5
  // again. The factors here must match the divisors at the end of main.
  double logins_per_minute = rules.accounts.logins.per_second * 60;
  double accounts_per_hour = rules.accounts.new_accounts.per_second * 3600;
  app.add_option("--login-burst", rules.accounts.logins.burst,
                 "logins one client address may make at once (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  // The rate must be above zero; a limit is switched off through its burst, where 0 means no
  // limit.
  app.add_option("--logins-per-minute", logins_per_minute,
                 "logins one client address may make a minute after its burst")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--account-burst", rules.accounts.new_accounts.burst,
                 "new accounts one client address may make at once (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--accounts-per-hour", accounts_per_hour,
                 "new accounts one client address may make an hour after its burst")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  double transfer_tries_per_minute = rules.accounts.transfer_tries.per_second * 60;
  // Bound straight to the rule, which is itself counted per hour, so unlike its neighbours it
  // needs no conversion after the parse.
  app.add_option("--transfers-per-hour", rules.accounts.transfers_per_hour,
                 "save transfer codes one account may make an hour")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--transfer-try-burst", rules.accounts.transfer_tries.burst,
                 "transfer codes one account may try at once (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--transfer-tries-per-minute", transfer_tries_per_minute,
                 "transfer codes one account may try a minute after its burst")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();

  CLI::App* init = app.add_subcommand(
      "init", "create the database (an existing one is left as it was), then exit");
  init->add_option("--db", db,
                   "the SQLite database file to create, or the PostgreSQL database (libpq URI) "
                   "to make the backend's tables in");
  app.add_option("--max-connections", options.max_connections,
                 "connections open at once, chat included (lowered to fit the descriptor limit; "
                 "0: as many as fit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--max-connections-per-address", options.max_connections_per_address,
                 "connections open at once from one client address, an IPv6 client counted by "
                 "its /64 (0: no cap; use 0 behind a proxy, which should cap per client itself)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--chat-queue-bytes", options.chat_queue_bytes,
                 "bytes that may wait to be sent to one chat connection; one that falls further "
                 "behind is disconnected")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();

  CLI::App* admin = app.add_subcommand("admin", "operator commands on the database");
  // Exactly one subcommand is required at this level and again in each group below, so "admin" or
  // "admin coupon" alone is a usage error. That is why the code after the parse can test the
  // innermost commands and ignore their parents.
  admin->require_subcommand(1);
  admin->add_option("--db", db, db_help);

  CLI::App* coupon = admin->add_subcommand("coupon", "coupons");
  coupon->require_subcommand(1);
  CouponAddOptions coupon_add;
  // Kept apart from coupon_add and copied over only if the option was given, so that a plain 0 or
  // an empty text here is not taken for the operator's choice.
  int64_t uses = 0;
  std::string expires;
  CLI::App* add = coupon->add_subcommand("add", "create a coupon code");
  add->add_option("CODE", coupon_add.code, "the code players type")->required();
  add->add_option("ITEM", coupon_add.item, "gold, resetpoint, gem, ncoupon, pcoupon, adskip...")
      ->required();
  add->add_option("COUNT", coupon_add.count, "how much of it")->required();
  CLI::Option* uses_option = add->add_option("--uses", uses, "accounts that may redeem it");
  CLI::Option* expires_option = add->add_option(
      "--expires", expires, "when it stops redeeming: Unix seconds or 2027-01-31T18:00:00Z");

  CLI::App* mail = admin->add_subcommand("mail", "the mailbox");
  mail->require_subcommand(1);
  MailSendOptions mail_send;
  std::string to;
  CLI::App* send = mail->add_subcommand("send", "send a mailbox item");
  CLI::Option* to_option = send->add_option("--to", to, "the open id of the one recipient");
  // Naming --all together with --to is refused by the parser. Giving neither gets through it, and
  // MailSend is then called with no recipient set and all left as it was.
  send->add_flag("--all", mail_send.all, "every account that exists now")->excludes(to_option);
  send->add_option("MESSAGE", mail_send.message, "the message (or a postkey. text key)")
      ->required();
  send->add_option("ITEM", mail_send.item, "what it gives")->required();
  send->add_option("COUNT", mail_send.count, "how much of it")->required();
  send->add_option("--expires-in", mail_send.expires_in, "seconds until it expires")->required();

  CLI::App* ranking = admin->add_subcommand("ranking", "ranking tables");
  ranking->require_subcommand(1);
  RankingTopOptions ranking_top;
  // Shared by "top --table" and "remove TABLE", as open_id is by remove, ban and unban. One
  // command runs per process, so they cannot overwrite each other.
  std::string table;
  CLI::App* top = ranking->add_subcommand("top", "the best of a table, or of every table");
  CLI::Option* table_option = top->add_option("--table", table, "the table's code");
  top->add_option("--count", ranking_top.count, "how many rows")->capture_default_str();
  std::string open_id;
  CLI::App* remove = ranking->add_subcommand("remove", "delete one account's record from a table");
  remove->add_option("TABLE", table, "the table's code")->required();
  remove->add_option("OPENID", open_id, "the account's open id")->required();

  CLI::App* account = admin->add_subcommand("account", "accounts");
  account->require_subcommand(1);
  CLI::App* ban = account->add_subcommand(
      "ban", "hide an account's ranking records, refuse its reports and close the chat to it");
  ban->add_option("OPENID", open_id, "the account's open id")->required();
  CLI::App* unban = account->add_subcommand("unban", "lift an account's ban");
  unban->add_option("OPENID", open_id, "the account's open id")->required();

  // A request for help arrives as a ParseError too: exit() prints the text and returns 0 for it,
  // which is kept. Its other codes are folded into 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Every usage mistake exits 2, as the admin commands' own argument checks do.
    return app.exit(error) == 0 ? 0 : 2;
  }

  // Checked by hand, because --db may be given at any of three levels: marking the program's own
  // option as required would refuse "init --db FILE".
  if (db.empty()) {
    std::cerr << "vanguard-server: --db FILE or --db postgresql://... is required\n";
    return 2;
  }
  // Written back before the dispatch, since Init takes these settings as well as Serve.
  storage_settings.sqlite.busy_timeout = std::chrono::milliseconds(busy_timeout_ms);
  storage_settings.postgres.connection.connect_timeout =
      std::chrono::milliseconds(connect_timeout_ms);
  storage_settings.postgres.connection.statement_timeout =
      std::chrono::milliseconds(statement_timeout_ms);
  // A subcommand converts to true when it was parsed. Init and the admin commands return here,
  // before the serving rules are completed, because they use none of them.
  if (*init) return Init(db, storage_settings);
  if (*add) {
    // count() tells an option that was given from one left out: "--uses 0" is passed on as 0,
    // while no --uses leaves the field at its default. --expires, --to and --table are handled
    // alike.
    if (uses_option->count() > 0) coupon_add.uses = uses;
    if (expires_option->count() > 0) coupon_add.expires = expires;
    return Administer(db, [&](BackendAdmin& a) { return a.CouponAdd(coupon_add); });
  }
  if (*send) {
    if (to_option->count() > 0) mail_send.to = to;
    return Administer(db, [&](BackendAdmin& a) { return a.MailSend(mail_send); });
  }
  if (*top) {
    if (table_option->count() > 0) ranking_top.table = table;
    return Administer(db, [&](BackendAdmin& a) { return a.RankingTop(ranking_top); });
  }
  if (*remove) {
    return Administer(db, [&](BackendAdmin& a) { return a.RankingRemove(table, open_id); });
  }
  if (*ban || *unban) {
    // One call serves both commands: parsed() is true for ban and false for unban, which becomes
    // the new state of the account.
    return Administer(db, [&](BackendAdmin& a) { return a.AccountBan(open_id, ban->parsed()); });
  }
  // The way back from the units shown to the stored rates: 30 logins a minute become 0.5 a second,
  // and 7200 accounts an hour become 2 a second. Without these lines the options would be accepted
  // and change nothing.
  rules.accounts.logins.per_second = logins_per_minute / 60;
  rules.accounts.new_accounts.per_second = accounts_per_hour / 3600;
  rules.accounts.transfer_tries.per_second = transfer_tries_per_minute / 60;
  rules.chat.recheck = std::chrono::seconds(recheck_seconds);
  options.threads = threads;
  options.tls_certificate = tls_cert;
  options.tls_private_key = tls_key;
  // The rules are moved because Serve completes its own copy with the game's content and hands
  // that on to the core.
  return Serve(listen, db, options, storage_settings, content_dir, std::move(rules));
}
