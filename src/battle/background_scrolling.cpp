/*
 * Advances one layer's texture offset every frame at one of two rates and hands it to the renderer
 * found in Awake.
 */
#include "battle/background_scrolling.h"

#include "engine/game_object.h"
#include "engine/sprite_renderer.h"
#include "engine/time.h"

namespace vanguard {

void BackgroundScrolling::Awake() {
  renderer = gameObject().GetComponent<SpriteRenderer>();
}

void BackgroundScrolling::Update() {
  if (isScrolling) {
    currentX += Time::deltaTime() * speed;
    if (currentX >= 1.0f) currentX = 0.0f;
  } else {
    // Returning here leaves the layer where scrolling stopped.
    if (normalSpeed == 0.0f) return;
    currentX += Time::deltaTime() * normalSpeed;
    // A negative rate scrolls the other way, so both ends wrap.
    if (currentX >= 1.0f || currentX <= -1.0f) currentX = 0.0f;
  }
  if (renderer != nullptr) renderer->SetTextureOffset({currentX, 0.0f});
}

}  // namespace vanguard
