#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vanguard {

// A content file that cannot be used. The message names the file (and the field, when
// the fault is inside a record), so that a start-up failure points the author at it.
class ResourceError final : public std::runtime_error {
 public:
  ResourceError(std::string file, std::string field, const std::string& message);

  const std::string& File() const { return file_; }
  const std::string& Field() const { return field_; }

 private:
  std::string file_;
  std::string field_;
};

// One definition record as authored: its asset name (the file name without extension),
// the file it came from and its parsed JSON body.
struct ResourceRecord {
  std::string assetName;
  std::filesystem::path file;
  nlohmann::json body;
};

// Loads the authored JSON records under the content root ("data/").
class Resources final {
 public:
  explicit Resources(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }

  // Every record of a folder ("Character/"), ordered by asset name, so that the load
  // order is the same from one run to the next. A missing folder yields no records.
  // Throws ResourceError naming the file when one does not parse.
  std::vector<ResourceRecord> LoadAll(std::string_view folder) const;

  // The one record of a name ("Quest/QuestListData"); throws ResourceError when it is
  // missing or does not parse.
  ResourceRecord Load(std::string_view name) const;

  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path root_;
};

}  // namespace vanguard
