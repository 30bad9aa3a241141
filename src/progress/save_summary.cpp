#include "progress/save_summary.h"

#include <string>

#include "engine/preferences_store.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"

namespace vanguard {

SaveSummary SaveSummary::Of(const PreferencesStore& save) {
  SaveSummary summary;
  summary.stage = save.GetInt(SaveKeys::lastPlayingStage, 1);
  summary.best = save.GetInt(SaveKeys::lastClearedStage, 1);
  summary.gold = save.GetInt(SaveKeys::gold, 0);
  // By the saved copies, so that it needs no content: a hero is owned from its first copy,
  // and the starters own theirs until a count is saved.
  const std::string countPrefix = SaveKeys::Of(SaveKeys::countKey, "");
  for (const PreferenceRow& row : save.Rows()) {
    const auto* count = std::get_if<int32_t>(&row.value);
    if (count && *count >= 1 && row.key.starts_with(countPrefix)) ++summary.heroes;
  }
  for (const int32_t id :
       {UserData::firstCharacterId, UserData::secondCharacterId, UserData::thirdCharacterId}) {
    if (!save.HasKey(SaveKeys::Of(SaveKeys::countKey, id))) ++summary.heroes;
  }
  return summary;
}

}  // namespace vanguard
