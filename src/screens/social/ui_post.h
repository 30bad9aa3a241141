#pragma once

#include <cstddef>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class ScrollView;
class Text;
class UIPostCell;

// The mailbox: the items the backend client has cached, one row each. Rows are made as
// more items come than ever before and are reused, never destroyed.
class UIPost final : public Component {
 public:
  // Builds the popup, hidden, as a full-screen child of `parent`, registers it as the
  // "post" screen while it lives (the main screen opens it once the items are fetched)
  // and answers its component.
  static UIPost& Create(GameObject& parent);

  // Fills the rows from the cache as it is now, then shows the popup.
  void Show();
  bool BackButtonClicked();
  void OnClickClose();

  ScrollView* scrollView = nullptr;
  std::vector<UIPostCell*> cells;
  // Says so when there is nothing to collect.
  Text* textEmpty = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Grows the rows (the row factory stands in for a template object) and fits the
  // scrolled content to `count` of them.
  void EnsureCells(std::size_t count);

  Subscription closeClicked_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
