/*
 * Covers what a DesktopDevice keeps on disk and reports about its host. The identifier is 32
 * lowercase hex digits, stored with a newline in the data folder: the tests ask one device, then
 * build another over the same folder to tell a stored value from one held in memory. Damaged or
 * unreadable files are put in place beforehand, with a LogCapture alive to see the warning.
 */
#include "engine/desktop_device.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/debug_log.h"
#include "support/test_world.h"

namespace fs = std::filesystem;

namespace vanguard {
namespace {

bool IsLowerHex32(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DesktopDeviceTest, IdentifierIsMadeOnceAndKeptInTheDataFolder) {
  TempFolder temp;
  const fs::path folder = temp / "not/yet/made";
  std::string first;
  {
    DesktopDevice device(folder, "1.2.3");
    first = device.UniqueIdentifier();
    EXPECT_TRUE(IsLowerHex32(first)) << first;
    EXPECT_EQ(device.UniqueIdentifier(), first);
  }
  const fs::path file = folder / DesktopDevice::identifierFileName;
  EXPECT_EQ(ReadFile(file), first + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Mode 0600 lets the owner read and write and gives group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  EXPECT_EQ(DesktopDevice(folder, "1.2.3").UniqueIdentifier(), first);
  TempFolder other;
  EXPECT_NE(DesktopDevice(other.Path(), "1.2.3").UniqueIdentifier(), first);
}

TEST(DesktopDeviceTest, DamagedIdentifierFileIsReplacedWithAWarning) {
  // Among the samples are wrong lengths of 5, 31 and 33, a non-hex g at the right length, and a
  // second newline where one is allowed. The NUL sample passes its length, since a plain C string
  // would end at the first NUL.
  for (const std::string& damaged :
       {std::string(), std::string("hello"), std::string(31, 'a'), std::string(33, 'a'),
        std::string(31, 'a') + "g", std::string(32, 'a') + "\n\n", std::string("\0\0\0", 3)}) {
    SCOPED_TRACE(damaged);
    TempFolder folder;
    WriteFile(folder / DesktopDevice::identifierFileName, damaged);
    LogCapture log;

    // The temporary device is gone at the end of the statement, so the later lookup has to come
    // from the file.
    const std::string made = DesktopDevice(folder.Path(), "1").UniqueIdentifier();
    EXPECT_TRUE(IsLowerHex32(made)) << made;
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_EQ(ReadFile(folder / DesktopDevice::identifierFileName), made + "\n");
    EXPECT_EQ(DesktopDevice(folder.Path(), "1").UniqueIdentifier(), made);
  }
}

TEST(DesktopDeviceTest, AFolderThatCannotKeepTheIdentifierStillGivesOneForTheRun) {
  TempFolder folder;
  // A folder in place of the file: it can be neither read nor replaced.
  fs::create_directories(folder / DesktopDevice::identifierFileName / "inside");
  LogCapture log;
  DesktopDevice device(folder.Path(), "1");
  const std::string made = device.UniqueIdentifier();
  EXPECT_TRUE(IsLowerHex32(made));
  EXPECT_EQ(device.UniqueIdentifier(), made);
  EXPECT_TRUE(log.Contains("for this run only"));
  EXPECT_FALSE(fs::exists(folder / (std::string(DesktopDevice::identifierFileName) + ".tmp")));
}

TEST(DesktopDeviceTest, ThreadsAskingAtOnceGetOneIdentifier) {
  TempFolder folder;
  DesktopDevice device(folder.Path(), "1");
  std::string fromThread;
  // Either thread may be the one that makes the identifier. fromThread is written on the other
  // thread, so it is read after join.
  std::thread other([&] { fromThread = device.UniqueIdentifier(); });
  const std::string fromHere = device.UniqueIdentifier();
  other.join();
  EXPECT_EQ(fromThread, fromHere);
  EXPECT_EQ(DesktopDevice(folder.Path(), "1").UniqueIdentifier(), fromHere);
}

// Sets an environment variable for its own lifetime.
class ScopedEnvironment final {
 public:
  // Keeps the name pointer without copying the text, so the name must outlive the object; string
  // literals do. The old value is copied before setenv, which may invalidate what getenv returned.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
  }
  // A variable that was absent is removed again, because being set to an empty value is not the
  // same as being unset.
  ~ScopedEnvironment() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(DesktopDeviceTest, FactsAndQuit) {
  TempFolder folder;
  DesktopDevice device(folder.Path(), "0.1.0");
  EXPECT_EQ(device.ApplicationVersion(), "0.1.0");
  {
    // LANGUAGE is set along with LC_ALL so that the shell running the tests does not choose the
    // language.
    ScopedEnvironment language("LANGUAGE", "");
    ScopedEnvironment all("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(device.SystemLanguageName(), "Korean");
  }
  {
    ScopedEnvironment language("LANGUAGE", "");
    ScopedEnvironment all("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(device.SystemLanguageName(), "English");
  }
  EXPECT_FALSE(device.QuitRequested());
  device.Quit();
  EXPECT_TRUE(device.QuitRequested());
}

}  // namespace
}  // namespace vanguard
