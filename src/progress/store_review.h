#pragma once

namespace vanguard {

// The store's in-app review, as the game asks for it. An installation is asked at most
// once ("inappreview" in the save), whichever moment asks first: the third rebirth ever,
// the boss reward popup closed often enough, the end of a summon.
class StoreReview final {
 public:
  // Asks the platform's review service for its flow: the request, then the launch with
  // the store's answer. A refused request ends silently; the store decides, not us.
  static void Ask();
  // Asks only while the save has no "inappreview" key, and then writes it. Answers
  // whether it asked.
  static bool AskOnce();
};

}  // namespace vanguard
