#pragma once

#include <cstdint>
#include <string>

#include "server/http/http_backend_client.h"

namespace vanguard {

// Where a server listening on this port of the loopback interface is reached over HTTP.
inline backend::HttpEndpoint LoopbackEndpoint(uint16_t port) {
  return *backend::HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(port));
}

}  // namespace vanguard
