#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "battle/battle_toasts.h"
#include "engine/component.h"
#include "engine/date_time.h"
#include "progress/toasts.h"

namespace vanguard {

class CanvasGroup;
class GameObject;
class Text;

// The scene's toasts: short notices that animate in, stay a moment and leave without any
// input. The normal toast is one centred banner; the colour toasts are three banners
// that sweep across for battle announcements, each on its own so that two colours can
// show at once; the drop toast is a ticker fed from a short queue (highlighted chat).
// While it lives it is also the presenter of the player record's notices and of the
// battle's announcements.
class UIToastMessage final : public Component, public Toasts, public BattleToasts {
 public:
  enum class ColorType : int32_t { Red = 0, Yellow = 1, Purple = 2 };

  // Placements inside the 750 x 1334 design canvas and the animation timings.
  static constexpr float normalStartY = 300.0f;
  static constexpr float normalEndY = 400.0f;
  static constexpr float normalPopSeconds = 0.2f;
  static constexpr float normalRiseSeconds = 1.0f;
  static constexpr float normalFadeSeconds = 0.2f;
  static constexpr float colorOffscreenX = 3000.0f;
  static constexpr float colorDriftX = 1.0f;
  static constexpr float colorStepSeconds = 0.5f;
  static constexpr float dropStartX = 5000.0f;
  static constexpr float dropStepSeconds = 1.0f;
  // Drop toasts are taken only this long after the scene's toasts were made.
  static constexpr double dropQuietSeconds = 60.0;
  static constexpr size_t dropQueueLimit = 10;

  // Builds the toast canvas with its banners as a root of the active scene and answers
  // its component, which is then `instance`.
  static UIToastMessage& Create();

  UIToastMessage();
  ~UIToastMessage() override;

  // Cuts off a normal toast still showing and starts again with this text.
  void ShowNormal(std::string_view message) override;
  // Sweeps `message` across in the banner of that colour (any value but Red and Yellow
  // gives the purple one); `taskDone`, when given, runs once the banner has left.
  void ShowColor(ColorType type, std::string message, std::function<void()> taskDone = {});
  void ShowColor(BattleToasts::ColorType type, std::string_view message) override;
  // Queues a ticker line; lost without notice in the scene's first minute or while the
  // queue is full.
  void AddShowDropList(std::string message);
  // Puts one ticker line on screen; the queue pump calls it.
  void ShowDrop(std::string message);

  static inline UIToastMessage* instance = nullptr;

  DateTime dropEnableTime;
  GameObject* objectNormal = nullptr;
  Text* textNormal = nullptr;
  CanvasGroup* canvasGroupNormal = nullptr;
  GameObject* objectRed = nullptr;
  Text* textRed = nullptr;
  GameObject* objectYellow = nullptr;
  Text* textYellow = nullptr;
  GameObject* objectPurple = nullptr;
  Text* textPurple = nullptr;
  GameObject* objectDrop = nullptr;
  Text* textDrop = nullptr;
  std::deque<std::string> dropMessages;
  bool isDropMessaging = false;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Forget();

  // The presenters that were registered before this one, put back when this one goes.
  Toasts* previousPresenter_ = nullptr;
  BattleToasts* previousBattlePresenter_ = nullptr;
};

}  // namespace vanguard
