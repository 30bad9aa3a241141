#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class Button;
class GameObject;
class Image;
class Text;
class TimedBuff;

// The button of one timed buff: its timer group with the countdown, and the image that is
// lit while the switch is on. A tap flips a running buff on or off and offers a video for
// one that has run out (or nearly so). The countdown runs only while the button is shown.
class UIBuffButton final : public Component {
 public:
  // Builds the button, centred `position` away from the centre of `parent`.
  static UIBuffButton& Create(GameObject& parent, const TimedBuff& buff, std::string name,
                              Vector2 position, const char* icon, std::string caption,
                              const char* hintKey);

  // Brings the group, countdown and image up to date, and the time scale with them for
  // game speed.
  void UpdateBuff();
  void OnClick();

  const TimedBuff* buff = nullptr;
  GameObject* objectTime = nullptr;
  Text* textTime = nullptr;
  Image* imageEnabled = nullptr;
  // In the timer's place while the buff has run out: a tap plays a video.
  GameObject* objectVideo = nullptr;
  Button* button = nullptr;

 protected:
  // Whoever brought the button up to date may have done it before the button itself was
  // shown (its screen is enabled before its children), when no countdown can start.
  void OnEnable() override;
  void OnDestroy() override;

 private:
  Routine UpdateBuffRoutine();
  // Writes the time left; false once there is none.
  bool ShowTimeLeft();
  void ShowSwitch(bool enabled);

  // A video outlives the scene that asked for it; its reward still counts, but only a
  // button that is still there shows it.
  std::shared_ptr<UIBuffButton*> alive_ = std::make_shared<UIBuffButton*>(this);

  RoutineHandle countdown_;
  Subscription clicked_;
};

}  // namespace vanguard
