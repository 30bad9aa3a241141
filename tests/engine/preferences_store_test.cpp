/*
 * Tests the key-value store behind the save. One table of cases runs against the memory store, the
 * SQLite store and the SQLite store closed and reopened, and all of them must answer alike. The
 * remaining cases look at the file: what is accepted as a save, what survives a killed or failing
 * writer, and how backups, replacement and import treat the save as a whole. The crash cases start
 * prefs_writer processes and take the lines they print as the record of writes that must be found
 * again, while RawDatabase inspects files without going through the store.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/date_time.h"
#include "engine/memory_preferences_store.h"
#include "engine/preference_rows.h"
#include "engine/save_backups.h"
#include "engine/save_error.h"
#include "engine/save_import.h"
#include "engine/sqlite_preferences_store.h"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that a writer runs
// with the environment of the test.
extern char** environ;

namespace vanguard {
namespace {

namespace fs = std::filesystem;

// Owns a fresh folder and deletes it with its contents, so copying is ruled out: two owners would
// remove the same path. Stores opened inside are declared after it and thus close their files
// before the folder goes.
class TempDir final {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vanguard-prefs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own buffer, and the real path
    // can be read from `pattern` only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so a caller that depends on the contents
// has to check for that.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A plain SQLite connection, for making other programs' files and looking inside ours.
class RawDatabase final {
 public:
  explicit RawDatabase(const fs::path& file) {
    // SQLite normally hands out a handle even when opening fails, so the destructor closes it in
    // either case; closing a null handle does nothing.
    if (sqlite3_open(file.c_str(), &database_) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << file;
  }
  ~RawDatabase() { sqlite3_close(database_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  void Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    // Freeing null is allowed, so the success path needs no branch of its own.
    sqlite3_free(error);
  }
  // Every row's columns joined by '|', rows by '\n'.
  std::string Query(const std::string& sql) {
    std::string text;
    // The lambda captures nothing so that it converts to the C function pointer sqlite3_exec
    // takes; the result string reaches it through the void pointer instead. Returning anything but
    // 0 would abort the query.
    auto collect = [](void* out, int columns, char** values, char**) {
      auto& result = *static_cast<std::string*>(out);
      if (!result.empty()) result += '\n';
      for (int i = 0; i < columns; ++i)
        result += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
      return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(database_, sql.c_str(), collect, &text, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
    return text;
  }

 private:
  sqlite3* database_ = nullptr;
};

// ---- one table of cases for both stores ------------------------------------------------

using Written = std::variant<int32_t, float, std::string>;

// The writes are applied in order to one key, and `holds` is what the key must have at the end, or
// nullopt when it must be absent. The type held matters as much as the value, since the getters
// are checked against it.
struct ValueCase {
  const char* name;
  std::string key;
  std::vector<Written> writes;
  std::optional<Written> holds;
};

// The type of each literal picks the variant's alternative: 5 is an integer and 1.5f a float, so
// the overwrite cases change the stored type as well as the value. The text with a NUL is built
// with its length of 3, because as a plain C string it would end after the first letter.
const ValueCase kValueCases[] = {
    {"Absent", "gold", {}, std::nullopt},
    {"Integer", "gold", {100}, 100},
    {"SmallestInteger",
     "gold",
     {std::numeric_limits<int32_t>::min()},
     std::numeric_limits<int32_t>::min()},
    {"LargestInteger",
     "gold",
     {std::numeric_limits<int32_t>::max()},
     std::numeric_limits<int32_t>::max()},
    {"Float", "sfxvolume", {0.3f}, 0.3f},
    {"InfiniteFloat",
     "sfxvolume",
     {-std::numeric_limits<float>::infinity()},
     -std::numeric_limits<float>::infinity()},
    {"Text", "nickname", {std::string("Player")}, std::string("Player")},
    {"EmptyTextIsAValue", "nickname", {std::string()}, std::string()},
    {"UnicodeText",
     "nickname",
     {std::string("용사 \xF0\x9F\x97\xA1")},
     std::string("용사 \xF0\x9F\x97\xA1")},
    {"TextWithNul", "nickname", {std::string("a\0b", 3)}, std::string("a\0b", 3)},
    {"LongText", "nickname", {std::string(100'000, 'x')}, std::string(100'000, 'x')},
    {"OverwriteSameType", "gold", {1, 2}, 2},
    {"OverwriteWithText", "gold", {1, std::string("one")}, std::string("one")},
    {"OverwriteWithFloat", "gold", {5, 1.5f}, 1.5f},
    {"OverwriteFloatWithInteger", "bgmvolume", {1.5f, 5}, 5},
    {"SqlInTheKey", "x'); DROP TABLE prefs; --", {7}, 7},
    {"EmptyKey", "", {3}, 3},
};

// GoogleTest finds this by argument-dependent lookup and prints the short name; otherwise a
// failure would dump the parameter itself.
void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << c.name;
}

// CaseName uses these values as indexes into its list of names, so the two orders must match.
enum class StoreKind { Memory, Sqlite, SqliteReopened };

class PreferencesStoreTest : public ::testing::TestWithParam<std::tuple<StoreKind, ValueCase>> {
 protected:
  // A store of the parameter's kind, the SQLite ones in `file`.
  std::unique_ptr<PreferencesStore> Open(const char* file) {
    // The file name plays no part here: two memory stores opened under one name share nothing,
    // while the SQLite kinds would meet in the same file.
    if (std::get<0>(GetParam()) == StoreKind::Memory) {
      return std::make_unique<MemoryPreferencesStore>();
    }
    return std::make_unique<SqlitePreferencesStore>(dir_ / file);
  }

  // Writes the case and hands back the store to read it from.
  std::unique_ptr<PreferencesStore> Written(const ValueCase& c) {
    const StoreKind kind = std::get<0>(GetParam());
    std::unique_ptr<PreferencesStore> store = Open("save.db");
    // A second key that no case touches shows that writes to one key leave the others alone.
    store->SetInt("neighbour", 99);
    for (const auto& value : c.writes) {
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Only the branch for the value's own type is compiled, so a text is never offered to
            // SetInt and an integer never slips into SetFloat by conversion.
            if constexpr (std::is_same_v<T, int32_t>) store->SetInt(c.key, v);
            if constexpr (std::is_same_v<T, float>) store->SetFloat(c.key, v);
            if constexpr (std::is_same_v<T, std::string>) store->SetString(c.key, v);
          },
          value);
    }
    if (kind == StoreKind::SqliteReopened) {
      // The old store must be closed before the new one opens, so that what is read afterwards can
      // only have come from the file.
      store.reset();
      store = std::make_unique<SqlitePreferencesStore>(dir_ / "save.db");
    }
    return store;
  }

  TempDir dir_;
};

TEST_P(PreferencesStoreTest, ReadsFollowTheTypeRule) {
  const ValueCase& c = std::get<1>(GetParam());
  const std::unique_ptr<PreferencesStore> store = Written(c);

  // At most one of these pointers is set. The getter for that type must return the stored value,
  // and the other getters must return their default without converting: after 1 is overwritten by
  // "one", GetInt gives -7 and GetString gives "one".
  const int32_t* asInt = c.holds ? std::get_if<int32_t>(&*c.holds) : nullptr;
  const float* asFloat = c.holds ? std::get_if<float>(&*c.holds) : nullptr;
  const std::string* asText = c.holds ? std::get_if<std::string>(&*c.holds) : nullptr;
  EXPECT_EQ(store->HasKey(c.key), c.holds.has_value());
  EXPECT_EQ(store->GetInt(c.key, -7), asInt ? *asInt : -7);
  EXPECT_EQ(store->GetInt(c.key), asInt ? *asInt : 0);
  EXPECT_EQ(store->GetFloat(c.key, 2.5f), asFloat ? *asFloat : 2.5f);
  EXPECT_EQ(store->GetFloat(c.key), asFloat ? *asFloat : 0.0f);
  EXPECT_EQ(store->GetString(c.key, "none"), asText ? *asText : "none");
  EXPECT_EQ(store->GetString(c.key), asText ? *asText : "");
  // A case that wrote this very key would have replaced the 99, so the check applies to the others
  // alone.
  if (c.key != "neighbour") {
    EXPECT_EQ(store->GetInt("neighbour"), 99);
  }
}

// The whole store read out, carried as text and written into another store of the same
// kind, which loses what it held before.
TEST_P(PreferencesStoreTest, AWholeStoreTravelsAsRowsAndText) {
  const ValueCase& c = std::get<1>(GetParam());
  const std::unique_ptr<PreferencesStore> store = Written(c);
  // Going through JSON text and back brings the awkward values along too, such as the infinite
  // float, the text with a NUL and the empty key.
  const std::vector<PreferenceRow> rows =
      PreferenceRows::FromJson(PreferenceRows::ToJson(store->Rows()));

  std::unique_ptr<PreferencesStore> other = Open("other.db");
  // This key is not among the incoming rows, so it shows whether ReplaceAll clears the store or
  // merges into it.
  other->SetString("stale", "gone");
  other->ReplaceAll(rows);
  if (std::get<0>(GetParam()) == StoreKind::SqliteReopened) {
    other.reset();
    other = Open("other.db");
  }
  EXPECT_FALSE(other->HasKey("stale"));
  EXPECT_EQ(other->HasKey(c.key), store->HasKey(c.key));
  EXPECT_EQ(other->GetInt(c.key, -7), store->GetInt(c.key, -7));
  EXPECT_EQ(other->GetFloat(c.key, 2.5f), store->GetFloat(c.key, 2.5f));
  EXPECT_EQ(other->GetString(c.key, "none"), store->GetString(c.key, "none"));
  EXPECT_EQ(other->GetInt("neighbour"), 99);
  // Comparing the counts catches surplus rows that none of the keyed checks would ask for.
  EXPECT_EQ(other->Rows().size(), store->Rows().size());
}

// Builds names such as "SqliteReopened_EmptyKey". GoogleTest wants them unique and made of
// letters, digits and underscores, so the case's name is used and not its key, which may be empty
// or hold SQL.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<StoreKind, ValueCase>>& info) {
  static const char* const kKinds[] = {"Memory", "Sqlite", "SqliteReopened"};
  return std::string(kKinds[static_cast<int>(std::get<0>(info.param))]) + "_" +
         std::get<1>(info.param).name;
}

// Three kinds times 17 value cases give 51 combinations, and each of the two test bodies above
// runs for all of them.
INSTANTIATE_TEST_SUITE_P(AllStores, PreferencesStoreTest,
                         ::testing::Combine(::testing::Values(StoreKind::Memory, StoreKind::Sqlite,
                                                              StoreKind::SqliteReopened),
                                            ::testing::ValuesIn(kValueCases)),
                         CaseName);

// ---- the SQLite file ---------------------------------------------------------------------

TEST(SqlitePreferencesStoreTest, KeepsEachTypeInItsOwnColumnTypeInAWalFile) {
  TempDir dir;
  const fs::path file = dir / "save.db";
  {
    SqlitePreferencesStore store(file);
    store.SetInt("gold", 5);
    // 0.5 is exact in binary and so prints as 0.5 in the query below; a value like 0.3f would show
    // its rounding error once widened to a double.
    store.SetFloat("bgmvolume", 0.5f);
    store.SetString("lastplayingtime", "637450560000000000");
    // SQLite has no NaN and stores NULL in its place. The kind column still says 1, float, which
    // is how the reopened store can report the key as present and give NaN back.
    store.SetFloat("broken", std::nanf(""));
  }
  RawDatabase raw(file);
  EXPECT_EQ(raw.Query("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.Query("SELECT key, kind, typeof(value), value FROM prefs ORDER BY key"),
            "bgmvolume|1|real|0.5\n"
            "broken|1|null|NULL\n"
            "gold|0|integer|5\n"
            "lastplayingtime|2|text|637450560000000000");

  SqlitePreferencesStore reopened(file);
  EXPECT_TRUE(reopened.HasKey("broken"));
  EXPECT_TRUE(std::isnan(reopened.GetFloat("broken")));
}

TEST(SqlitePreferencesStoreTest, EmptyFilesAreNewSaves) {
  TempDir dir;
  // A zero-byte file, and a database that a run killed during creation left without a table.
  WriteBytes(dir / "zero.db", "");
  // The connection is a temporary that closes at the end of this statement, before the store opens
  // the file.
  RawDatabase(dir / "tableless.db").Execute("PRAGMA journal_mode=WAL");
  for (const char* name : {"zero.db", "tableless.db"}) {
    {
      SqlitePreferencesStore store(dir / name);
      EXPECT_FALSE(store.HasKey("gold"));
      store.SetInt("gold", 12);
    }
    // A new store reads the value back, which shows that the set-up file is a lasting save and not
    // just usable while first open.
    EXPECT_EQ(SqlitePreferencesStore(dir / name).GetInt("gold"), 12) << name;
  }
}

// `make` puts a file at the given path that opening as a save must refuse; it closes what it
// opened before it returns.
struct NotASaveCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

// Writes through the real store, so the result is a valid save until a case damages it. With 400
// keys the names and values alone come to about 20 kB, some 50 bytes each, so the table spreads
// over several pages.
void MakeSave(const fs::path& file, int keys) {
  SqlitePreferencesStore store(file);
  for (int i = 0; i < keys; ++i)
    store.SetString("c_level_" + std::to_string(i), std::string(40, 'v'));
}

// Reads the page size from the SQLite header, a big-endian number at offset 16: bytes 0x10 0x00
// give 4096. The casts keep a byte of 0x80 or more from turning negative, and `bytes` must hold at
// least 18 bytes.
int32_t PageSize(const std::string& bytes) {
  return (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
}

const NotASaveCase kNotASaveCases[] = {
    {"TextFile", [](const fs::path& f) { WriteBytes(f, "gold=100\nnickname=Player\n"); }},
    {"RandomBytes",
     [](const fs::path& f) {
       // The fixed seed yields the same bytes in every run.
       std::mt19937 engine(5);
       std::string bytes(8192, '\0');
       for (char& byte : bytes) byte = static_cast<char>(engine());
       WriteBytes(f, bytes);
     }},
    {"ShortHeader",
     [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16) + "xx"); }},
    {"TruncatedSave",
     [](const fs::path& f) {
       MakeSave(f, 400);
       fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"DamagedPage",
     [](const fs::path& f) {
       MakeSave(f, 400);
       // Page 1 starts at offset 0, so the offset equal to the page size is the start of page 2.
       // Twelve bytes there are overwritten; the header in page 1 and the file's length stay as
       // they were.
       std::string bytes = ReadBytes(f);
       // The header of the table's root page.
       bytes.replace(static_cast<size_t>(PageSize(bytes)), 12, 12, '\xEE');
       WriteBytes(f, bytes);
     }},
    {"OtherProgramsDatabase",
     [](const fs::path& f) {
       // A sound SQLite file, so nothing but its tables shows that it is not a save.
       RawDatabase raw(f);
       raw.Execute(
           "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) "
           "VALUES('hi')");
     }},
    {"OtherProgramsWalDatabase",
     [](const fs::path& f) {
       // Shows that being in WAL mode, as our saves are, does not make a file a save.
       RawDatabase raw(f);
       raw.Execute(
           "PRAGMA journal_mode=WAL; CREATE TABLE notes(body TEXT); INSERT INTO notes "
           "VALUES('hi')");
     }},
    {"PrefsTableOfAnotherShape",
     [](const fs::path& f) {
       // The table has the right name but no kind column, so a check by name alone would let it
       // through.
       RawDatabase raw(f);
       raw.Execute(
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT); INSERT INTO prefs VALUES('gold', "
           "'5')");
     }},
    {"OurTableBesideAnother",
     [](const fs::path& f) {
       MakeSave(f, 1);
       RawDatabase(f).Execute("CREATE TABLE extra(x)");
     }},
    {"ValueOfTheWrongKind",
     [](const fs::path& f) {
       // SQLite takes the insert, so the text under kind 0, integer, has to be noticed when the
       // file is opened.
       MakeSave(f, 1);
       RawDatabase(f).Execute("INSERT INTO prefs VALUES('gold', 0, 'lots')");
     }},
    {"IntegerBeyond32Bits",
     [](const fs::path& f) {
       // 5000000000 fits SQLite's 64-bit integers but lies above 2147483647, the largest value
       // GetInt can return.
       MakeSave(f, 1);
       RawDatabase(f).Execute("INSERT INTO prefs VALUES('gold', 0, 5000000000)");
     }},
    {"BadValueStillInTheLog",
     // Closing must not copy the log of a file we refuse into it.
     [](const fs::path& f) {
       const fs::path source = f.parent_path() / "source.db";
       // This connection has to stay open during the copying: closing the last one would move the
       // log into the database and delete it. The copies therefore leave the bad row, of kind 9,
       // in the "-wal" file alone.
       RawDatabase raw(source);
       raw.Execute(
           "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind "
           "INTEGER "
           "NOT NULL, value) WITHOUT ROWID; INSERT INTO prefs VALUES('gold', 9, 1)");
       fs::copy_file(source, f);
       fs::copy_file(source.string() + "-wal", f.string() + "-wal");
     }},
};

void PrintTo(const NotASaveCase& c, std::ostream* out) {
  *out << c.name;
}

class NotASaveTest : public ::testing::TestWithParam<NotASaveCase> {};

TEST_P(NotASaveTest, OpenThrowsNamingTheFileAndLeavesItAsItWas) {
  TempDir dir;
  const fs::path file = dir / "not-a-save.db";
  GetParam().make(file);
  const std::string before = ReadBytes(file);
  // An empty file counts as a new save, so a case that failed to produce any bytes would test
  // nothing.
  ASSERT_FALSE(before.empty());
  try {
    SqlitePreferencesStore store(file);
    ADD_FAILURE() << "opened " << GetParam().name << " as a save";
  } catch (const SaveError& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    EXPECT_EQ(error.File(), file);
  }
  // Compared inside EXPECT_TRUE so that a mismatch does not print both binary files.
  EXPECT_TRUE(ReadBytes(file) == before) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(Files, NotASaveTest, ::testing::ValuesIn(kNotASaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePreferencesStoreTest, ADirectoryOrAMissingFolderIsASaveError) {
  TempDir dir;
  fs::create_directory(dir / "folder.db");
  EXPECT_THROW(SqlitePreferencesStore(dir / "folder.db"), SaveError);
  // A missing file is a new save, but the folder it belongs in is expected to exist.
  EXPECT_THROW(SqlitePreferencesStore(dir / "missing" / "save.db"), SaveError);
}

// ---- a writer killed at random moments --------------------------------------------------

struct ChildResult {
  // The numbers from the "ack" lines, in the order they were printed.
  std::vector<long long> acks;
  std::vector<std::string> otherLines;
  // As filled in by waitpid, so it has to be read with WIFEXITED, WIFSIGNALED and their
  // companions.
  int status = 0;
};

// A prefs_writer started with `args`, its standard output at the read end of a pipe.
struct Writer {
  pid_t pid = 0;
  int output = -1;
};

// The caller must pass the result to FinishWriter, which closes the pipe and collects the process;
// until then the writer runs on its own. Throws if the pipe or the process cannot be made.
Writer StartWriter(const std::vector<std::string>& args) {
  int pipeEnds[2];
  // Close-on-exec keeps the original ends out of this writer and of those started after it. The
  // copy made by dup2 lacks the flag and stays open as the writer's standard output.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<std::string> argvText{VANGUARD_PROGRAM_prefs_writer};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argvText, so it must be complete before the first is taken and must
  // outlive the spawn.
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Writer writer;
  const int spawned = posix_spawn(&writer.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the test held a write end of its own, reading would never come to an end of file and
  // FinishWriter would hang.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    throw std::runtime_error("cannot start prefs_writer");
  }
  writer.output = pipeEnds[0];
  return writer;
}

// Reads the writer's lines to the end of its output and waits for it. It is killed after
// `killAfter` from now when given, else once it has acknowledged `killAtAck` writes (never
// when 0). Lines still in the pipe after the kill are acknowledgements too, so the pipe is
// read to its end.
ChildResult FinishWriter(Writer writer, std::optional<std::chrono::microseconds> killAfter,
                         size_t killAtAck) {
  ChildResult result;
  bool killed = false;
  if (killAfter) {
    // Nothing is read during the sleep. A writer that fills the pipe simply blocks until the kill,
    // and what it wrote waits to be read below.
    std::this_thread::sleep_for(*killAfter);
    kill(writer.pid, SIGKILL);
    killed = true;
  }
  std::string pending;
  char buffer[4096];
  ssize_t length = 0;
  while ((length = read(writer.output, buffer, sizeof buffer)) > 0) {
    pending.append(buffer, static_cast<size_t>(length));
    size_t end = 0;
    // A read may end in the middle of a line: "ack 1\nack" yields one line and leaves "ack"
    // pending for the next chunk. A last line cut short is never counted as an acknowledgement.
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.rfind("ack ", 0) == 0) {
        result.acks.push_back(std::stoll(line.substr(4)));
      } else {
        result.otherLines.push_back(line);
      }
      // `killed` makes sure the signal is sent once, while the outer loop goes on emptying the
      // pipe.
      if (!killed && killAtAck > 0 && result.acks.size() >= killAtAck) {
        kill(writer.pid, SIGKILL);
        killed = true;
      }
    }
  }
  close(writer.output);
  // Waiting comes after the end of output, because a writer blocked on a full pipe would never
  // exit. It also keeps finished writers from staying behind as zombies.
  waitpid(writer.pid, &result.status, 0);
  return result;
}

ChildResult RunWriter(const std::vector<std::string>& args,
                      std::optional<std::chrono::microseconds> killAfter, size_t killAtAck) {
  return FinishWriter(StartWriter(args), killAfter, killAtAck);
}

TEST(SqlitePreferencesStoreTest, EveryAcknowledgedWriteSurvivesAKillAtAnyMoment) {
  TempDir dir;
  const fs::path file = dir / "save.db";
  // The trace names the seed on failure. The same seed repeats the drawn delays and counts, though
  // where a timed kill lands still depends on the machine.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 engine(seed);
  std::vector<long long> acknowledged;
  int runsWithAcks = 0;
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Every third run dies after a random moment (the first one likely while creating the
    // file), the others after a random number of acknowledged writes.
    std::optional<std::chrono::microseconds> killAfter;
    size_t killAtAck = 0;
    if (run % 3 == 0) {
      killAfter = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(engine));
    } else {
      killAtAck = std::uniform_int_distribution<size_t>(1, 1500)(engine);
    }
    // Each run numbers its writes from its own million, so run 3 starts at k3000000 and keys of
    // different runs do not meet.
    const long long first = run * 1'000'000LL;
    const ChildResult child =
        RunWriter({file.string(), "loop", std::to_string(first)}, killAfter, killAtAck);
    // In "loop" mode the writer is meant to run until killed, so any other ending means it failed
    // by itself.
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL)
        << "the writer ended on its own, status " << child.status;
    ASSERT_TRUE(child.otherLines.empty()) << child.otherLines.front();
    acknowledged.insert(acknowledged.end(), child.acks.begin(), child.acks.end());
    runsWithAcks += !child.acks.empty();

    // A kill may come before the file is made. That is fine only if no write was acknowledged in
    // this run or an earlier one.
    if (!fs::exists(file)) {
      ASSERT_TRUE(acknowledged.empty());
      continue;
    }
    EXPECT_EQ(RawDatabase(file).Query("PRAGMA integrity_check"), "ok");
    const SqlitePreferencesStore store(file);
    // Goes through the writes of all runs so far, so a later crash or recovery that lost older
    // data is caught too. The default of -1 equals none of the numbers.
    for (long long i : acknowledged) {
      ASSERT_EQ(store.GetInt("k" + std::to_string(i), -1), i)
          << "acknowledged write " << i << " is lost";
    }
    if (!child.acks.empty()) {
      // The stored number may be ahead of the last acknowledgement, since the kill can fall
      // between a write and its "ack" line.
      EXPECT_GE(std::stoll(store.GetString("last")), child.acks.back());
    }
  }
  // Runs 1, 2, 4, 5, 7 and 8 are killed only after at least one acknowledgement, which makes six;
  // the four timed runs may add more or none.
  EXPECT_GE(runsWithAcks, 6);
}

// Processes that open one new save at the same moment: one of them sets the file up and
// the others take it as they find it; none fails on the other's half-made file. (The game
// lets only one process use a save folder; the store holds this on its own.)
TEST(SqlitePreferencesStoreTest, ProcessesOpeningOneNewSaveAtOnceAllGetToWrite) {
  constexpr int kWriters = 6;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    const fs::path file = dir / "save.db";
    std::vector<Writer> writers;
    for (int i = 0; i < kWriters; ++i) {
      // All are started before any output is read, so they compete for the new file. Separate
      // number ranges keep one writer from overwriting another's keys.
      writers.push_back(StartWriter({file.string(), "loop", std::to_string(i * 1'000'000LL)}));
    }
    std::vector<long long> acknowledged;
    for (Writer& writer : writers) {
      // Each writer is killed after its first acknowledged write. One that could not open the file
      // would end by itself, and its status would show no SIGKILL.
      const ChildResult child = FinishWriter(writer, std::nullopt, 1);
      EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL)
          << "a writer could not open the new save, status " << child.status;
      acknowledged.insert(acknowledged.end(), child.acks.begin(), child.acks.end());
    }
    ASSERT_GE(acknowledged.size(), static_cast<size_t>(kWriters));
    const SqlitePreferencesStore store(file);
    for (long long i : acknowledged) {
      EXPECT_EQ(store.GetInt("k" + std::to_string(i), -1), i) << "write " << i << " is lost";
    }
  }
}

TEST(SqlitePreferencesStoreTest, AWriteThatCannotReachTheDiskIsNotReportedAsDone) {
  TempDir dir;
  const fs::path file = dir / "save.db";
  // Files capped at 256 KiB: the log fills up after a few dozen 4 KiB texts.
  const ChildResult child =
      RunWriter({file.string(), "fill", std::to_string(256 * 1024)}, std::nullopt, 0);
  // No kill was asked for, so the writer has to come through the failed write and finish with
  // status 0.
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
      << "status " << child.status;
  ASSERT_FALSE(child.acks.empty());
  ASSERT_EQ(child.otherLines.size(), 1u);
  // The write that fails must be the one right after the last acknowledged: if that was 41, the
  // line reads "failed 42 kept".
  EXPECT_EQ(child.otherLines[0], "failed " + std::to_string(child.acks.back() + 1) + " kept");

  EXPECT_EQ(RawDatabase(file).Query("PRAGMA integrity_check"), "ok");
  const SqlitePreferencesStore store(file);
  const long long last = child.acks.back();
  // The text expected for write number n is 4096 times the letter 'a' + n % 26, then n itself; for
  // 30 that is 4096 times 'e' and "30". Finding the last acknowledged text shows that the failed
  // write left no trace.
  EXPECT_EQ(store.GetString("big"),
            std::string(4096, static_cast<char>('a' + last % 26)) + std::to_string(last));
}

// A backup is the save as it stood when taken, writes still in the write-ahead log
// included, and it opens as a save of its own; later writes do not reach it.
TEST(SaveBackupsTest, OneADayOneBeforeEachImportTheNewestEightKept) {
  TempDir dir;
  SqlitePreferencesStore save(dir / "save.db");
  save.SetInt("gold", 100);
  const fs::path folder = dir / "backups";
  fs::create_directories(folder);
  // These two files do not carry a backup's name, so they must be neither listed nor deleted when
  // old backups are cleared away.
  WriteBytes(folder / "notes.txt", "mine");
  WriteBytes(folder / "save-old.db", "not a backup's name");
  SaveBackups backups(folder);
  const DateTime day = *DateTime::TryCreate(2026, 3, 1, 9, 0, 0);

  const std::optional<fs::path> first = backups.MakeDaily(save, day);
  ASSERT_TRUE(first);
  save.SetInt("gold", 200);
  // 9:00 plus 14 hours is 23:00 on the same day, so no second daily copy is made; a full 24 hours
  // later one is.
  EXPECT_FALSE(backups.MakeDaily(save, day.AddTicks(14 * TimeSpan::TicksPerHour)));
  EXPECT_EQ(SqlitePreferencesStore(*first).GetInt("gold"), 100);
  const std::optional<fs::path> next = backups.MakeDaily(save, day.AddTicks(TimeSpan::TicksPerDay));
  ASSERT_TRUE(next);
  EXPECT_EQ(SqlitePreferencesStore(*next).GetInt("gold"), 200);
  EXPECT_EQ(backups.List(), (std::vector<fs::path>{*first, *next}));

  // Imports in the same second each keep their own copy, and the oldest go first.
  const DateTime later = day.AddTicks(2 * TimeSpan::TicksPerDay);
  // Two daily copies and seven from imports make nine, one more than is kept. The first daily copy
  // therefore goes and the second becomes the oldest.
  for (int i = 0; i < 7; ++i) backups.MakeBeforeImport(save, later);
  const std::vector<fs::path> kept = backups.List();
  ASSERT_EQ(kept.size(), SaveBackups::kept);
  EXPECT_EQ(kept.front(), *next);
  EXPECT_FALSE(fs::exists(*first));
  EXPECT_EQ(ReadBytes(folder / "notes.txt"), "mine");
  EXPECT_TRUE(fs::exists(folder / "save-old.db"));
  for (const fs::path& file : kept) EXPECT_FALSE(fs::exists(file.string() + ".part")) << file;
}

TEST(SaveBackupsTest, ACopyCannotBeWrittenIsASaveErrorNamingItAndLeavesNoPart) {
  TempDir dir;
  SqlitePreferencesStore save(dir / "save.db");
  // The parent folder does not exist, and the failed copy must not create it.
  const fs::path target = dir / "missing" / "copy.db";
  try {
    save.CopyTo(target);
    ADD_FAILURE() << "no error";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.File(), target);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Replacing is whole: keys the incoming save lacks go, in memory and on disk alike.
TEST(SqlitePreferencesStoreTest, ReplaceWithTakesTheOtherSaveWhole) {
  TempDir dir;
  SqlitePreferencesStore save(dir / "save.db");
  save.SetInt("gold", 5);
  save.SetString("nickname", "Old");
  {
    // The other save closes at the end of this block, so the checks below show that nothing still
    // depends on it.
    SqlitePreferencesStore other(dir / "other.db");
    other.SetInt("gold", 9000);
    other.SetFloat("sfxvolume", 0.5f);
    save.ReplaceWith(other);
  }
  const auto expectReplaced = [](const SqlitePreferencesStore& store) {
    EXPECT_EQ(store.GetInt("gold"), 9000);
    EXPECT_EQ(store.GetFloat("sfxvolume"), 0.5f);
    EXPECT_FALSE(store.HasKey("nickname"));
  };
  expectReplaced(save);
  // Written after the replacement, this shows that the store still saves to its file and has not
  // been left attached to the other one.
  save.SetInt("lastplayingstage", 3);
  const SqlitePreferencesStore reopened(dir / "save.db");
  expectReplaced(reopened);
  EXPECT_EQ(reopened.GetInt("lastplayingstage"), 3);
}

// A failed replacement changes nothing, in memory or on disk: here another program's
// trigger refuses one of the rows halfway through.
TEST(SqlitePreferencesStoreTest, AReplacementThatFailsHalfwayLeavesTheSaveAsItWas) {
  TempDir dir;
  SqlitePreferencesStore save(dir / "save.db");
  save.SetInt("gold", 5);
  save.SetString("nickname", "Old");
  RawDatabase(dir / "save.db")
      .Execute(
          "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // If the rows go in as listed, gold is already 9000 when poison is refused, so finding 5
  // afterwards takes an undone transaction. The getters check the store's answers and the raw
  // query checks the file.
  EXPECT_THROW(save.ReplaceAll({{"gold", 9000}, {"poison", 1}, {"gem", 3}}), SaveError);
  EXPECT_EQ(save.GetInt("gold"), 5);
  EXPECT_EQ(save.GetString("nickname"), "Old");
  EXPECT_FALSE(save.HasKey("gem"));
  EXPECT_EQ(RawDatabase(dir / "save.db").Query("SELECT key, value FROM prefs ORDER BY key"),
            "gold|5\nnickname|Old");
  // And the save goes on taking writes.
  save.SetInt("gold", 6);
  EXPECT_EQ(RawDatabase(dir / "save.db").Query("SELECT value FROM prefs WHERE key = 'gold'"), "6");
}

TEST(SaveImportTest, BacksUpTheSaveAsItWasThenReplacesIt) {
  TempDir dir;
  SqlitePreferencesStore save(dir / "save.db");
  save.SetInt("gold", 5);
  SaveImport import(save, dir / "backups");
  const DateTime now = *DateTime::TryCreate(2026, 3, 1, 9, 0, 0);
  const fs::path backup = import.Replace({{"gold", 9000}}, now);
  EXPECT_EQ(save.GetInt("gold"), 9000);
  // The backup holds the 5 from before the import, so it must be taken before the rows are
  // replaced.
  EXPECT_EQ(SqlitePreferencesStore(backup).GetInt("gold"), 5);
  EXPECT_EQ(SaveBackups(dir / "backups").List(), std::vector<fs::path>{backup});

  // Without its backup, nothing is replaced.
  fs::remove_all(dir / "backups");
  // With a plain file in the folder's place the backup cannot be made, so gold must keep the 9000
  // of the first import and not become 1.
  WriteBytes(dir / "backups", "a file where the folder should be");
  EXPECT_THROW(import.Replace({{"gold", 1}}, now), std::exception);
  EXPECT_EQ(save.GetInt("gold"), 9000);
}

TEST(PreferenceRowsTest, FloatsJsonCannotHoldTravelAsText) {
  const std::vector<PreferenceRow> rows = PreferenceRows::FromJson(
      PreferenceRows::ToJson({{"a", std::numeric_limits<float>::quiet_NaN()},
                              {"b", std::numeric_limits<float>::infinity()},
                              {"c", 0.3f}}));
  ASSERT_EQ(rows.size(), 3u);
  // NaN is unequal even to itself, so it needs isnan, while infinity and 0.3f must come back
  // exactly.
  EXPECT_TRUE(std::isnan(std::get<float>(rows[0].value)));
  EXPECT_EQ(std::get<float>(rows[1].value), std::numeric_limits<float>::infinity());
  EXPECT_EQ(std::get<float>(rows[2].value), 0.3f);
}

// Only what ToJson writes is a save; anything else is refused with the reason.
TEST(PreferenceRowsTest, RefusesTextThatIsNotASaveNamingWhy) {
  // Stops right after "rows":, so each case adds the value and the closing brace; head + "{}}"
  // gives an object where an array is needed.
  const std::string head = R"({"format":"endless-vanguard-save","version":1,"rows":)";
  // `why` is a part of the message that must appear. Some values miss narrowly: 2147483648 is one
  // above the largest 32-bit integer, 1e300 is too large for a float, and 0.1 is refused because
  // no float equals it exactly, so it cannot have come from a stored float.
  const struct {
    std::string text;
    std::string why;
  } kCases[] = {
      {"", "not JSON"},
      {"[1, 2", "not JSON"},
      {"[]", "not a save of this game"},
      {R"({"format":"another-game","version":1,"rows":[]})", "not a save of this game"},
      {R"({"format":"endless-vanguard-save","version":2,"rows":[]})", "another version"},
      {head + "{}}", "no rows"},
      {head + R"([{"key":"gold","value":1}]})", "not {"},
      {head + R"([{"key":"gold","kind":3,"value":1}]})", "kind of \"gold\""},
      {head + R"([{"key":"gold","kind":0,"value":"lots"}]})", "32-bit integer"},
      {head + R"([{"key":"gold","kind":0,"value":2147483648}]})", "32-bit integer"},
      {head + R"([{"key":"gold","kind":0,"value":1.5}]})", "32-bit integer"},
      {head + R"([{"key":"bgm","kind":1,"value":1e300}]})", "not a float"},
      {head + R"([{"key":"bgm","kind":1,"value":0.1}]})", "not a float"},
      {head + R"([{"key":"name","kind":2,"value":7}]})", "not a text"},
      {head + R"([{"key":"gold","kind":0,"value":1},{"key":"gold","kind":0,"value":2}]})", "twice"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      PreferenceRows::FromJson(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const PreferenceRows::Refused& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.why), std::string::npos) << refused.what();
    }
  }
  // The same head with an empty array is accepted, so the refusals built on it come from the rows
  // and not from the head.
  EXPECT_TRUE(PreferenceRows::FromJson(head + "[]}").empty());
}

}  // namespace
}  // namespace vanguard
