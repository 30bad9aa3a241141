#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "net/queued_backend_client.h"
#include "server/http/http_backend_client.h"

namespace vanguard {

// The backend over the network: a backend server at an HTTP endpoint. An unreachable or
// unreadable server answers each request as a network failure once the timeouts run out.
class HttpBackendClientAdapter final : public QueuedBackendClient {
 public:
  explicit HttpBackendClientAdapter(backend::HttpEndpoint endpoint);
  HttpBackendClientAdapter(backend::HttpEndpoint endpoint,
                           backend::HttpBackendClient::Timeouts timeouts);
  ~HttpBackendClientAdapter() override;

 protected:
  backend::BackendReply Call(std::string_view route, const nlohmann::json& body,
                             std::string_view token) override;

 private:
  std::unique_ptr<backend::HttpBackendClient> http_;
};

}  // namespace vanguard
