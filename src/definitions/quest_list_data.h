#pragma once

#include <vector>

#include "definitions/quest_data.h"

namespace vanguard {

// The quests in the order they are played: quest number i is list[i].
struct QuestListData {
  std::vector<QuestData> list;
};

}  // namespace vanguard
