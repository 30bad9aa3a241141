/*
 * Answers the game's backend requests in process: each request that reaches Call goes to a
 * BackendCore over SQLite, and its reply is returned unchanged.
 */
#include "app/embedded_backend_client.h"

#include <utility>

#include "server/core/sqlite_backend_storage.h"

namespace vanguard {

EmbeddedBackendClient::EmbeddedBackendClient(const std::filesystem::path& dataFolder,
                                             backend::BackendCore::Clock clock)
    : core_(std::make_unique<backend::BackendCore>(
          std::make_unique<backend::SqliteBackendStorage>(dataFolder / fileName),
          std::move(clock))) {}

EmbeddedBackendClient::~EmbeddedBackendClient() {
  // The worker has to stop first: core_ is destroyed after this body, and a Call still running
  // would be using it.
  StopWorker();
}

backend::BackendReply EmbeddedBackendClient::Call(std::string_view route,
                                                  const nlohmann::json& body,
                                                  std::string_view token) {
  return core_->Handle(route, body, token);
}

}  // namespace vanguard
