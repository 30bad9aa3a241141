/*
 * Checks the analytics client that appends each call as one JSON line to a file in a given folder.
 * The tests work on a real temporary folder: they make a client, call it, then read the file back
 * and parse it line by line. Several put the client in a block of its own, so that its destructor
 * has finished before the file is read. The dependency check answers on another thread, which the
 * Check helper turns into a plain blocking call.
 */
#include "online/json_lines_analytics_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/date_time.h"
#include "engine/system_clock.h"
#include "support/test_world.h"

namespace fs = std::filesystem;

namespace vanguard {
namespace {

std::vector<std::string> ReadLines(const fs::path& file) {
  // Binary mode keeps the bytes as written, so a stray carriage return would show. getline drops
  // the newline and yields no empty last entry after a final one.
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs a dependency check and waits for its answer.
struct CheckResult {
  bool available = false;
  std::string status;
  std::thread::id thread;
};

// The callback refers to locals of this function by reference, which holds only because the
// function blocks until the answer has come.
CheckResult Check(JsonLinesAnalyticsClient& client) {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  CheckResult result;
  client.CheckDependencies([&](bool available, std::string status) {
    std::lock_guard lock(mutex);
    result = {available, std::move(status), std::this_thread::get_id()};
    done = true;
    // Sent while the lock is held, so the waiter cannot return and destroy the condition variable
    // before notify_one is through.
    answered.notify_one();
  });
  std::unique_lock lock(mutex);
  // The flag covers an answer that came before this wait began, and spurious wake-ups.
  answered.wait(lock, [&] { return done; });
  return result;
}

TEST(JsonLinesAnalyticsClientTest, WritesOneJsonObjectPerCallAndAppendsAcrossRuns) {
  TempFolder folder;
  const DateTime before = SystemClock().UtcNow();
  {
    JsonLinesAnalyticsClient client(folder.Path());
    client.LogEvent("RV_Gem");
    client.SetUserId("user-form");
    client.SetCrashUserId("crash-form");
    client.SetCrashCustomKey("Language", "Korean");
  }
  {
    JsonLinesAnalyticsClient client(folder.Path());
    // A raw newline in the name would split the entry in two, so the count of five lines below
    // also proves the escaping. The three bytes are one Hangul syllable in UTF-8.
    client.LogEvent("quote \" and\nnewline \xed\x95\x9c");
  }
  const DateTime after = SystemClock().UtcNow();

  const std::vector<std::string> lines = ReadLines(folder / JsonLinesAnalyticsClient::fileName);
  ASSERT_EQ(lines.size(), 5u);
  const nlohmann::json expected[] = {
      {{"kind", "event"}, {"name", "RV_Gem"}},
      {{"kind", "user"}, {"value", "user-form"}},
      {{"kind", "crash_user"}, {"value", "crash-form"}},
      {{"kind", "crash_key"}, {"name", "Language"}, {"value", "Korean"}},
      {{"kind", "event"}, {"name", "quote \" and\nnewline \xed\x95\x9c"}},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    nlohmann::json line = nlohmann::json::parse(lines[i]);
    ASSERT_TRUE(line.contains("time"));
    const std::string time = line["time"];
    ASSERT_EQ(time.size(), 28u);
    EXPECT_EQ(time.back(), 'Z');
    // The ISO form reads back through the calendar fields it names.
    const DateTime moment(std::stoi(time.substr(0, 4)), std::stoi(time.substr(5, 2)),
                          std::stoi(time.substr(8, 2)), std::stoi(time.substr(11, 2)),
                          std::stoi(time.substr(14, 2)), std::stoi(time.substr(17, 2)));
    // The fraction was cut off: a line written at 12:00:05.8, with before at 12:00:05.7, reads
    // back as 12:00:05. Hence a second of slack below and none above.
    EXPECT_LE(before.AddSeconds(-1), moment);
    EXPECT_LE(moment, after);
    line.erase("time");
    EXPECT_EQ(line, expected[i]);
  }
  // Checked on the raw text because parsing sorts the keys and loses their order.
  EXPECT_EQ(lines[0].rfind("{\"time\":", 0), 0u);
}

TEST(JsonLinesAnalyticsClientTest, DependencyCheckRunsInTheBackgroundAndMakesAMissingFolder) {
  TempFolder folder;
  JsonLinesAnalyticsClient client(folder / "data/analytics");
  const CheckResult result = Check(client);
  EXPECT_TRUE(result.available) << result.status;
  EXPECT_NE(result.thread, std::this_thread::get_id());
  EXPECT_TRUE(fs::exists(folder / "data/analytics" / JsonLinesAnalyticsClient::fileName));
}

TEST(JsonLinesAnalyticsClientTest, AnUnwritableFolderFailsTheCheckAndEveryWrite) {
  TempFolder folder;
  std::ofstream(folder / "taken") << "a file where the folder should be";
  JsonLinesAnalyticsClient client(folder / "taken");

  const CheckResult result = Check(client);
  EXPECT_FALSE(result.available);
  EXPECT_NE(result.status.find("taken"), std::string::npos) << result.status;
  EXPECT_THROW(client.LogEvent("RV_Gem"), std::runtime_error);
  EXPECT_THROW(client.SetUserId("x"), std::runtime_error);
}

TEST(JsonLinesAnalyticsClientTest, ThreadsWritingAtOnceLeaveWholeLines) {
  TempFolder folder;
  constexpr int kPerThread = 500;
  {
    JsonLinesAnalyticsClient client(folder.Path());
    // Long names, so that an unguarded write would interleave within a line.
    const std::string names[] = {"A" + std::string(1000, 'a'), "B" + std::string(1000, 'b')};
    // Holds both threads until both have been started, so that their writes overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (const std::string& name : names) {
      writers.emplace_back([&client, &go, &name] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kPerThread; ++i) client.LogEvent(name);
      });
    }
    go = true;
    for (std::thread& writer : writers) writer.join();
  }
  int counts[2] = {0, 0};
  const std::vector<std::string> lines = ReadLines(folder / JsonLinesAnalyticsClient::fileName);
  ASSERT_EQ(lines.size(), 2u * kPerThread);
  for (const std::string& text : lines) {
    // With exceptions off, a broken line parses to a discarded value and its start can be printed.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(line.is_discarded()) << text.substr(0, 80);
    const std::string name = line["name"];
    ASSERT_EQ(name.size(), 1001u);
    ++counts[name[0] == 'A' ? 0 : 1];
  }
  EXPECT_EQ(counts[0], kPerThread);
  EXPECT_EQ(counts[1], kPerThread);
}

TEST(JsonLinesAnalyticsClientTest, DestroyingTheClientWaitsForARunningCheck) {
  TempFolder folder;
  std::atomic<bool> finished{false};
  {
    JsonLinesAnalyticsClient client(folder.Path());
    client.CheckDependencies([&client, &finished](bool available, std::string) {
      // Gives the destructor time to begin while this is still running; without its wait, finished
      // would be false after the block.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The client is still whole here: the continuation may use it.
      if (available) client.SetUserId("late");
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
  const std::vector<std::string> lines = ReadLines(folder / JsonLinesAnalyticsClient::fileName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["value"], "late");
}

}  // namespace
}  // namespace vanguard
