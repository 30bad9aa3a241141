/*
 * Runs the command-line parser on made-up argument lists and checks the options, exit status and
 * messages that result. Every test goes through the Parse helper, which supplies the program name
 * and captures both streams as strings. A result with options means the program should go on; one
 * without means it should end with the given status, zero after help and nonzero after a mistake.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vanguard {
namespace {

struct Outcome {
  CommandLine::Parsed parsed;
  std::string out;
  std::string err;
};

// Callers give only the flags; the program name goes in front as argv[0], as a real command line
// has it. The fixed "/content" is the content directory the defaults test expects back.
Outcome Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "vanguard");
  std::ostringstream out;
  std::ostringstream err;
  CommandLine::Parsed parsed = CommandLine::Parse(static_cast<int>(arguments.size()),
                                                  arguments.data(), "/content", out, err);
  return {std::move(parsed), out.str(), err.str()};
}

TEST(CommandLineTest, TheFlagsFillTheOptionsAndTheRestKeepTheirDefaults) {
  const Outcome none = Parse({});
  // Asserted because the next line dereferences the options. A failure prints the parser's own
  // complaint.
  ASSERT_TRUE(none.parsed.options) << none.err;
  // Refers into `none`, which lives to the end of the test, so the defaults can still be consulted
  // after the second parse.
  const CommandLine::Options& d = *none.parsed.options;
  EXPECT_EQ(d.contentDir, "/content");
  EXPECT_FALSE(d.dataDir.empty());
  EXPECT_FALSE(d.headless);
  EXPECT_EQ(d.screen, "main");
  EXPECT_EQ(d.frames, 90);
  EXPECT_EQ(d.width, 540);
  EXPECT_FLOAT_EQ(d.adverts.fillRate, 1.0f);
  EXPECT_FALSE(d.server);

  const Outcome all =
      Parse({"--headless", "--minutes", "2.5", "--bot", "--csv", "run.csv", "--seed", "7", "--lang",
             "ko", "--data-dir", "/save", "--ad-fill-rate", "0.25", "--server",
             "http://127.0.0.1:8080", "--start-time", "2026-03-01T23:59:30Z"});
  ASSERT_TRUE(all.parsed.options) << all.err;
  const CommandLine::Options& o = *all.parsed.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.minutes, 2.5);
  EXPECT_TRUE(o.bot);
  EXPECT_EQ(o.csvFile, "run.csv");
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.language, "ko");
  EXPECT_EQ(o.dataDir, "/save");
  EXPECT_FLOAT_EQ(o.adverts.fillRate, 0.25f);
  EXPECT_EQ(o.startTime, DateTime(2026, 3, 1, 23, 59, 30));
  // Looks at the defaults once more: without the flag the start time stays unset instead of taking
  // some value.
  EXPECT_FALSE(d.startTime);
  ASSERT_TRUE(o.server);
  EXPECT_EQ(o.server->host, "127.0.0.1");
  EXPECT_EQ(o.server->port, 8080);
  EXPECT_FALSE(o.server->tls);

  // Any readable file will do as the authority here; its content matters only when used.
  const Outcome tls = Parse({"--server", "https://game.example", "--server-ca", "/etc/hosts"});
  ASSERT_TRUE(tls.parsed.options) << tls.err;
  ASSERT_TRUE(tls.parsed.options->server);
  EXPECT_TRUE(tls.parsed.options->server->tls);
  // The URL names no port, so the one usual for https is filled in, while the plain http address
  // above keeps its explicit 8080.
  EXPECT_EQ(tls.parsed.options->server->port, 443);
  EXPECT_EQ(tls.parsed.options->server->extra_ca, "/etc/hosts");

  const Outcome shot =
      Parse({"--screenshot", "a.png", "--screen", "buff", "--safe-area", "88,68,0,4"});
  ASSERT_TRUE(shot.parsed.options) << shot.err;
  ASSERT_TRUE(shot.parsed.options->safeArea);
  // The margins come in the order top, bottom, left, right, so 88,68,0,4 puts 68 at the bottom and
  // 4 on the right.
  EXPECT_EQ(shot.parsed.options->safeArea->top, 88);
  EXPECT_EQ(shot.parsed.options->safeArea->bottom, 68);
  EXPECT_EQ(shot.parsed.options->safeArea->right, 4);
}

TEST(CommandLineTest, AWrongCommandLineEndsTheRunSayingWhatIsWanted) {
  struct Case {
    std::vector<const char*> arguments;
    const char* said;  // in the error stream
  };
  // The entries cover flags missing a partner, flags that exclude each other, and malformed
  // values. Start times must match the full form to the last character: a missing zone, 30
  // February and a stray plus sign after the Z are all refused.
  const std::vector<Case> cases = {
      {{"--minutes", "1"}, "--minutes needs --headless"},
      {{"--headless", "--bot"}, "need --headless --minutes"},
      {{"--headless", "--real-time"}, "need --headless --minutes"},
      {{"--headless", "--start-time", "2026-03-01T09:00:00Z"}, "need --headless --minutes"},
      {{"--headless", "--minutes", "1", "--start-time", "2026-03-01 09:00"}, "--start-time wants"},
      {{"--headless", "--minutes", "1", "--start-time", "2026-02-30T09:00:00Z"},
       "--start-time wants"},
      {{"--headless", "--minutes", "1", "--start-time", "2026-03-01T09:00:00Z+"},
       "--start-time wants"},
      {{"--screenshot", "a.png", "--headless"}, "leave out --headless"},
      {{"--server", "ftp://example"}, "--server wants a URL"},
      {{"--server", "http://127.0.0.1:8080", "--server-ca", "/etc/hosts"}, "is for an https://"},
      {{"--server", "https://game.example", "--server-ca", "/no/such/ca.pem"}, "--server-ca"},
      {{"--server-ca", "/etc/hosts"}, "--server"},
      {{"--safe-area", "1,2,3"}, "--safe-area wants four pixel margins"},
      {{"--safe-area", "1,2,3,4,5"}, "--safe-area wants four pixel margins"},
      {{"--safe-area", "-1,0,0,0"}, "--safe-area wants four pixel margins"},
      {{"--lang", "xx"}, "--lang"},
      {{"--screen", "nosuch"}, "--screen"},
      {{"--no-such-flag"}, "--no-such-flag"},
  };
  for (const Case& c : cases) {
    const Outcome run = Parse(c.arguments);
    SCOPED_TRACE(c.said);
    EXPECT_FALSE(run.parsed.options);
    // The status has to be nonzero as well, so that a calling script can tell a refused command
    // line from a help request.
    EXPECT_NE(run.parsed.status, 0);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

TEST(CommandLineTest, HelpEndsTheRunCleanlyListingTheScreens) {
  const Outcome help = Parse({"--help"});
  EXPECT_FALSE(help.parsed.options);
  // Help also comes back without options, so only the status separates it from an error. Its text
  // goes to the output stream, not the error stream.
  EXPECT_EQ(help.parsed.status, 0);
  EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
  EXPECT_NE(help.out.find("summonresult"), std::string::npos);
}

}  // namespace
}  // namespace vanguard
