#pragma once

#include <filesystem>
#include <optional>

#include "server/http/http_backend_client.h"

namespace vanguard {

// Where the game's online services live: a running backend server at an endpoint, or the
// game's own backend in process over its file in the data folder. The chat goes with the
// backend and joins with the session of the backend client in use; before a login there is
// none, and no chat.
class OnlineServices final {
 public:
  OnlineServices() = delete;

  // Registers the backend and chat client factories that ServerMaster and ChatMaster use.
  static void Register(const std::optional<backend::HttpEndpoint>& server,
                       const std::filesystem::path& dataFolder);
  static void Unregister();
};

}  // namespace vanguard
