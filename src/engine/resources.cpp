/*
 * Turns JSON files under a root folder into records. LoadAll lists one folder and sorts it, Load
 * builds a single path, and both pass through ReadRecord, which reads and parses the file.
 * Failures to open, read or parse leave as ResourceError with the file path and an empty field.
 * Exists only looks for the file and does not check that it parses.
 */
#include "engine/resources.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

namespace vanguard {
namespace {

constexpr std::string_view kExtension = ".json";

std::string Describe(const std::string& file, const std::string& field,
                     const std::string& message) {
  std::string text = file + ": ";
  if (!field.empty()) text += "field '" + field + "': ";
  return text + message;
}

// The parser's own text starts with an exception tag that means nothing to an author;
// what follows it carries the line and column.
std::string ParserMessage(const nlohmann::json::parse_error& error) {
  std::string_view text = error.what();
  if (const size_t end = text.find("] "); text.starts_with("[json.") && end != text.npos) {
    text.remove_prefix(end + 2);
  }
  return std::string(text);
}

ResourceRecord ReadRecord(const std::filesystem::path& file, std::string assetName) {
  // One read of the whole file and one parse: start-up loads every definition this way.
  std::ifstream stream(file, std::ios::binary | std::ios::ate);
  if (!stream) throw ResourceError(file.string(), "", "cannot be opened");
  // The stream was opened at its end, so tellg gives the file size.
  std::string text(static_cast<size_t>(stream.tellg()), '\0');
  stream.seekg(0);
  // An empty file passes this zero-byte read and is reported by the parser instead.
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    throw ResourceError(file.string(), "", "cannot be read");
  }
  try {
    return {std::move(assetName), file, nlohmann::json::parse(text)};
  } catch (const nlohmann::json::parse_error& error) {
    throw ResourceError(file.string(), "", ParserMessage(error));
  }
}

}  // namespace

ResourceError::ResourceError(std::string file, std::string field, const std::string& message)
    : std::runtime_error(Describe(file, field, message)),
      file_(std::move(file)),
      field_(std::move(field)) {}

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

std::vector<ResourceRecord> Resources::LoadAll(std::string_view folder) const {
  const std::filesystem::path directory = root_ / folder;
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) return {};

  std::vector<std::pair<std::string, std::filesystem::path>> files;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == kExtension && it->is_regular_file(error)) {
      files.emplace_back(it->path().stem().string(), it->path());
    }
  }
  // A listing that breaks off partway throws, so the caller does not take a partial set for the
  // whole folder.
  if (error) throw ResourceError(directory.string(), "", "cannot be listed: " + error.message());

  // Pairs compare by asset name first, which fixes the order whatever the directory gives.
  std::sort(files.begin(), files.end());
  std::vector<ResourceRecord> records;
  records.reserve(files.size());
  for (auto& [assetName, file] : files) records.push_back(ReadRecord(file, std::move(assetName)));
  return records;
}

ResourceRecord Resources::Load(std::string_view name) const {
  std::filesystem::path file = root_ / (std::string(name) + std::string(kExtension));
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    throw ResourceError(file.string(), "", "missing");
  }
  // The folder is dropped from the asset name: "Quest/QuestListData" yields "QuestListData".
  return ReadRecord(file, file.stem().string());
}

bool Resources::Exists(std::string_view name) const {
  std::error_code error;
  return std::filesystem::is_regular_file(root_ / (std::string(name) + std::string(kExtension)),
                                          error);
}

}  // namespace vanguard
