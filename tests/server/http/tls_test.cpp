// vanguard-server speaking TLS itself (--tls-cert, --tls-key) and the game's clients
// checking whom they reached, with an authority and certificates made for each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/web_socket_chat_client.h"
#include "server/core/chat_service.h"
#include "server/http/http_backend_client.h"
#include "support/recording_chat_listener.h"
#include "support/server_program.h"
#include "support/test_certificates.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using backend::BackendReply;
using backend::HttpBackendClient;
using backend::HttpEndpoint;
using nlohmann::json;

const json kTlsLogin = {{"device_id", "tls-device"}, {"nickname", "Ana"}, {"language", "English"}};

HttpEndpoint Https(const std::string& host, uint16_t port, const std::filesystem::path& ca = {}) {
  HttpEndpoint endpoint = *HttpEndpoint::Parse("https://" + host + ":" + std::to_string(port));
  endpoint.extra_ca = ca;
  return endpoint;
}

class TlsProgramTest : public ::testing::Test {
 protected:
  // A server with a certificate for "localhost" from the test's authority.
  uint16_t StartServer(const TestCertificates::Issued& issued) {
    return server_.Start(
        {"--tls-cert", issued.certificate.string(), "--tls-key", issued.key.string()});
  }

  TempFolder folder_;
  TestCertificates certificates_{folder_.Path()};
  ServerProgram server_{folder_.Path()};
};

TEST_F(TlsProgramTest, AClientThatTrustsTheAuthorityLogsInAndIsServedOverHttps) {
  const uint16_t port = StartServer(certificates_.Issue("localhost"));
  ASSERT_NE(port, 0);
  EXPECT_TRUE(server_.OutputShows("speaking TLS")) << server_.output();

  HttpBackendClient client(Https("localhost", port, certificates_.authority()));
  const BackendReply login = client.Call("/login", kTlsLogin, "");
  ASSERT_EQ(login.status, 200) << login.body;
  const BackendReply time = client.Call("/time", json::object(), login.body.value("token", ""));
  EXPECT_EQ(time.status, 200) << time.body;

  // Nothing is answered in the clear on a TLS port.
  HttpBackendClient plain(*HttpEndpoint::Parse("http://localhost:" + std::to_string(port)),
                          {std::chrono::seconds(2), std::chrono::seconds(2)});
  EXPECT_EQ(plain.Call("/login", kTlsLogin, "").status, 0);
}

TEST_F(TlsProgramTest, AServerThatCannotProveItIsTheOneAskedForIsRefusedBeforeAnythingIsSent) {
  const uint16_t port = StartServer(certificates_.Issue("localhost"));
  ASSERT_NE(port, 0);
  TempFolder elsewhere;
  ServerProgram impostor(elsewhere.Path());
  const TestCertificates::Issued own = certificates_.Issue("localhost", /*self_signed=*/true);
  const uint16_t impostor_port =
      impostor.Start({"--tls-cert", own.certificate.string(), "--tls-key", own.key.string()});
  ASSERT_NE(impostor_port, 0);

  const struct {
    const char* what;
    HttpEndpoint endpoint;
  } cases[] = {
      // The certificate is for "localhost", not for this address.
      {"wrong host name", Https("127.0.0.1", port, certificates_.authority())},
      // The system's authorities never signed it.
      {"untrusted authority", Https("localhost", port)},
      {"self-signed certificate", Https("localhost", impostor_port, certificates_.authority())},
  };
  for (const auto& c : cases) {
    HttpBackendClient client(c.endpoint);
    const BackendReply reply = client.Call("/login", kTlsLogin, "");
    EXPECT_EQ(reply.status, 0) << c.what;
    EXPECT_NE(reply.body.value("error", "").find("certificate verify failed"), std::string::npos)
        << c.what << ": " << reply.body;

    WebSocketChatClient chat(c.endpoint, "a-token");
    RecordingChatListener events;
    events.Attach(chat);
    chat.Connect(std::string(backend::ChatService::defaultAppId), "1.0", "x,Ana,1");
    EXPECT_TRUE(ServiceUntil({&chat}, [&] { return events.disconnected > 0; })) << c.what;
    EXPECT_EQ(events.connected, 0) << c.what;
  }
  // The device's identity never reached either server: no login was read.
  EXPECT_EQ(server_.output().find("/login"), std::string::npos) << server_.output();
  EXPECT_EQ(impostor.output().find("/login"), std::string::npos) << impostor.output();
  EXPECT_EQ(server_.output().find("/chat"), std::string::npos) << server_.output();
}

TEST_F(TlsProgramTest, ACertificateOrKeyThatCannotBeUsedStopsTheStartWithTheReason) {
  const TestCertificates::Issued issued = certificates_.Issue("localhost");
  const TestCertificates::Issued other = certificates_.Issue("localhost");
  const std::string db = server_.db().string();
  ASSERT_EQ(server_.Run({"init", "--db", db}), 0) << server_.output();
  const struct {
    std::vector<std::string> flags;
    int status;
    const char* says;
  } cases[] = {
      {{"--tls-cert", (folder_ / "missing.pem").string(), "--tls-key", issued.key.string()},
       1,
       "cannot use the certificate"},
      {{"--tls-cert", issued.certificate.string(), "--tls-key", other.key.string()},
       1,
       "key values mismatch"},
      {{"--tls-cert", issued.certificate.string()}, 2, "--tls-key"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"--listen", "127.0.0.1:0", "--db", db};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(server_.Run(arguments), c.status) << c.says;
    EXPECT_NE(server_.output().find(c.says), std::string::npos) << server_.output();
    EXPECT_EQ(server_.output().find("listening on"), std::string::npos) << server_.output();
  }
}

}  // namespace
}  // namespace vanguard
