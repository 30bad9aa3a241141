#include "engine/transform.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/game_object.h"

namespace vanguard {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// Row-major 3x3 rotation; rotations compose far more readably as matrices than as Euler
// triples, and the matrix form gives the angles back without special cases but one.
struct Rotation {
  std::array<float, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

  float operator()(int row, int col) const { return m[row * 3 + col]; }

  static Rotation FromEuler(Vector3 degrees) {
    const float cx = std::cos(degrees.x * kDegToRad), sx = std::sin(degrees.x * kDegToRad);
    const float cy = std::cos(degrees.y * kDegToRad), sy = std::sin(degrees.y * kDegToRad);
    const float cz = std::cos(degrees.z * kDegToRad), sz = std::sin(degrees.z * kDegToRad);
    // R = Ry * Rx * Rz: z is applied first, then x, then y.
    return {{cy * cz + sy * sx * sz, -cy * sz + sy * sx * cz, sy * cx,  //
             cx * sz, cx * cz, -sx,                                     //
             -sy * cz + cy * sx * sz, sy * sz + cy * sx * cz, cy * cx}};
  }

  Vector3 ToEuler() const {
    const float sx = std::clamp(-(*this)(1, 2), -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sx) < 0.99999f) {
      y = std::atan2((*this)(0, 2), (*this)(2, 2));
      z = std::atan2((*this)(1, 0), (*this)(1, 1));
    } else {
      // Looking straight up or down, y and z turn about the same axis; put it all in y.
      y = std::atan2(-(*this)(2, 0), (*this)(0, 0));
    }
    return {Normalize(x * kRadToDeg), Normalize(y * kRadToDeg), Normalize(z * kRadToDeg)};
  }

  static float Normalize(float degrees) {
    float value = std::fmod(degrees, 360.0f);
    if (value < 0.0f) value += 360.0f;
    // Rounding can leave 359.99997 for what is plainly 0.
    if (value > 359.9995f || value < 0.0005f) value = 0.0f;
    return value;
  }

  Rotation operator*(const Rotation& o) const {
    Rotation result;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        result.m[r * 3 + c] =
            (*this)(r, 0) * o(0, c) + (*this)(r, 1) * o(1, c) + (*this)(r, 2) * o(2, c);
      }
    }
    return result;
  }

  Rotation Transposed() const { return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }

  Vector3 operator*(Vector3 v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
  }
};

Rotation WorldRotation(const Transform& t) {
  const Rotation local = Rotation::FromEuler(t.localRotation());
  const Transform* parent = t.parent();
  return parent ? WorldRotation(*parent) * local : local;
}

// A zero scale cannot be undone; the axis collapses to 0 instead of producing infinities.
float SafeRatio(float value, float by) {
  return by == 0.0f ? 0.0f : value / by;
}

Vector3 SafeRatio(Vector3 value, Vector3 by) {
  return {SafeRatio(value.x, by.x), SafeRatio(value.y, by.y), SafeRatio(value.z, by.z)};
}

}  // namespace

Transform* Transform::parent() const {
  GameObject* parentObject = owner_.parent();
  return parentObject ? &parentObject->transform() : nullptr;
}

Vector3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 worldPosition) {
  const Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(worldPosition) : worldPosition;
}

Vector3 Transform::rotation() const {
  return WorldRotation(*this).ToEuler();
}

void Transform::SetRotation(Vector3 worldEulerDegrees) {
  const Transform* p = parent();
  if (!p) {
    localRotation_ = worldEulerDegrees;
    return;
  }
  localRotation_ =
      (WorldRotation(*p).Transposed() * Rotation::FromEuler(worldEulerDegrees)).ToEuler();
}

Vector3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
  // Most objects are never rotated, and the sines and cosines would be most of the cost.
  const Vector3 scaled = Vector3::Scale(localScale_, localPoint);
  const Vector3 inParent =
      localPosition_ +
      (localRotation_ == Vector3::zero() ? scaled : Rotation::FromEuler(localRotation_) * scaled);
  const Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
  const Transform* p = parent();
  const Vector3 inParent = p ? p->InverseTransformPoint(worldPoint) : worldPoint;
  const Vector3 offset = inParent - localPosition_;
  const Vector3 unrotated = localRotation_ == Vector3::zero()
                                ? offset
                                : Rotation::FromEuler(localRotation_).Transposed() * offset;
  return SafeRatio(unrotated, localScale_);
}

void Transform::ResetLocal() {
  localPosition_ = Vector3::zero();
  localRotation_ = Vector3::zero();
  localScale_ = Vector3::one();
}

}  // namespace vanguard
