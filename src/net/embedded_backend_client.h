#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "net/never_backwards_clock.h"
#include "net/queued_backend_client.h"
#include "server/core/backend_core.h"

namespace vanguard {

// The backend in process: the same core a backend server runs, over its own SQLite file
// in the player's data folder, so the game plays whole without a network. Its clock is the
// device's, which the player can set, so it never runs backwards (NeverBackwardsClock):
// setting the clock back replays no day, and the clock check on a return from the
// background sees the change.
class EmbeddedBackendClient final : public QueuedBackendClient {
 public:
  static constexpr std::string_view fileName = "backend.sqlite3";

  // Opens (or creates) dataFolder/fileName; throws the storage's error when it cannot.
  // The device's clock is the system's and the forward-only one the time since boot unless
  // they are given (both are read on the worker thread).
  explicit EmbeddedBackendClient(const std::filesystem::path& dataFolder,
                                 backend::BackendCore::Clock deviceClock = {},
                                 NeverBackwardsClock::Elapsed elapsed = {});
  ~EmbeddedBackendClient() override;

  // For operators and tests: coupons and mail are made here, beside the game's requests.
  backend::BackendCore& Core() { return *core_; }

 protected:
  backend::BackendReply Call(std::string_view route, const nlohmann::json& body,
                             std::string_view token) override;

 private:
  std::shared_ptr<NeverBackwardsClock> clock_;
  std::unique_ptr<backend::BackendCore> core_;
};

}  // namespace vanguard
