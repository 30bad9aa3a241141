#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/queued_backend_client.h"
#include "server/core/backend_core.h"

namespace vanguard {

// The backend in process: the same core a backend server runs, over its own SQLite file
// in the player's data folder, so the game plays whole without a network.
class EmbeddedBackendClient final : public QueuedBackendClient {
 public:
  static constexpr std::string_view fileName = "backend.sqlite3";

  // Opens (or creates) dataFolder/fileName; throws the storage's error when it cannot.
  // The core's clock is the system's unless one is given (it is read on the worker thread).
  explicit EmbeddedBackendClient(const std::filesystem::path& dataFolder,
                                 backend::BackendCore::Clock clock = {});
  ~EmbeddedBackendClient() override;

  // For operators and tests: coupons and mail are made here, beside the game's requests.
  backend::BackendCore& Core() { return *core_; }

 protected:
  backend::BackendReply Call(std::string_view route, const nlohmann::json& body,
                             std::string_view token) override;

 private:
  std::unique_ptr<backend::BackendCore> core_;
};

}  // namespace vanguard
