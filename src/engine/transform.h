#pragma once

#include "engine/vector3.h"

namespace vanguard {

class GameObject;

// Placement of a scene object. The local values are stored; the world values are composed
// through the parents on every read, so a moved parent never leaves a stale child behind.
// Rotations are Euler angles in degrees, applied about z, then x, then y.
class Transform final {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }
  // The parent's transform, or null for a scene root.
  Transform* parent() const;

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 value) { localPosition_ = value; }
  Vector3 localRotation() const { return localRotation_; }
  void SetLocalRotation(Vector3 eulerDegrees) { localRotation_ = eulerDegrees; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 value) { localScale_ = value; }

  Vector3 position() const;
  void SetPosition(Vector3 worldPosition);
  // World rotation as Euler degrees, each angle in [0, 360).
  Vector3 rotation() const;
  void SetRotation(Vector3 worldEulerDegrees);
  // The product of the scales up the chain; exact only without rotated non-uniform parents.
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 localPoint) const;
  Vector3 InverseTransformPoint(Vector3 worldPoint) const;

  // Resets local position, rotation and scale to the identity placement.
  void ResetLocal();

 private:
  GameObject& owner_;
  Vector3 localPosition_;
  Vector3 localRotation_;
  Vector3 localScale_ = Vector3::one();
};

}  // namespace vanguard
