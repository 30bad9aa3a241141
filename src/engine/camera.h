#pragma once

#include <memory>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/vector3.h"

namespace vanguard {

// An orthographic view of the world from its object's position, looking down the z axis;
// the object's rotation is not taken into account. Its view is 2 × orthographicSize high
// and aspect times that wide, centred on the camera. Viewport points run from (0, 0) at
// the lower left to (1, 1) at the upper right; their z is the depth in front of the camera.
// Disabling the camera stops the window front end from drawing through it.
class Camera final : public Component {
 public:
  Camera() = default;
  ~Camera() override;

  // The enabled camera marked main of the current world, on an active object (the first
  // one enabled when there are several), or null.
  static Camera* Main();

  // Marks this camera as the world's main one.
  bool isMain() const { return isMain_; }
  void SetIsMain(bool value) { isMain_ = value; }

  // Half the view's height in world units. Values of 0 or less, or non-finite, are
  // refused (logged).
  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float value);
  // The view's width over its height; values of 0 or less, or non-finite, are refused.
  float aspect() const { return aspect_; }
  void SetAspect(float value);
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color value) { backgroundColor_ = value; }
  // Cameras draw in increasing depth order, so a higher one draws over a lower one.
  int depth() const { return depth_; }
  void SetDepth(int value) { depth_ = value; }

  // The world position of the camera's object.
  Vector3 position() const;
  Vector3 WorldToViewportPoint(Vector3 worldPoint) const;
  Vector3 ViewportToWorldPoint(Vector3 viewportPoint) const;

  std::unique_ptr<Component> Clone() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Camera(const Camera& other);

  bool isMain_ = false;
  float orthographicSize_ = 5.0f;
  float aspect_ = 750.0f / 1334.0f;  // the portrait design resolution
  Color backgroundColor_ = Color::black();
  int depth_ = 0;
};

}  // namespace vanguard
