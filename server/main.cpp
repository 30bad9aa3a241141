// vanguard-server: the backend over HTTP, and the operator's commands on its database.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <CLI/CLI.hpp>

#include <charconv>
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/backend_core.h"
#include "server/core/sqlite_backend_storage.h"
#include "server/http/http_server.h"

namespace {

using namespace vanguard::backend;

struct ListenAddress {
  std::string host;
  uint16_t port = 0;
};

// "host:port" or "[v6-host]:port"; port 0 lets the system pick a free one.
std::optional<ListenAddress> ParseListen(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::nullopt;
  }
  return ListenAddress{std::string(host), static_cast<uint16_t>(value)};
}

int Serve(const std::string& listen, const std::string& db, int threads) {
  const std::optional<ListenAddress> address = ParseListen(listen);
  if (!address) {
    std::cerr << "vanguard-server: --listen wants HOST:PORT, not \"" << listen << "\"\n";
    return 2;
  }
  std::unique_ptr<BackendCore> core;
  try {
    core = std::make_unique<BackendCore>(std::make_unique<SqliteBackendStorage>(db));
  } catch (const std::exception& error) {
    std::cerr << "vanguard-server: cannot open the database " << db << ": " << error.what() << "\n";
    return 1;
  }

  // Caught from before the server exists, so an early SIGTERM still stops it cleanly.
  boost::asio::io_context signals_context;
  boost::asio::signal_set signals(signals_context, SIGINT, SIGTERM);
  std::optional<HttpServer> server;
  try {
    HttpServer::Options options;
    options.address = address->host;
    options.port = address->port;
    options.threads = threads;
    server.emplace(*core, options, &std::cout);
  } catch (const std::exception& error) {
    std::cerr << "vanguard-server: cannot listen on " << listen << ": " << error.what() << "\n";
    return 1;
  }
  const std::string shown = server->address().find(':') == std::string::npos
                                ? server->address()
                                : "[" + server->address() + "]";
  std::cout << "listening on " << shown << ":" << server->port() << std::endl;
  server->Start();

  int received = 0;
  signals.async_wait([&](const boost::system::error_code&, int signal) { received = signal; });
  signals_context.run();
  server->Stop();
  std::cout << "stopped on signal " << received << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Endless Vanguard backend server"};
  app.require_subcommand(0, 1);

  std::string listen = "127.0.0.1:8080";
  std::string db;
  int threads = 4;
  app.add_option("--listen", listen, "address and port to serve on (port 0: any free port)")
      ->capture_default_str();
  app.add_option("--db", db, "the backend's SQLite database file (created when missing)");
  app.add_option("--threads", threads, "serving threads")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();

  CLI11_PARSE(app, argc, argv);

  if (db.empty()) {
    std::cerr << "vanguard-server: --db FILE is required\n";
    return 2;
  }
  return Serve(listen, db, threads);
}
