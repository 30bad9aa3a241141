#include "net/embedded_backend_client.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/debug_log.h"
#include "server/storage/sqlite_backend_storage.h"

namespace vanguard {

EmbeddedBackendClient::EmbeddedBackendClient(const std::filesystem::path& dataFolder,
                                             backend::BackendCore::Clock deviceClock,
                                             NeverBackwardsClock::Elapsed elapsed) {
  auto storage = std::make_unique<backend::SqliteBackendStorage>(dataFolder / fileName);
  // The clock reads the storage that the core owns, so it goes with the core.
  clock_ =
      std::make_shared<NeverBackwardsClock>(*storage, std::move(deviceClock), std::move(elapsed));
  core_ = std::make_unique<backend::BackendCore>(
      std::move(storage), [clock = clock_] { return clock->Now(); },
      backend::BackendRules::Lenient());
}

EmbeddedBackendClient::~EmbeddedBackendClient() {
  StopWorker();
  // The game has gone on counting since the last request; the next start carries on from
  // here, not from then.
  try {
    clock_->Now();
  } catch (const backend::StorageError& error) {
    Debug::LogWarning(std::string("the backend could not keep the time it reached: ") +
                      error.what());
  }
}

backend::BackendReply EmbeddedBackendClient::Call(std::string_view route,
                                                  const nlohmann::json& body,
                                                  std::string_view token) {
  return core_->Handle(route, body, token);
}

}  // namespace vanguard
