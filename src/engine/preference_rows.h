#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/preferences_store.h"

namespace vanguard {

// A whole save as text, to travel where a file cannot (a transfer through the backend):
// {"format": "endless-vanguard-save", "version": 1, "rows": [{"key", "kind", "value"}]},
// the kinds numbered as the save file numbers them (0 integer, 1 float, 2 text). A float
// that JSON cannot hold (NaN, an infinity) travels as the text "nan", "inf" or "-inf".
class PreferenceRows final {
 public:
  // Text that is not a save in this form; what() says why.
  class Refused final : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  static std::string ToJson(const std::vector<PreferenceRow>& rows);
  // Only what ToJson writes: one value a key, each of its kind and range. Throws Refused.
  static std::vector<PreferenceRow> FromJson(std::string_view text);
};

}  // namespace vanguard
