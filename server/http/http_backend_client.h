#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/backend_core.h"

namespace vanguard::backend {

// Where a backend server answers: "http://host:port[/prefix]", or "https://..." for TLS
// (its chat then is wss://), whose certificate must be valid for the host and issued by an
// authority the system trusts, or the one of `extra_ca`.
struct HttpEndpoint {
  std::string host;
  uint16_t port = 80;
  std::string path_prefix;  // without a trailing "/"; prepended to every route
  bool tls = false;
  std::filesystem::path extra_ca{};  // a PEM file of authorities trusted beside the system's

  // None for anything but an http:// or https:// URL with a host (and a port from 1 to
  // 65535; 80 or 443 when none is given).
  static std::optional<HttpEndpoint> Parse(std::string_view url);
};

// The game's side of the wire: one blocking call per request to a backend server, over a
// kept-alive connection. Whatever goes wrong comes back as a reply, never as an exception
// or a wait beyond the timeouts: a server that cannot be reached, whose certificate does
// not check out, or whose answer cannot be read, answers status 0 with {"error"}. One call at a
// time; calls from several threads take turns.
class HttpBackendClient final {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(5);
    std::chrono::milliseconds request = std::chrono::seconds(10);  // writing it and the answer
  };

  explicit HttpBackendClient(HttpEndpoint endpoint);
  HttpBackendClient(HttpEndpoint endpoint, Timeouts timeouts);
  ~HttpBackendClient();
  HttpBackendClient(const HttpBackendClient&) = delete;
  HttpBackendClient& operator=(const HttpBackendClient&) = delete;

  // POSTs `body` to the route; a non-empty token goes as "Authorization: Bearer <token>".
  BackendReply Call(std::string_view route, const nlohmann::json& body, std::string_view token);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vanguard::backend
