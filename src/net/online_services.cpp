/*
 * Installs the factories that build the backend and chat clients, either over the network or in
 * process. The chat factory looks up the backend client in use each time it runs, so it yields a
 * chat only once that client holds a session.
 */
#include "net/online_services.h"

#include <memory>

#include "net/embedded_backend_client.h"
#include "net/embedded_chat_client.h"
#include "net/http_backend_client_adapter.h"
#include "net/web_socket_chat_client.h"
#include "online/chat_master.h"
#include "online/server_master.h"

namespace vanguard {

void OnlineServices::Register(const std::optional<backend::HttpEndpoint>& server,
                              const std::filesystem::path& dataFolder) {
  // Both lambdas copy what they capture, since they run after Register has returned and its
  // reference parameters may be gone.
  ServerMaster::SetClientFactory([server, dataFolder]() -> std::unique_ptr<BackendClient> {
    if (server) return std::make_unique<HttpBackendClientAdapter>(*server);
    return std::make_unique<EmbeddedBackendClient>(dataFolder);
  });
  ChatMaster::SetClientFactory([server]() -> std::unique_ptr<ChatClient> {
    auto* backend = dynamic_cast<QueuedBackendClient*>(ServerMaster::Instance().Client());
    // A null client, or one of another kind, also ends here.
    if (backend == nullptr || !backend->HasSession()) return nullptr;
    if (server) return std::make_unique<WebSocketChatClient>(*server, backend->SessionToken());
    auto* embedded = dynamic_cast<EmbeddedBackendClient*>(backend);
    if (embedded == nullptr) return nullptr;
    return std::make_unique<EmbeddedChatClient>(embedded->Core().chat(), backend->SessionToken());
  });
}

void OnlineServices::Unregister() {
  ServerMaster::SetClientFactory({});
  ChatMaster::SetClientFactory({});
}

}  // namespace vanguard
