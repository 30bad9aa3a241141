#pragma once

#include <filesystem>
#include <iosfwd>

#include "engine/date_time.h"

namespace vanguard {

// --export-save and --import-save: moving a save between computers by hand. Both take the
// data folder as the game does (refused while a game plays it) and say what they did or
// why they did nothing; the answer is the program's exit status.
class SaveFileCommands final {
 public:
  // Refuses a file already there rather than overwrite what may be another save.
  static int Export(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                    std::ostream& out, std::ostream& err);
  // A file that is not our save is refused, with the reason, and nothing changes. Else the
  // current save is backed up first and then replaced whole, in one transaction.
  static int Import(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                    DateTime now, std::ostream& out, std::ostream& err);
};

}  // namespace vanguard
