/*
 * Plays a pooled damage number over a world point. Each Play resets the object through Begin,
 * shows or hides the face, and hands its own distances to Animate, whose sequence ends in Finish
 * and the return to the pool. Two rects share the movement: mainRect follows the projected world
 * point in LateUpdate, while rect carries the pop, rise and slide, so neither overwrites the
 * other.
 */
#include "battle/ui_damage_text.h"

#include <string>

#include "battle/pool_manager.h"
#include "engine/camera.h"
#include "engine/clone_context.h"
#include "engine/ease.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/sequence.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace vanguard {
namespace {

constexpr float kPopSeconds = 0.2f;
constexpr float kRiseSeconds = 1.0f;
constexpr float kScaleBackSeconds = 0.3f;
constexpr float kFadeSeconds = 0.7f;

}  // namespace

UIDamageText::~UIDamageText() = default;

std::unique_ptr<Component> UIDamageText::Clone() const {
  return std::make_unique<UIDamageText>(*this);
}

// A clone starts as a plain member copy whose pointers still name the source's objects, so each
// reference field needs its line here.
void UIDamageText::RemapReferences(const CloneContext& context) {
  text = context.Map(text);
  mainRect = context.Map(mainRect);
  rect = context.Map(rect);
  gameCamera = context.Map(gameCamera);
  canvasGroup = context.Map(canvasGroup);
  parentCanvas = context.Map(parentCanvas);
  imageFace = context.Map(imageFace);
  objectCritical = context.Map(objectCritical);
}

void UIDamageText::Play(Vector3 position, std::string_view message, Color color, bool isCritical) {
  Begin(position, message, color, isCritical);
  // A pooled object may still show the face from its last use.
  if (imageFace != nullptr) imageFace->gameObject().SetActive(false);
  Animate(1.2f, 80.0f, 30.0f, 0.7f, true);
}

void UIDamageText::Play(std::string_view face, Vector3 position, std::string_view message,
                        Color color, bool isCritical) {
  Begin(position, message, color, isCritical);
  if (imageFace != nullptr) {
    imageFace->SetSpriteAtSize(std::string(face), faceSize);
    imageFace->gameObject().SetActive(true);
  }
  // The slide ends at 0.5 + 0.5 = 1.0 s here, before the rise and the fade end at 1.2 s.
  Animate(1.3f, 100.0f, 80.0f, 0.5f, false);
}

void UIDamageText::Begin(Vector3 position, std::string_view message, Color color, bool isCritical) {
  worldPosition = position;
  gameObject().SetAsLastSibling();
  // Tweens still running from the last use would write over the values reset below.
  Tween::KillTweensOf(gameObject());
  if (rect != nullptr) Tween::KillTweensOf(rect->gameObject());
  if (canvasGroup != nullptr) Tween::KillTweensOf(canvasGroup->gameObject());
  // A pooled number starts where its last use left its animated part.
  if (rect != nullptr) {
    rect->SetAnchoredPosition(Vector2::zero());
    rect->gameObject().transform().SetLocalScale(Vector3::one());
  }
  SetPosition(position);
  if (text != nullptr) {
    text->SetText(std::string(message));
    text->SetColor(color);
  }
  if (canvasGroup != nullptr) canvasGroup->SetAlpha(1.0f);
  EnableCritical(isCritical);
  isFollow = true;
}

void UIDamageText::Animate(float popScale, float rise, float slide, float slideSeconds,
                           bool bounce) {
  // With nothing to animate there would be no completion callback, so the object goes back to the
  // pool at once.
  if (rect == nullptr) {
    Finish();
    return;
  }
  GameObject& animated = rect->gameObject();
  const float afterPop = kPopSeconds;
  const float afterScaleBack = kPopSeconds + kScaleBackSeconds;
  Sequence sequence = Sequence::Create(&gameObject());
  // Scales up from 0 to 0.2 s, rises from 0.2 to 1.2, scales back from 0.2 to 0.5, then slides and
  // fades from 0.5. The moves are relative to the zero position set in Begin, so a rise of 80 ends
  // at 80.
  sequence.Insert(0.0f, Tween::Scale(animated, popScale, kPopSeconds))
      .Insert(afterPop, Tween::AnchorMoveY(*rect, rise, kRiseSeconds).SetRelative().SetSnapping())
      .Insert(afterPop, Tween::Scale(animated, 1.0f, kScaleBackSeconds))
      .Insert(afterScaleBack, Tween::AnchorMoveX(*rect, slide, slideSeconds)
                                  .SetRelative()
                                  .SetEase(bounce ? Ease::OutBounce : Ease::Linear));
  if (canvasGroup != nullptr) {
    sequence.Insert(afterScaleBack, canvasGroup->Fade(0.0f, kFadeSeconds).SetEase(Ease::InCirc));
  }
  sequence.OnComplete([this] { Finish(); });
}

void UIDamageText::Finish() {
  // Keeps LateUpdate from moving an object that is back in the pool.
  isFollow = false;
  PoolManager::Despawn(&gameObject());
}

void UIDamageText::SetPosition(Vector3 position) {
  if (mainRect == nullptr) return;
  const Camera* camera = gameCamera != nullptr ? gameCamera : Camera::Main();
  if (camera == nullptr) return;
  const Vector3 viewport = camera->WorldToViewportPoint(position);
  const Vector2 size =
      parentCanvas != nullptr ? parentCanvas->referenceResolution() : Canvas::designResolution;
  // The viewport fraction becomes an offset from the canvas centre: x 0.75 on a width of 800 gives
  // 600 - 400 = 200, and 0.5 gives 0.
  mainRect->SetAnchoredPosition(
      Vector2{viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f} +
      adjustPosition);
}

void UIDamageText::EnableCritical(bool enable) {
  if (objectCritical != nullptr) objectCritical->SetActive(enable);
}

void UIDamageText::LateUpdate() {
  if (isFollow) SetPosition(worldPosition);
}

}  // namespace vanguard
