/*
 * Lights an overlay and fades it to transparent, or hides it when motion is off.
 */
#include "presentation/screen_flash.h"

#include "engine/game_object.h"
#include "engine/tween.h"
#include "engine/ui/graphic.h"
#include "progress/accessibility_settings.h"

namespace vanguard {

bool ScreenFlash::IsAllowed() {
  return AccessibilitySettings::MotionAllowed();
}

bool ScreenFlash::Play(Graphic& overlay, Color color, float seconds) {
  GameObject& object = overlay.gameObject();
  // Comes before the motion check, so a refused flash also ends an earlier fade.
  Tween::KillTweensOf(object);
  if (!IsAllowed()) {
    object.SetActive(false);
    return false;
  }
  overlay.SetColor(color);
  object.SetActive(true);
  // The callback keeps a reference, so the object must still exist when it runs.
  overlay.Fade(0.0f, seconds).OnComplete([&object] { object.SetActive(false); });
  return true;
}

}  // namespace vanguard
