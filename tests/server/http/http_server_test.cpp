// The backend over real HTTP: the vanguard-server program as an operator starts it, the
// in-process server for what needs its knobs, and the game's client against both.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/backend_core.h"
#include "server/http/http_backend_client.h"
#include "server/http/http_server.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/loopback_endpoint.h"
#include "support/server_program.h"

namespace vanguard::backend {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

// The path joins the kind, the process id and the running test's name, so test processes running
// side by side do not share a folder. It must be called while a test is current, because
// current_test_info() is null otherwise. Two calls with the same kind in one test give the same
// path, and the second wipes what the first one held.
fs::path FreshFolder(const std::string& kind) {
  const fs::path dir =
      fs::temp_directory_path() / ("vanguard-" + kind + "-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what an earlier run that ended early under the same process id and test name may have
  // left, so that no old database is picked up.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// What came back, as far as it could be read. The status stays 0 if no HTTP/1.1 status line
// arrived. The body is null if the headers never ended and a discarded value if what followed them
// is not JSON; contains() is false for both, so checks on it fail without throwing. The text is
// every byte received, kept for header checks and failure messages.
struct RawAnswer {
  int status = 0;
  json body;
  std::string text;
};

// Sends bytes exactly as given (what the game's client would never send) and reads one
// answer; the socket's own timeout keeps a broken server from hanging the test. `from`
// is the loopback address to send from (any of 127.0.0.0/8 is this machine).
RawAnswer RawExchange(uint16_t port, const std::string& request,
                      const std::string& from = "127.0.0.1") {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.open(tcp::v4());
  // Binding before connecting fixes the source address, which is what the server sees as the
  // client's address; the per-address limits are tested through this. Port 0 lets the kernel pick
  // a free one.
  socket.bind({asio::ip::make_address(from), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const timeval timeout{10, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  boost::system::error_code ec;
  // An error here is deliberately not checked. A server that refuses a large body may answer and
  // stop reading before everything is sent, and that answer still has to be read below. The first
  // read overwrites ec.
  asio::write(socket, asio::buffer(request), ec);
  RawAnswer answer;
  std::string received;
  std::array<char, 4096> chunk{};
  // Each answer here says how long it is, so reading stops at its end or at the close.
  for (;;) {
    // With an error code passed in, a failed read returns 0 bytes, so the append below adds
    // nothing and what arrived earlier is kept.
    const size_t n = socket.read_some(asio::buffer(chunk), ec);
    received.append(chunk.data(), n);
    // Searched afresh after each read, since the blank line that ends the headers may be split
    // between two chunks.
    const size_t head_end = received.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::smatch length;
      // A named string, because the match results hold iterators into it and would dangle with a
      // temporary.
      const std::string head = received.substr(0, head_end);
      // The body begins 4 bytes after head_end, past the blank line. With head_end at 100 and a
      // Content-Length of 20, reading stops once 124 bytes are in. Without that header the loop
      // runs on until the connection ends or fails.
      if (std::regex_search(head, length,
                            std::regex("Content-Length: (\\d+)", std::regex::icase)) &&
          received.size() >= head_end + 4 + std::stoul(length[1])) {
        break;
      }
    }
    // Checked after the length, so a complete answer ends the loop on its own and a close is
    // needed only for an incomplete or unmeasured one.
    if (ec) break;
  }
  answer.text = received;
  std::smatch status;
  if (std::regex_search(received, status, std::regex("^HTTP/1\\.1 (\\d{3})"))) {
    answer.status = std::stoi(status[1]);
  }
  const size_t head_end = received.find("\r\n\r\n");
  if (head_end != std::string::npos) {
    // The last argument turns exceptions off, so a body that is not JSON becomes a discarded value
    // instead of ending the test with a throw. Everything after the headers is parsed as one
    // document, which holds because one request is sent per connection.
    answer.body = json::parse(received.substr(head_end + 4), nullptr, false);
  }
  return answer;
}

// Builds a complete request whose Content-Length matches the body. The extra headers are pasted in
// as they are, so each must be a whole line with its own \r\n; a missing line end would swallow
// the Content-Length that follows.
std::string Post(const std::string& path, const std::string& body,
                 const std::string& extra_headers = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         extra_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The nested pairs become a JSON object because each inner list has two elements and starts with a
// string.
json LoginBody(const std::string& device, const std::string& nickname) {
  return {{"device_id", device}, {"nickname", nickname}, {"language", "English"}};
}

// ---- the program -------------------------------------------------------------------

class ServerProgramTest : public ::testing::Test {
 protected:
  // Every test gets its own folder and its own server process, so accounts, rankings and spent
  // allowances do not carry over from one test to the next.
  void SetUp() override {
    dir_ = FreshFolder("server");
    server_ = std::make_unique<ServerProgram>(dir_);
    // The tests below report to a table called "total", which has to be named here: only
    // configured tables are accepted, and the default one has another name.
    port_ = server_->Start({"--ranking-table", "total"});
    // Port 0 means the program did not come up. A fatal failure in SetUp skips the test body,
    // while TearDown still runs and copes with a client that was not made.
    ASSERT_NE(port_, 0);
    client_ = std::make_unique<HttpBackendClient>(LoopbackEndpoint(port_));
  }
  void TearDown() override {
    // The client lets go of its connection first, then the server goes, and the folder with the
    // database is removed only when nothing uses it any more.
    client_.reset();
    server_.reset();
    fs::remove_all(dir_);
  }

  // Logs a device in and returns its token. It uses EXPECT because ASSERT cannot be used in a
  // function that returns a value; a refused login therefore shows up as a failure here, and the
  // caller carries on with an empty token if the answer has none.
  std::string Login(const std::string& device, const std::string& nickname = "Player") {
    const BackendReply reply = client_->Call("/login", LoginBody(device, nickname), "");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.body.value("token", "");
  }

  fs::path dir_;
  std::unique_ptr<ServerProgram> server_;
  uint16_t port_ = 0;
  std::unique_ptr<HttpBackendClient> client_;
};

TEST_F(ServerProgramTest, LoginAnswersATokenThatLaterRequestsCarry) {
  const BackendReply login = client_->Call("/login", LoginBody("device-1", "Ari"), "");
  ASSERT_EQ(login.status, 200) << login.body;
  for (const char* key : {"token", "open_id", "postbox_count", "server_timestamp"}) {
    EXPECT_TRUE(login.body.contains(key)) << key;
  }
  const std::string token = login.body["token"];

  const BackendReply time = client_->Call("/time", json::object(), token);
  EXPECT_EQ(time.status, 200) << time.body;
  EXPECT_TRUE(time.body["timestamp"].is_string());

  // The score goes in as a number but comes back as the string "9" below, and so does the ranking
  // "1". The data field is a string that happens to hold JSON, not a nested object.
  const json record = {{"table", "total"}, {"score", 9}, {"data", R"({"partyMembers":[]})"}};
  EXPECT_EQ(client_->Call("/ranking/record", record, token).status, 200);
  const BackendReply mine = client_->Call("/ranking/mine", {{"table", "total"}}, token);
  EXPECT_EQ(mine.body.value("ranking", ""), "1") << mine.body;
  const BackendReply list =
      client_->Call("/ranking/list", {{"table", "total"}, {"count", 30}}, token);
  ASSERT_EQ(list.body["list"].size(), 1u) << list.body;
  EXPECT_EQ(list.body["list"][0]["nickname"], "Ari");
  EXPECT_EQ(list.body["list"][0]["score"], "9");
}

TEST_F(ServerProgramTest, MissingAndForgedTokensAre401) {
  const std::string token = Login("device-1");
  std::string forged = token;
  // Changes just the last character, to '1' if it was '0' and to '0' otherwise. The result is sure
  // to differ from the real token while keeping its length and form, so only a comparison of the
  // whole token can tell them apart.
  forged.back() = forged.back() == '0' ? '1' : '0';
  const struct {
    const char* name;
    std::string authorization;
  } cases[] = {
      {"no header", ""},
      {"empty bearer", "Authorization: Bearer \r\n"},
      {"another scheme", "Authorization: Basic " + token + "\r\n"},
      {"forged token", "Authorization: Bearer " + forged + "\r\n"},
      {"made-up token", "Authorization: Bearer not-a-token\r\n"},
      {"oversized token", "Authorization: Bearer " + std::string(4000, 'a') + "\r\n"},
  };
  for (const auto& c : cases) {
    // Sent raw, on a fresh connection for each case, because the header itself is what varies
    // here.
    const RawAnswer answer = RawExchange(port_, Post("/time", "{}", c.authorization));
    EXPECT_EQ(answer.status, 401) << c.name << "\n" << answer.text;
    EXPECT_TRUE(answer.body.contains("error")) << c.name;
  }
  // The same route and body with the real token succeed, so the 401s above are due to the headers
  // alone. The lower-case "bearer" also shows that the scheme is matched without regard to case.
  const RawAnswer good =
      RawExchange(port_, Post("/time", "{}", "Authorization: bearer " + token + "\r\n"));
  EXPECT_EQ(good.status, 200) << good.text;
}

TEST_F(ServerProgramTest, BadRequestsGetTheirStatusAndAnErrorAndTheServerCarriesOn) {
  const std::string token = Login("device-1");
  const std::string auth = "Authorization: Bearer " + token + "\r\n";
  // Most cases carry a valid token, so their status comes from the body or the route and not from
  // a missing login. The GET, the announced body and the garbage carry none and still do not get
  // 401, so those checks come before the token's. The announced megabyte must be refused from its
  // header alone, as no body byte follows.
  const struct {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"malformed JSON", Post("/time", "{\"a\":", auth), 400},
      {"not an object", Post("/time", "[1,2]", auth), 400},
      {"empty body", Post("/time", "", auth), 400},
      {"unknown route", Post("/no/such/route", "{}", auth), 404},
      {"GET", "GET /time HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
      {"1 MB body", Post("/storage/save", std::string(1 << 20, ' '), auth), 413},
      {"1 MB announced, not sent",
       "POST /time HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n", 413},
      {"garbage", "HELLO THERE\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    const RawAnswer answer = RawExchange(port_, c.request);
    EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.text.substr(0, 500);
    EXPECT_TRUE(answer.body.is_object() && answer.body.contains("error")) << c.name;
  }
  // Sent through the fixture's own client after all the refused requests, to show that the server
  // still serves an ordinary caller.
  EXPECT_EQ(client_->Call("/time", json::object(), token).status, 200);
  // The log names each request by method, path and status, and never what it carried.
  EXPECT_TRUE(server_->OutputShows("POST /time 200")) << server_->output();
  const std::string log = server_->output();
  EXPECT_NE(log.find("POST /no/such/route 404"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /time 405"), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find("device-1"), std::string::npos);
}

TEST_F(ServerProgramTest, SqlMetacharactersAreKeptAsTextAndChangeNothing) {
  // The quote would end a string literal, the semicolon would start a new statement and the dashes
  // would comment out the rest if this were pasted into a query. It has to come back from the
  // ranking list character for character.
  const std::string nickname = "';DROP TABLE accounts--";
  const std::string token = Login("device-1", nickname);
  ASSERT_FALSE(token.empty());
  // A table is one of those configured, so such a name never reaches the storage.
  const std::string injected = "total' OR '1'='1";
  EXPECT_EQ(
      client_->Call("/ranking/record", {{"table", injected}, {"score", 7}, {"data", ""}}, token)
          .status,
      400);
  EXPECT_EQ(client_->Call("/ranking/list", {{"table", injected}, {"count", 30}}, token).status,
            400);
  ASSERT_EQ(
      client_->Call("/ranking/record", {{"table", "total"}, {"score", 7}, {"data", ""}}, token)
          .status,
      200);
  const BackendReply list =
      client_->Call("/ranking/list", {{"table", "total"}, {"count", 30}}, token);
  ASSERT_EQ(list.body["list"].size(), 1u) << list.body;
  EXPECT_EQ(list.body["list"][0]["nickname"], nickname);

  const BackendReply coupon = client_->Call("/coupon/use", {{"code", "x' OR '1'='1"}}, token);
  EXPECT_EQ(coupon.status, 400) << coupon.body;
  EXPECT_TRUE(coupon.body.contains("error"));

  // The accounts are all still there: another device logs in, the first one again keeps
  // its account.
  EXPECT_FALSE(Login("device-2").empty());
  // A second login gives a new token for the same device. That the rank below is still "1" under
  // this token shows that the record made earlier belongs to the account the device came back to.
  const BackendReply again = client_->Call("/login", LoginBody("device-1", nickname), "");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(client_->Call("/ranking/mine", {{"table", "total"}}, again.body.value("token", ""))
                .body.value("ranking", ""),
            "1");
}

// A save moves between two devices through the real server: taken once by its code, and
// guessing codes is stopped by the per-account allowance, with Retry-After.
TEST_F(ServerProgramTest, ATransferCodeMovesASaveOnceAndGuessingIsMetered) {
  // Two device ids make two accounts, so the code is created under one token and redeemed under
  // another.
  const std::string from = Login("old phone");
  const std::string to = Login("new phone");
  const BackendReply made = client_->Call("/transfer/create", {{"save", "{\"gold\":5}"}}, from);
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string code = made.body.value("code", "");
  const BackendReply taken = client_->Call("/transfer/redeem", {{"code", code}}, to);
  ASSERT_EQ(taken.status, 200) << taken.body;
  EXPECT_EQ(taken.body.value("save", ""), "{\"gold\":5}");
  // A code that has been used answers 410, while one that does not exist answers 404 in the loop
  // below, so a player can be told which of the two happened.
  EXPECT_EQ(client_->Call("/transfer/redeem", {{"code", code}}, to).status, 410);

  const std::string auth = "Authorization: Bearer " + to + "\r\n";
  // Counts the calls made in the loop, the first included, and grows only after a 404. Two of the
  // burst of ten are spent above, so eight guesses get 404, the ninth gets 429 and the loop ends
  // with tries at 9. The limit of 30 ends the loop if no refusal comes.
  int tries = 1;
  RawAnswer answer;
  do {
    answer = RawExchange(port_, Post("/transfer/redeem", R"({"code":"ABCDEFGHJKLM"})", auth));
  } while (answer.status == 404 && ++tries < 30);
  EXPECT_EQ(answer.status, 429) << answer.text;
  // The burst of ten, less the two tries above.
  EXPECT_EQ(tries, 9);
  EXPECT_NE(answer.text.find("Retry-After: "), std::string::npos) << answer.text;
}

TEST_F(ServerProgramTest, SigtermAndSigintEndItWithStatusZero) {
  ASSERT_FALSE(Login("device-1").empty());
  // Signal hands back the program's exit status, so 0 here means it shut down in order and was not
  // killed by the signal.
  EXPECT_EQ(server_->Signal(SIGTERM), 0) << server_->output();

  // The data survives the stop: the same device comes back to the same account.
  ServerProgram second(dir_);
  // The second program is built on the same folder and so serves the database the first one left
  // behind; it is then ended with the other signal.
  const uint16_t port = second.Start();
  ASSERT_NE(port, 0);
  HttpBackendClient client(LoopbackEndpoint(port));
  EXPECT_EQ(client.Call("/login", LoginBody("device-1", "Player"), "").status, 200);
  EXPECT_EQ(second.Signal(SIGINT), 0) << second.output();
}

TEST_F(ServerProgramTest, AdminCommandsBesideTheRunningServerCreateWhatPlayersUse) {
  const BackendReply login = client_->Call("/login", LoginBody("device-1", "Ari"), "");
  ASSERT_EQ(login.status, 200);
  const std::string token = login.body["token"];
  const std::string open_id = login.body["open_id"];
  const std::string db = server_->db().string();
  // The admin commands run from a folder of their own, apart from the running server's, and reach
  // its database only through the --db argument.
  ServerProgram admin(dir_ / "admin");
  fs::create_directories(dir_ / "admin");

  ASSERT_EQ(
      admin.Run({"admin", "--db", db, "coupon", "add", "WELCOME-2027", "gem", "50", "--uses", "1"}),
      0)
      << admin.output();
  // A code that exists already is refused with status 1, even with another reward. The redemption
  // below still gives 50 of "gem", so the failed command changed nothing.
  EXPECT_EQ(admin.Run({"admin", "--db", db, "coupon", "add", "WELCOME-2027", "gold", "1"}), 1)
      << admin.output();
  const BackendReply redeemed = client_->Call("/coupon/use", {{"code", "WELCOME-2027"}}, token);
  EXPECT_EQ(redeemed.status, 200) << redeemed.body;
  EXPECT_EQ(redeemed.body.value("item_code", ""), "gem");
  EXPECT_EQ(redeemed.body.value("item_count", ""), "50");
  // The coupon was made with a single use, which the redemption above has spent.
  EXPECT_EQ(client_->Call("/coupon/use", {{"code", "WELCOME-2027"}}, token).status, 400);

  // Addressed by the open_id from the login answer, which is the public name of the account; the
  // mail then shows up in that player's postbox without the server being restarted.
  ASSERT_EQ(admin.Run({"admin", "--db", db, "mail", "send", "--to", open_id, "_isad_postkey.gift",
                       "gold", "300", "--expires-in", "3600"}),
            0)
      << admin.output();
  const BackendReply mail = client_->Call("/postbox/list", json::object(), token);
  ASSERT_EQ(mail.body["item"].size(), 1u) << mail.body;
  EXPECT_EQ(mail.body["item"][0]["message"], "_isad_postkey.gift");
  EXPECT_EQ(mail.body["item"][0]["item_count"], "300");

  ASSERT_EQ(
      client_->Call("/ranking/record", {{"table", "total"}, {"score", 8}, {"data", ""}}, token)
          .status,
      200);
  ASSERT_EQ(admin.Run({"admin", "--db", db, "ranking", "top", "--table", "total"}), 0);
  EXPECT_NE(admin.output().find("Ari"), std::string::npos) << admin.output();

  // Usage mistakes exit 2 and say what was wrong.
  EXPECT_EQ(admin.Run({"admin", "--db", db, "coupon", "add", "ONLY-A-CODE"}), 2);
  // --all and --to contradict each other, so the command is turned down as a usage mistake and
  // sends nothing to either.
  EXPECT_EQ(admin.Run({"admin", "--db", db, "mail", "send", "--all", "--to", open_id, "m", "gold",
                       "1", "--expires-in", "60"}),
            2);
  // A reward of zero items counts as a usage mistake too, with status 2; status 1 is for a
  // well-formed command that could not be carried out, such as the duplicate code above.
  EXPECT_EQ(admin.Run({"admin", "--db", db, "coupon", "add", "C", "gold", "0"}), 2);
  EXPECT_FALSE(admin.output().empty());
}

TEST_F(ServerProgramTest, ABadDatabaseOrAddressIsReportedWithAFailingStatus) {
  ServerProgram other(dir_ / "other");
  fs::create_directories(dir_ / "other");
  // Gives the second program a valid database of its own, so that the taken port is the only thing
  // left to fail in the next run.
  ASSERT_EQ(other.Run({"init", "--db", other.db().string()}), 0) << other.output();
  // The fixture's server is already listening on port_, so binding to it again has to fail.
  EXPECT_NE(
      other.Run({"--listen", "127.0.0.1:" + std::to_string(port_), "--db", other.db().string()}),
      0);
  EXPECT_NE(other.output().find("cannot listen"), std::string::npos) << other.output();
  EXPECT_NE(other.Run({"--listen", "nowhere", "--db", (dir_ / "other.db").string()}), 0);
  // Here the address is fine and the database path is a folder, which cannot be opened as a
  // database file.
  EXPECT_NE(other.Run({"--listen", "127.0.0.1:0", "--db", dir_.string()}), 0);
  EXPECT_NE(other.output().find("cannot open the database"), std::string::npos) << other.output();
  EXPECT_EQ(other.Run({"--help"}), 0);
  EXPECT_NE(other.output().find("--listen"), std::string::npos);
}

// ---- the database under the program ------------------------------------------------

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServerDatabaseTest, OnlyInitCreatesADatabaseAndAnythingElseIsRefusedUntouched) {
  const fs::path dir = FreshFolder("database");
  ServerProgram program(dir);
  const std::string db = program.db().string();
  const std::vector<std::string> serve{"--listen", "127.0.0.1:0", "--db", db};
  const std::vector<std::string> admin{"admin", "--db", db, "ranking", "top"};
  // The content tells two cases apart that are easily confused: nullopt means there is no file at
  // all, while an empty string means a file of zero bytes. They lead to different messages.
  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no file at all
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {"serve, no file", std::nullopt, serve,
       "does not exist; create it with: vanguard-server init"},
      {"admin, no file", std::nullopt, admin, "does not exist"},
      {"serve, empty file", "", serve, "holds no backend database"},
      {"admin, empty file", "", admin, "holds no backend database"},
      {"serve, a text file", std::string(200, 't'), serve, "cannot open the database"},
  };
  for (const auto& c : cases) {
    // Removes the file of the case before, so that a case without content really starts with none.
    fs::remove(db);
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the program looks at it. Writing an empty string still creates the file.
    if (c.content) std::ofstream(db, std::ios::binary) << *c.content;
    EXPECT_EQ(program.Run(c.arguments), 1) << c.name << "\n" << program.output();
    EXPECT_NE(program.output().find(c.said), std::string::npos) << c.name << "\n"
                                                                << program.output();
    // The file must be there afterwards exactly when it was there before: a refused start neither
    // creates a database nor removes what it found.
    EXPECT_EQ(fs::exists(db), c.content.has_value()) << c.name;
    if (c.content) {
      EXPECT_EQ(FileText(db), *c.content) << c.name;
    }
    // SQLite keeps its write-ahead log in a file with this suffix beside the database; none may be
    // left by a refused start.
    EXPECT_FALSE(fs::exists(db + "-wal")) << c.name;
  }

  // The last case left a text file here, which has to go before init can create a database in its
  // place.
  fs::remove(db);
  ASSERT_EQ(program.Run({"init", "--db", db}), 0) << program.output();
  EXPECT_NE(program.output().find("created the database"), std::string::npos) << program.output();
  // Declared outside the block because it is compared after the restart. The block itself makes
  // sure that the first server is stopped and gone before init runs again on the same file.
  std::string open_id;
  {
    ServerProgram server(dir);
    const uint16_t port = server.Start();
    ASSERT_NE(port, 0);
    const BackendReply login =
        HttpBackendClient(LoopbackEndpoint(port)).Call("/login", LoginBody("device-1", "Ari"), "");
    ASSERT_EQ(login.status, 200) << login.body;
    open_id = login.body["open_id"];
    EXPECT_EQ(server.Signal(SIGTERM), 0);
  }
  // A second init leaves the players where they were.
  ASSERT_EQ(program.Run({"init", "--db", db}), 0) << program.output();
  EXPECT_NE(program.output().find("exists already"), std::string::npos) << program.output();
  ServerProgram server(dir);
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  const BackendReply again =
      HttpBackendClient(LoopbackEndpoint(port)).Call("/login", LoginBody("device-1", "Ari"), "");
  // The same open_id for the same device shows that the account is the old one; a database made
  // anew would have had to create another.
  EXPECT_EQ(again.body.value("open_id", ""), open_id) << again.body;
  server.Signal(SIGTERM);
  fs::remove_all(dir);
}

// Deleting the file, moving it away or putting another in its place leaves the server
// writing to a file that is no longer there; each is noticed, writes are refused, and the
// file's return is noticed too.
TEST(ServerDatabaseTest, ADatabaseGoneFromUnderTheServerRefusesWritesAndSaysSoLoudly) {
  // Each case says how the file is lost, how it comes back if it does, and which words the alert
  // must contain. The lambdas capture nothing, which is what lets them convert to plain function
  // pointers.
  const struct {
    const char* name;
    void (*lose)(const fs::path& db);
    void (*restore)(const fs::path& db);  // none: it stays lost
    const char* said;
  } cases[] = {
      {"deleted", [](const fs::path& db) { fs::remove(db); }, nullptr, "is gone"},
      {"moved away", [](const fs::path& db) { fs::rename(db, db.string() + ".moved"); },
       [](const fs::path& db) { fs::rename(db.string() + ".moved", db); }, "is gone"},
      {"replaced by a copy",
       [](const fs::path& db) {
         // The copy is renamed over the original, so the path exists throughout and its content
         // looks the same, yet it now names a different file from the one the server has open.
         // Checking only that the path exists would miss this.
         fs::copy_file(db, db.string() + ".copy");
         fs::rename(db.string() + ".copy", db);
       },
       nullptr, "was replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshFolder("database-gone");
    ServerProgram server(dir);
    const uint16_t port = server.Start();
    ASSERT_NE(port, 0);
    HttpBackendClient client(LoopbackEndpoint(port));
    const BackendReply login = client.Call("/login", LoginBody("device-1", "Ari"), "");
    ASSERT_EQ(login.status, 200) << login.body;
    const std::string token = login.body["token"];
    const std::string auth = "Authorization: Bearer " + token + "\r\n";
    const std::string save = R"({"key":"slot","value":"kept"})";
    // A save that succeeds first, so that the refusal of the very same request afterwards can only
    // come from the lost file.
    ASSERT_EQ(RawExchange(port, Post("/storage/save", save, auth)).status, 200);

    c.lose(server.db());
    // Sent straight after the loss, without waiting for the alert: the write itself has to be
    // refused, not merely the ones that come after the server has noticed in the background.
    const RawAnswer refused = RawExchange(port, Post("/storage/save", save, auth));
    EXPECT_EQ(refused.status, 503) << refused.text;
    EXPECT_NE(refused.text.find("Retry-After: "), std::string::npos) << refused.text;
    EXPECT_TRUE(refused.body.contains("error")) << refused.text;
    // A new device needs an account to be written, so its login is refused as well.
    EXPECT_EQ(client.Call("/login", LoginBody("device-2", "Ben"), "").status, 503);
    // What needs no write goes on.
    EXPECT_EQ(client.Call("/time", json::object(), token).status, 200);
    bool alerted = false;
    // The alert is not tied to an answer, so the output is polled every 50 ms for up to 5 seconds.
    // The pause sits in the loop's step, and the loop ends as soon as the text is found.
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         !alerted && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
      alerted = std::regex_search(server.output(),
                                  std::regex("ALERT: the database file .*" + std::string(c.said)));
    }
    EXPECT_TRUE(alerted) << server.output();

    if (c.restore) {
      c.restore(server.db());
      // Moving the file back puts the same file under its old name, so the save must go through at
      // once, before the log is known to mention the return.
      EXPECT_EQ(RawExchange(port, Post("/storage/save", save, auth)).status, 200);
      // The body is empty on purpose: the condition looks for the message and the step waits, up
      // to 5 seconds in all.
      for (auto deadline = std::chrono::steady_clock::now() + 5s;
           server.output().find("the database file is back") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline;
           std::this_thread::sleep_for(50ms)) {
      }
      EXPECT_NE(server.output().find("the database file is back"), std::string::npos)
          << server.output();
    }
    EXPECT_EQ(server.Signal(SIGTERM), 0) << server.output();
    // True only for the deleted file. The moved one has been put back by now, and the replaced one
    // still has a file under its name.
    if (!fs::exists(server.db())) {
      // Nor does the next start make a new, empty one.
      EXPECT_EQ(server.Run({"--listen", "127.0.0.1:0", "--db", server.db().string()}), 1);
      EXPECT_FALSE(fs::exists(server.db()));
    }
    fs::remove_all(dir);
  }
}

// ---- what one account or one client address may cost -------------------------------

class ServerLimitsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The server is let go before its folder is removed, since its database lives there.
    server_.reset();
    fs::remove_all(dir_);
  }

  // Starts a server on the fixture's folder, so that a second call in the same test finds the
  // first one's accounts and values. The new object is built before the old one is released, so a
  // test that starts again has to end the running server with Signal first.
  uint16_t Start(const std::vector<std::string>& arguments) {
    server_ = std::make_unique<ServerProgram>(dir_);
    port_ = server_->Start(arguments);
    return port_;
  }

  // Makes one request on a connection of its own. An empty token leaves the Authorization header
  // out altogether, and the from address decides whose per-address allowance is charged.
  RawAnswer Call(const std::string& path, const json& body, const std::string& token = "",
                 const std::string& from = "127.0.0.1") {
    return RawExchange(
        port_,
        Post(path, body.dump(), token.empty() ? "" : "Authorization: Bearer " + token + "\r\n"),
        from);
  }

  std::string Login(const std::string& device, const std::string& from = "127.0.0.1") {
    const RawAnswer answer = Call("/login", LoginBody(device, "Player"), "", from);
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body.value("token", "");
  }

  // Set while the fixture is being constructed, when the test's name is already available to
  // FreshFolder. Unlike the other fixtures there is no SetUp, because each test starts the server
  // with its own arguments.
  fs::path dir_ = FreshFolder("limits");
  std::unique_ptr<ServerProgram> server_;
  uint16_t port_ = 0;
};

TEST_F(ServerLimitsTest, AnAccountKeepsItsNewestSessionsOnly) {
  ASSERT_NE(Start({"--sessions-per-account", "3"}), 0);
  std::vector<std::string> tokens;
  for (int i = 0; i < 5; ++i) tokens.push_back(Login("device-1"));
  const std::string other = Login("device-2");
  // Five logins with room for three leave tokens 2, 3 and 4 valid and push out the oldest two, 0
  // and 1. The login of the other device does not count against this account.
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(Call("/time", json::object(), tokens[i]).status, i < 2 ? 401 : 200) << i;
  }
  EXPECT_EQ(Call("/time", json::object(), other).status, 200);
}

TEST_F(ServerLimitsTest, StoredValuesAreMeteredPerAccountInKeysAndBytes) {
  const std::vector<std::string> quota{"--storage-keys", "3", "--storage-bytes", "100"};
  ASSERT_NE(Start(quota), 0);
  const std::string ana = Login("device-a");
  const std::string ben = Login("device-b");
  const auto save = [&](const std::string& token, const std::string& key, size_t length) {
    return Call("/storage/save", {{"key", key}, {"value", std::string(length, 'v')}}, token);
  };
  // Bytes are of keys and values together: "k1" and 10 bytes are 12.
  const struct {
    const char* key;
    size_t length;
    int status;
  } steps[] = {
      {"k1", 10, 200}, {"k2", 10, 200}, {"k3", 10, 200}, {"k4", 1, 403},  // a fourth key
      {"k1", 80, 403},                                                    // 82 + 12 + 12 bytes
      {"k1", 70, 200},                                                    // 72 + 12 + 12
      {"k1", 70, 200},  // the same again grows nothing
  };
  // The first three saves make 3 keys and 36 bytes. "k4" would fit in bytes, at 39, but is a
  // fourth key. Growing "k1" to 80 would make 82 + 24 = 106, over 100; growing it to 70 makes 96.
  // Repeating that save stays at 96, because the old value's bytes are given back before the new
  // ones are counted.
  for (const auto& step : steps) {
    const RawAnswer answer = save(ana, step.key, step.length);
    EXPECT_EQ(answer.status, step.status) << step.key << " " << step.length << "\n" << answer.text;
    if (step.status == 403) {
      EXPECT_NE(answer.body.value("error", "").find("storage is full"), std::string::npos);
    }
  }
  // The "?" would show up if the answer had no value field. Getting "" instead means that a key
  // which was not stored loads as an empty value.
  EXPECT_EQ(Call("/storage/load", {{"key", "k4"}}, ana).body.value("value", "?"), "");
  EXPECT_EQ(Call("/storage/load", {{"key", "k1"}}, ana).body.value("value", ""),
            std::string(70, 'v'));
  EXPECT_EQ(save(ben, "k4", 80).status, 200);  // another account has its own quota

  // The metering is kept with the values, not counted afresh in memory.
  EXPECT_EQ(server_->Signal(SIGTERM), 0);
  // Started again with the same quota on the same database, so the three keys of the first run
  // still count and a fourth is refused below.
  ASSERT_NE(Start(quota), 0);
  const std::string again = Login("device-a");
  EXPECT_EQ(save(again, "k4", 1).status, 403);
  // Shortening "k2" from 10 bytes to 1 brings the total from 96 down to 87 and adds no key.
  EXPECT_EQ(save(again, "k2", 1).status, 200);  // shrinking always goes through
}

TEST_F(ServerLimitsTest, OnlyTheConfiguredRankingTablesAreServed) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> served;
    std::string refused;
  } cases[] = {
      // By default, the game's own table.
      {{}, {"vanguard-total-stage-ranking"}, "total"},
      {{"--ranking-table", "season-1", "--ranking-table", "season-2"},
       {"season-1", "season-2"},
       "vanguard-total-stage-ranking"},
  };
  // Both cases run on the same folder. The second one refuses the table that the first one served,
  // which shows that naming tables replaces the default and does not add to it.
  for (const auto& c : cases) {
    ASSERT_NE(Start(c.arguments), 0);
    const std::string token = Login("device-1");
    for (const std::string& table : c.served) {
      EXPECT_EQ(
          Call("/ranking/record", {{"table", table}, {"score", 5}, {"data", ""}}, token).status,
          200)
          << table;
      EXPECT_EQ(Call("/ranking/mine", {{"table", table}}, token).body.value("ranking", ""), "1");
    }
    // Recording, listing and asking for one's own rank are tried in turn, because each takes the
    // table name from the request and has to check it.
    for (const auto& [route, body] : std::vector<std::pair<std::string, json>>{
             {"/ranking/record", {{"table", c.refused}, {"score", 5}, {"data", ""}}},
             {"/ranking/list", {{"table", c.refused}, {"count", 30}}},
             {"/ranking/mine", {{"table", c.refused}}}}) {
      const RawAnswer answer = Call(route, body, token);
      EXPECT_EQ(answer.status, 400) << route << " " << c.refused;
      EXPECT_EQ(answer.body.value("error", ""), "unknown ranking table");
    }
    // Ends this server before the next round starts another on the same database.
    server_->Signal(SIGTERM);
  }
}

// One client address cannot log in or make accounts without end (one person's fresh
// devices draining a limited coupon); another address is not held up by it.
TEST_F(ServerLimitsTest, LoginsAndNewAccountsAreLimitedPerClientAddress) {
  ASSERT_NE(Start({"--login-burst", "4", "--logins-per-minute", "1", "--account-burst", "2",
                   "--accounts-per-hour", "1"}),
            0);
  const struct {
    const char* device;
    const char* from;
    int status;
    const char* retry_after;
  } steps[] = {
      {"device-a", "127.0.0.1", 200, nullptr}, {"device-b", "127.0.0.1", 200, nullptr},
      {"device-c", "127.0.0.1", 429, "3600"},   // a third new account
      {"device-a", "127.0.0.1", 200, nullptr},  // a known device still logs in
      {"device-b", "127.0.0.1", 429, "60"},     // past four logins
      {"device-c", "127.0.0.2", 200, nullptr},  // from elsewhere
      {"device-a", "127.0.0.2", 200, nullptr},
  };
  for (const auto& step : steps) {
    const RawAnswer answer = Call("/login", LoginBody(step.device, "Player"), "", step.from);
    EXPECT_EQ(answer.status, step.status) << step.device << " from " << step.from << "\n"
                                          << answer.text;
    // A null here marks a step that is expected to succeed, with no wait to look for.
    if (step.retry_after) {
      EXPECT_NE(answer.text.find(std::string("Retry-After: ") + step.retry_after),
                std::string::npos)
          << answer.text;
    }
  }
}

// ---- the in-process server and the client -----------------------------------------

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshFolder("http");
    // Many quick reports from new accounts: the ranking's own rules are tested with the program.
    core_ = std::make_unique<BackendCore>(std::make_unique<SqliteBackendStorage>(dir_ / "b.db"),
                                          BackendCore::Clock{}, BackendRules::Lenient());
  }
  void TearDown() override {
    // The server works on a reference to the core and must go first; the core holds the storage,
    // so it has to go before the folder does.
    server_.reset();
    core_.reset();
    fs::remove_all(dir_);
  }

