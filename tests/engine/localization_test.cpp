/*
 * Checks text lookup per language, the loading of language tables from JSON files, and the choice
 * of a language from the locale variables. The lookup cases share a fixture whose "en" and "ko"
 * tables are filled in by hand, while the loading cases write real files under a temporary root
 * and read them through Resources. The process-wide Localization and the environment outlive a
 * single case, so the code that changes the current language or a variable there also puts the
 * earlier one back.
 */
#include "engine/localization.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/debug_log.h"
#include "engine/resources.h"

namespace vanguard {
namespace {

class LocalizationTest : public ::testing::Test {
 protected:
  LocalizationTest() {
    // Only the English table has grade4, which lets the cases tell a key missing from the current
    // language from a key missing everywhere.
    localization_.SetTable("en", {{"ui.gold", "Gold"}, {"grade4", "Legend"}});
    localization_.SetTable("ko", {{"ui.gold", "골드"}});
  }

  Localization localization_;
};

TEST_F(LocalizationTest, LooksUpTheCurrentLanguage) {
  EXPECT_EQ(localization_.Language(), "en");
  EXPECT_EQ(localization_.Get("ui.gold"), "Gold");
  EXPECT_TRUE(localization_.SetLanguage("ko"));
  EXPECT_EQ(localization_.Language(), "ko");
  EXPECT_EQ(localization_.Get("ui.gold"), "골드");
  EXPECT_TRUE(localization_.Has("ui.gold"));
  // With one argument the question concerns the current language, now "ko", so the English grade4
  // does not count; the two-argument form names the table to look in.
  EXPECT_FALSE(localization_.Has("grade4"));
  EXPECT_TRUE(localization_.Has("en", "grade4"));
  EXPECT_FALSE(localization_.Has("fr", "ui.gold"));
  EXPECT_EQ(localization_.Languages(), (std::vector<std::string>{"en", "ko"}));
  // An unknown language gives a null table, so the test must end here on null before the next line
  // dereferences it.
  ASSERT_NE(localization_.TableOf("ko"), nullptr);
  EXPECT_EQ(localization_.TableOf("ko")->at("ui.gold"), "골드");
  EXPECT_EQ(localization_.TableOf("fr"), nullptr);
}

TEST_F(LocalizationTest, UnknownLanguageFallsBackToEnglish) {
  // Starting from "ko" makes the fallback visible: if a refused switch merely kept the current
  // language, the check below would read "ko".
  ASSERT_TRUE(localization_.SetLanguage("ko"));
  EXPECT_FALSE(localization_.SetLanguage("fr"));
  EXPECT_EQ(localization_.Language(), "en");
  EXPECT_EQ(localization_.Get("grade4"), "Legend");
}

TEST_F(LocalizationTest, MissingKeyAnswersTheKeyAndIsReportedOncePerKey) {
  LogCapture capture;
  EXPECT_EQ(localization_.Get("message.networkerror"), "message.networkerror");
  EXPECT_EQ(localization_.Get("message.networkerror"), "message.networkerror");
  EXPECT_EQ(localization_.Get("ui.absent"), "ui.absent");
  // Three misses on two different keys give two lines, because the repeated key is logged the
  // first time only.
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(capture.Contains("message.networkerror"));
  EXPECT_TRUE(capture.Contains("ui.absent"));

  // A key that only the other language lacks is a miss there.
  ASSERT_TRUE(localization_.SetLanguage("ko"));
  EXPECT_EQ(localization_.Get("grade4"), "grade4");
  EXPECT_TRUE(capture.Contains("'grade4' in language 'ko'"));
}

TEST_F(LocalizationTest, LocalizeIsSafeFromABackgroundTask) {
  std::atomic<bool> stop = false;
  std::atomic<int> wrong = 0;
  std::thread reader([&] {
    while (!stop) {
      const std::string text = localization_.Get("ui.gold");
      // A switch can land before or after a lookup, so either language's text is right; anything
      // else, such as the bare key, is counted.
      if (text != "Gold" && text != "골드") ++wrong;
    }
  });
  for (int i = 0; i < 2000; ++i) localization_.SetLanguage(i % 2 == 0 ? "ko" : "en");
  stop = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
}

TEST(LocalizeTest, ReadsTheProcessWideTables) {
  Localization& shared = Localization::Instance();
  // The language is noted before the switch and set back at the end; the "xx-test" table itself
  // stays in the shared instance.
  const std::string previous = shared.Language();
  shared.SetTable("xx-test", {{"ui.stage", "Stage"}});
  ASSERT_TRUE(shared.SetLanguage("xx-test"));
  EXPECT_EQ(Localize("ui.stage"), "Stage");
  shared.SetLanguage(previous);
}

class LocalizationLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep the folders of different cases and of test processes
    // running side by side apart.
    root_ = std::filesystem::temp_directory_path() /
            ("vanguard_localization_" + std::to_string(getpid()) + "_" + info->name());
    std::filesystem::create_directories(root_ / "Localization");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void Write(const std::string& language, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and a
    // Load that follows sees all of it.
    std::ofstream(root_ / "Localization" / (language + ".json"), std::ios::binary) << text;
  }

