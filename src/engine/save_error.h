#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vanguard {

// The local save cannot be used: the file is not a save of this game, it is damaged, or a
// write did not reach it. A fatal set-up error: the program reports it and stops, and
// the message names the file.
class SaveError final : public std::runtime_error {
 public:
  SaveError(const std::filesystem::path& file, std::string_view problem)
      : std::runtime_error("save file \"" + file.string() + "\": " + std::string(problem)),
        file_(file) {}

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace vanguard
