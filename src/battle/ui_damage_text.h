#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace vanguard {

class CloneContext;
class Camera;
class Canvas;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;

// The floating number of a hit, on the interface over the point that was hit: it pops,
// rises, slides and fades in 1.2 seconds of game time, then returns to its pool. It keeps
// its place over the point while the camera moves.
class UIDamageText final : public Component {
 public:
  UIDamageText() = default;
  UIDamageText(const UIDamageText&) = default;
  ~UIDamageText() override;

  // The hero's face is fitted into a box of this many canvas units along its longer side.
  static constexpr float faceSize = 100.0f;

  std::unique_ptr<Component> Clone() const override;
  void RemapReferences(const CloneContext& context) override;

  Text* text = nullptr;
  RectTransform* mainRect = nullptr;
  RectTransform* rect = nullptr;
  Camera* gameCamera = nullptr;
  CanvasGroup* canvasGroup = nullptr;
  Canvas* parentCanvas = nullptr;
  Vector2 adjustPosition;
  Image* imageFace = nullptr;
  GameObject* objectCritical = nullptr;
  bool isFollow = false;
  Vector3 worldPosition;

  // A number without a face.
  void Play(Vector3 position, std::string_view message, Color color, bool isCritical);
  // A number with the face of the hero that dealt it: the form the battle uses.
  void Play(std::string_view face, Vector3 position, std::string_view message, Color color,
            bool isCritical);
  void SetPosition(Vector3 position);
  void EnableCritical(bool enable);

 protected:
  void LateUpdate() override;

 private:
  void Begin(Vector3 position, std::string_view message, Color color, bool isCritical);
  void Animate(float popScale, float rise, float slide, float slideSeconds, bool bounce);
  void Finish();
};

}  // namespace vanguard