  std::filesystem::path root_;
};

TEST_F(LocalizationLoadTest, LoadsEveryLanguage) {
  Write("en", R"({"ui.gold": "Gold", "grade1": "Common"})");
  Write("ko", R"({"ui.gold": "골드"})");
  Localization localization;
  localization.Load(Resources(root_), {"en", "ko"});
  EXPECT_EQ(localization.Get("grade1"), "Common");
  ASSERT_TRUE(localization.SetLanguage("ko"));
  EXPECT_EQ(localization.Get("ui.gold"), "골드");
}

TEST_F(LocalizationLoadTest, FaultyTablesNameTheFileAndKey) {
  Write("en", R"({"ui.gold": "Gold", "ui.count": 3})");
  Write("ko", R"(["not", "a", "table"])");
  Localization localization;
  const Resources resources(root_);
  try {
    localization.Load(resources, {"en"});
    FAIL() << "a number is not a text";
  } catch (const ResourceError& error) {
    EXPECT_EQ(error.Field(), "ui.count");
    EXPECT_NE(error.File().find("en.json"), std::string::npos);
  }
  // "ko" is valid JSON but an array where an object is needed, and "fr" has no file; both end in
  // the same exception type.
  EXPECT_THROW(localization.Load(resources, {"ko"}), ResourceError);
  EXPECT_THROW(localization.Load(resources, {"fr"}), ResourceError);
}

// Sets the locale variables for one case and puts the previous values back.
class LocaleEnvironment final {
 public:
  static constexpr std::array<const char*, 4> kNames = {"LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                                        "LANG"};

  explicit LocaleEnvironment(const std::array<const char*, 4>& values) {
    for (size_t i = 0; i < kNames.size(); ++i) {
      const char* old = std::getenv(kNames[i]);
      // The text is copied because a later setenv may invalidate getenv's pointer. An unset
      // variable is kept as nullopt, apart from one set to an empty text, so the destructor can
      // restore either state.
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(kNames[i], values[i]);
    }
  }
  ~LocaleEnvironment() {
    for (size_t i = 0; i < kNames.size(); ++i)
      Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::array<std::optional<std::string>, 4> saved_;
};

TEST(SystemLanguageTest, ReadsTheLocaleVariables) {
  struct Case {
    std::array<const char*, 4> values;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    const char* expected;
  };
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. LANGUAGE is a list tried first: "fr:ko"
  // skips fr and gives "ko", and "fr" alone leaves the choice to LANG. An LC_ALL of "C" gives "en"
  // even when LANGUAGE says "ko". Empty values count as unset, case is ignored, and the language
  // code must match whole, so "kok_IN" is not Korean.
  const Case cases[] = {
      {{nullptr, nullptr, nullptr, nullptr}, "en"},
      {{nullptr, nullptr, nullptr, "ko_KR.UTF-8"}, "ko"},
      {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, "en"},
      {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "en"},
      {{nullptr, nullptr, nullptr, "kok_IN"}, "en"},
      {{nullptr, "ko_KR.UTF-8", nullptr, "en_US.UTF-8"}, "ko"},
      {{nullptr, "en_US.UTF-8", "ko_KR.UTF-8", "ko_KR.UTF-8"}, "en"},
      {{nullptr, nullptr, "ko_KR.UTF-8", "en_US.UTF-8"}, "ko"},
      {{"ko:en", nullptr, nullptr, "en_US.UTF-8"}, "ko"},
      {{"fr:ko", nullptr, nullptr, "en_US.UTF-8"}, "ko"},
      {{"en_GB:ko", nullptr, nullptr, "ko_KR.UTF-8"}, "en"},
      {{"fr", nullptr, nullptr, "ko_KR.UTF-8"}, "ko"},
      {{"ko", "C", nullptr, nullptr}, "en"},
      {{"", "", "", "KO_kr"}, "ko"},
  };
  for (const Case& c : cases) {
    // Built anew in each round, so its destructor restores the variables before the next case
    // saves and sets them.
    LocaleEnvironment environment(c.values);
    EXPECT_EQ(Localization::SystemLanguage(), c.expected)
        << (c.values[0] ? c.values[0] : "-") << " " << (c.values[1] ? c.values[1] : "-") << " "
        << (c.values[2] ? c.values[2] : "-") << " " << (c.values[3] ? c.values[3] : "-");
  }
}

}  // namespace
}  // namespace vanguard
