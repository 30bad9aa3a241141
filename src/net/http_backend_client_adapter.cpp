/*
 * Passes each backend request to an HTTP client it owns, while the base class queues the requests
 * and runs them on its worker thread.
 */
#include "net/http_backend_client_adapter.h"

#include <utility>

namespace vanguard {

HttpBackendClientAdapter::HttpBackendClientAdapter(backend::HttpEndpoint endpoint)
    : http_(std::make_unique<backend::HttpBackendClient>(std::move(endpoint))) {}

HttpBackendClientAdapter::HttpBackendClientAdapter(backend::HttpEndpoint endpoint,
                                                   backend::HttpBackendClient::Timeouts timeouts)
    : http_(std::make_unique<backend::HttpBackendClient>(std::move(endpoint), timeouts)) {}

HttpBackendClientAdapter::~HttpBackendClientAdapter() {
  // Call may still be using http_, which is destroyed before the base destructor runs, so the join
  // has to happen here.
  StopWorker();
}

backend::BackendReply HttpBackendClientAdapter::Call(std::string_view route,
                                                     const nlohmann::json& body,
                                                     std::string_view token) {
  return http_->Call(route, body, token);
}

}  // namespace vanguard
