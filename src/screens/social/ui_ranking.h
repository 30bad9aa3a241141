#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"
#include "online/server_master.h"

namespace vanguard {

class ScrollView;
class UIRankingCell;

// The ranking: the top of the table by highest cleared stage as the backend client has
// cached it, each row with the party that reached it, and the player's own row below.
class UIRanking final : public Component {
 public:
  // Enough rows for a whole fetch.
  static constexpr int32_t rowCount = ServerMaster::totalRankerCount;

  // Builds the screen, hidden, as a full-screen child of `parent`, registers it as the
  // "ranking" screen while it lives (the main screen opens it once the table is fetched)
  // and answers its component.
  static UIRanking& Create(GameObject& parent);

  void Show();
  // The own row: nickname, LastClearedStage and the party now fighting, at myRank.
  void RefreshMyRank();
  bool BackButtonClicked();
  void OnClickClose();

  ScrollView* scrollView = nullptr;
  UIRankingCell* myCell = nullptr;
  std::vector<UIRankingCell*> cells;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RefreshRows();

  Subscription closeClicked_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