  // Starts the server inside the test process with the given idle timeout, the setting these tests
  // need in fractions of a second. The port can be asked for only once the server has been
  // started.
  uint16_t Serve(std::chrono::milliseconds idle_timeout) {
    HttpServer::Options options;
    options.idle_timeout = idle_timeout;
    server_ = std::make_unique<HttpServer>(*core_, options, &log_);
    server_->Start();
    return server_->port();
  }

  fs::path dir_;
  std::unique_ptr<BackendCore> core_;
  std::ostringstream log_;
  std::unique_ptr<HttpServer> server_;
};

TEST_F(HttpServerTest, IdleAndStalledConnectionsAreClosed) {
  const uint16_t port = Serve(200ms);
  // The first connection sends nothing at all, the second stops in the middle of the headers.
  // Neither ever completes a request, so both depend on the timeout to be ended.
  for (const std::string& sent : {std::string(), std::string("POST /time HTTP/1.1\r\nHost: x")}) {
    asio::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    const timeval timeout{10, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    asio::write(socket, asio::buffer(sent));
    const auto started = std::chrono::steady_clock::now();
    std::array<char, 64> chunk{};
    boost::system::error_code ec;
    socket.read_some(asio::buffer(chunk), ec);
    // Closed by the server well before the socket's own ten-second guard.
    EXPECT_EQ(ec, asio::error::eof) << ec.message();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  }

  // A refused body that keeps coming is dropped for one timeout, then the connection ends.
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const timeval timeout{10, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // Announces a body far over the limit, so the request is refused from its headers, and the loop
  // below goes on sending regardless.
  asio::write(socket, asio::buffer(std::string(
                          "POST /time HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n")));
  const std::string chunk(16 * 1024, 'x');
  boost::system::error_code ec;
  const auto started = std::chrono::steady_clock::now();
  // Writing goes on until the server's close makes it fail. The 8-second limit ends the loop if
  // the server keeps reading, and then the missing error fails the test: here an error is the
  // wanted outcome.
  while (!ec && std::chrono::steady_clock::now() - started < 8s) {
    asio::write(socket, asio::buffer(chunk), ec);
  }
  EXPECT_TRUE(ec) << "the server kept reading an endless refused body";
}

TEST_F(HttpServerTest, ClientReconnectsWhenTheServerClosedItsIdleConnection) {
  const uint16_t port = Serve(100ms);
  HttpBackendClient client(LoopbackEndpoint(port));
  const BackendReply login = client.Call("/login", LoginBody("device-1", "Ari"), "");
  ASSERT_EQ(login.status, 200);
  // Four times the idle timeout, so the server has closed the kept connection by the time of the
  // next call. The client has to open another one by itself, without the caller seeing a failed
  // reply.
  std::this_thread::sleep_for(400ms);
  const BackendReply time =
      client.Call("/time", json::object(), login.body["token"].get<std::string>());
  EXPECT_EQ(time.status, 200) << time.body;
}

TEST_F(HttpServerTest, LogHasOneLinePerRequestWithoutTokensOrBodies) {
  const uint16_t port = Serve(30s);
  HttpBackendClient client(LoopbackEndpoint(port));
  const BackendReply login = client.Call("/login", LoginBody("secret-device", "Ari"), "");
  const std::string token = login.body.value("token", "");
  client.Call("/storage/save", {{"key", "k"}, {"value", "private words"}}, token);
  // The token is also put in the query string, which must be cut off in the log: the check below
  // wants "/time" followed directly by the status.
  client.Call("/time?token=" + token, json::object(), token);
  // The server writes to log_ while it runs, and a string stream may not be read at the same time
  // as it is written, so it is stopped before the text is taken.
  server_->Stop();
  const std::string log = log_.str();
  EXPECT_TRUE(std::regex_search(log, std::regex("^POST /login 200 [0-9.]+ ms\n"))) << log;
  EXPECT_NE(log.find("POST /storage/save 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("POST /time 200 "), std::string::npos) << log;
  // Three requests and exactly three lines, which also means that starting and stopping the server
  // write nothing here.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  for (const std::string& secret : {token, std::string("secret-device"), std::string("private")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(HttpServerTest, ManyClientsAtOnceAllGetTheirAnswers) {
  const uint16_t port = Serve(30s);
  std::vector<std::thread> players;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    // The number is captured by value because the loop goes on changing i. The port and the
    // counter can be captured by reference, since the threads are joined before either goes out of
    // scope.
    players.emplace_back([&, i] {
      HttpBackendClient client(LoopbackEndpoint(port));
      const BackendReply login =
          client.Call("/login", LoginBody("device-" + std::to_string(i), "P"), "");
      const std::string token = login.body.value("token", "");
      for (int score = 1; score <= 20; ++score) {
        // With i from 0 to 7, score * 8 + i is different for each report of each player. The
        // lowest is 1 * 8 + 0 = 8 and the highest 20 * 8 + 7 = 167, so there are no ties and the
        // top of the list is known in advance.
        const json record = {{"table", "t"}, {"score", score * 8 + i}, {"data", ""}};
        if (client.Call("/ranking/record", record, token).ok()) ++answered;
      }
    });
  }
  for (std::thread& player : players) player.join();
  // Eight players with twenty reports each. Only successful replies are counted, so one lost or
  // refused request is enough to fail this.
  EXPECT_EQ(answered, 160);
  HttpBackendClient client(LoopbackEndpoint(port));
  const std::string token = client.Call("/login", LoginBody("device-0", "P"), "").body["token"];
  const BackendReply list = client.Call("/ranking/list", {{"table", "t"}, {"count", 3}}, token);
  // Eight players have a score, so the three entries come from the requested count and not from a
  // lack of players.
  ASSERT_EQ(list.body["list"].size(), 3u);
  EXPECT_EQ(list.body["list"][0]["score"], "167");
}

TEST(HttpBackendClientTest, ClosedPortFailsFastAsAReply) {
  uint16_t port = 0;
  {
    // A port that was just free and is certainly closed now.
    asio::io_context ioc;
    tcp::acceptor probe(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    // The kernel chose this port, and the acceptor gives it up at the end of the block, so nothing
    // is listening when the client connects.
    port = probe.local_endpoint().port();
  }
  HttpBackendClient client(LoopbackEndpoint(port), {2s, 2s});
  const auto started = std::chrono::steady_clock::now();
  const BackendReply reply = client.Call("/login", LoginBody("d", "P"), "");
  // Status 0 stands for no HTTP answer at all. The failure arrives as an ordinary reply with an
  // error in its body, so callers need no exception handling for it.
  EXPECT_EQ(reply.status, 0);
  EXPECT_FALSE(reply.ok());
  EXPECT_TRUE(reply.body.contains("error")) << reply.body;
  // Less than the client's own timeouts, so the refused connection must have been noticed as such
  // and not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(HttpBackendClientTest, AServerThatNeverAnswersTimesOut) {
  // Accepts connections (the kernel does, from the backlog) but never reads or writes.
  asio::io_context ioc;
  tcp::acceptor silent(ioc, {asio::ip::make_address("127.0.0.1"), 0});
  // Connecting succeeds at once, as the listening socket's backlog takes the connection, so what
  // has to run out is the wait for an answer.
  HttpBackendClient client(LoopbackEndpoint(silent.local_endpoint().port()), {1s, 300ms});
  const auto started = std::chrono::steady_clock::now();
  const BackendReply reply = client.Call("/time", json::object(), "t");
  EXPECT_EQ(reply.status, 0);
  EXPECT_TRUE(reply.body.contains("error"));
  // A generous bound over the two short timeouts, so that a slow machine does not fail the test
  // while a client that waits without end still does.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(HttpBackendClientTest, ParsesServerUrls) {
  // An expected nullopt means that the URL must be refused. A URL without a port gets 80 for http
  // and 443 for https, but a colon with no number after it is an error. Ports outside 1 to 65535
  // are refused, brackets around an IPv6 host are taken off, and a closing slash is dropped, so
  // "/api/" becomes "/api" and "/" becomes empty.
  const struct {
    const char* url;
    std::optional<HttpEndpoint> expected;
  } cases[] = {
      {"http://127.0.0.1:8080", HttpEndpoint{"127.0.0.1", 8080, ""}},
      {"http://game.example/api/", HttpEndpoint{"game.example", 80, "/api"}},
      {"http://[::1]:9000/", HttpEndpoint{"::1", 9000, ""}},
      {"https://127.0.0.1:8080", HttpEndpoint{"127.0.0.1", 8080, "", true}},
      {"https://game.example/api", HttpEndpoint{"game.example", 443, "/api", true}},
      {"ftp://game.example", std::nullopt},
      {"127.0.0.1:8080", std::nullopt},
      {"http://:8080", std::nullopt},
      {"http://host:", std::nullopt},
      {"http://host:0", std::nullopt},
      {"http://host:65536", std::nullopt},
      {"http://host:80x", std::nullopt},
      {"http://user@host", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<HttpEndpoint> parsed = HttpEndpoint::Parse(c.url);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.url;
    // A URL that was rightly refused has nothing more to compare. Past this line both optionals
    // hold a value, because the assertion above has found them alike.
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, c.expected->host) << c.url;
    EXPECT_EQ(parsed->port, c.expected->port) << c.url;
    EXPECT_EQ(parsed->path_prefix, c.expected->path_prefix) << c.url;
    EXPECT_EQ(parsed->tls, c.expected->tls) << c.url;
  }
}

}  // namespace
}  // namespace vanguard::backend
