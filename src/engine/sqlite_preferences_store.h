#pragma once

#include <filesystem>
#include <memory>

#include "engine/memory_preferences_store.h"
#include "engine/preferences_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vanguard {

// The player's save: one SQLite file with one table, in WAL mode with synchronous=NORMAL,
// so that each set is one small append that survives the process being killed at any
// moment (a power cut may lose the last writes, never the file). Every value is loaded at
// open, so reads never touch the disk.
//
// Opening a file that is not a save of ours (not SQLite, damaged, or another program's
// database) throws SaveError and leaves the file exactly as it was. A set that cannot be
// written (disk full, read-only, locked) throws SaveError too, and the value in memory
// stays what the file holds; the caller treats it as fatal.
class SqlitePreferencesStore final : public PreferencesStore {
 public:
  explicit SqlitePreferencesStore(std::filesystem::path file);
  ~SqlitePreferencesStore() override;
  SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
  SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  void SetInt(std::string_view key, int32_t value) override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  void SetFloat(std::string_view key, float value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  std::vector<PreferenceRow> Rows() const override;
  // In one transaction. Throws SaveError.
  void ReplaceAll(const std::vector<PreferenceRow>& rows) override;

  const std::filesystem::path& File() const { return file_; }

  // Writes a copy of the whole save to `file` by SQLite's online backup, so the copy is
  // consistent even while this store keeps writing. The copy appears under its name only
  // once complete; a file already there is replaced. Throws SaveError naming `file`.
  void CopyTo(const std::filesystem::path& file) const;
  // Replaces every value with those of `other` (ReplaceAll of its rows).
  void ReplaceWith(const SqlitePreferencesStore& other);

 private:
  struct DatabaseCloser {
    void operator()(sqlite3* database) const;
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

  [[noreturn]] void Fail(std::string_view problem) const;
  // A statement that only reads failed: the file is not SQLite, or it is damaged.
  [[noreturn]] void FailReading() const;
  Statement Prepare(std::string_view sql) const;
  // Reads the schema and answers whether the file is still empty; throws if it is not ours.
  bool CheckSchema() const;
  void CheckIntegrity() const;
  void LoadValues();
  void Execute(std::string_view sql) const;
  // Binds the key and kind, runs the upsert whose value is already bound, and throws
  // when it did not commit.
  void Commit(std::string_view key, int kind);
  // Binds the value and commits it, leaving the values in memory alone.
  void Write(const PreferenceRow& row);
  void WriteInt(std::string_view key, int32_t value);
  void WriteFloat(std::string_view key, float value);
  void WriteText(std::string_view key, std::string_view text);

  std::filesystem::path file_;
  std::unique_ptr<sqlite3, DatabaseCloser> database_;
  Statement upsert_;
  MemoryPreferencesStore values_;
};

}  // namespace vanguard
