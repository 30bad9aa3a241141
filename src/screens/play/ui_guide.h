#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"

namespace vanguard {

class Button;
class GameObject;
class Text;

// The first-start guide: a few steps that point at the real buttons a new player needs
// first (level a hero up, call the boss, open the summons), each ended by doing it there.
// It is shown once: the step reached is saved as soon as it is reached, so a restart goes
// on from there, and the end or a skip is saved for good.
//
// It takes no tap but on its own skip button, which sits over the battle where no button
// is, and it stands aside while anything covers the button it points at (a popup, the
// lower panel, a video), so it never stands between the player and a screen.
class UIGuide final : public Component {
 public:
  enum class Step : int32_t { LevelUp = 0, CallBoss = 1, OpenSummons = 2, Done = 3 };
  static constexpr int32_t stepCount = 3;
  // Above the main screen and its popups, below the summon result and the toasts.
  static constexpr int32_t sortingOrder = 20;
  // How often it looks whether the button it points at is in reach.
  static constexpr float lookSeconds = 0.1f;

  // The guide of the scene; set on creation, cleared when it goes.
  static inline UIGuide* instance = nullptr;

  // Builds the guide on a canvas of its own, pointing at the buttons under `hub` (the main
  // screen's root, which holds the shop too).
  static UIGuide& Create(GameObject& hub);

  UIGuide() = default;
  ~UIGuide() override;

  // The step the save is at. A save from before the guide that has already been played
  // (a boss beaten, a rebirth) counts as done: that player knows the way.
  static Step SavedStep();

  Step step() const { return step_; }
  // Ends the guide for good, as its skip button does.
  void Skip();
  // Shows `step` for a picture of it, saving nothing.
  void Preview(Step step);

  GameObject* objectBubble = nullptr;
  // The outline around the button the step points at, and the hand beside it.
  GameObject* objectFrame = nullptr;
  GameObject* objectArrow = nullptr;
  Text* textStep = nullptr;
  Text* textMessage = nullptr;
  Button* buttonSkip = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // The step's action happened: the next step is saved and shown.
  void Reached(Step done);
  void Show(Step step);
  void Look();

  GameObject* hub_ = nullptr;
  Step step_ = Step::Done;
  float sinceLook_ = 0.0f;
  // Where the hand points from, before its bob.
  float arrowX_ = 0.0f;
  float arrowY_ = 0.0f;
  float bobX_ = 0.0f;
  float bobY_ = 0.0f;
  SubscriptionSet whileShown_;
  Subscription skipClicked_;
};

}  // namespace vanguard
