/*
 * The three-float counterpart of Vector2, with the same arithmetic, interpolation and stepping
 * plus a dot product and conversions to and from two dimensions.
 */
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/vector2.h"

namespace vanguard {

// A 3-D value: world positions, Euler rotations in degrees and scales.
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  // z may be left out, so a flat position such as {3, 4} lands at z = 0.
  constexpr Vector3(float xValue, float yValue, float zValue = 0.0f)
      : x(xValue), y(yValue), z(zValue) {}
  // Explicit, so a Vector2 never turns into a Vector3 unnoticed; the caller has to write the
  // conversion and can give the z there.
  constexpr explicit Vector3(Vector2 v, float zValue = 0.0f) : x(v.x), y(v.y), z(zValue) {}

  static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }

  // Drops z, so going back through the constructor above needs it passed in again.
  constexpr Vector2 xy() const { return {x, y}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vector3&) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }

  // Component-wise product.
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Zero for perpendicular vectors and negative when they point apart; (1, 2, 3) with (4, 5, 6)
  // gives 4 + 10 + 18 = 32.
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
  }
  static float Distance(Vector3 a, Vector3 b) { return (b - a).magnitude(); }
  // Moves from current toward target by at most maxDistanceDelta, never past it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 delta = target - current;
    const float distance = delta.magnitude();
    // Returning target itself makes the arrival exact, so callers can compare with ==. From the
    // origin toward (0, 0, 10), a step of 4 scales delta by 0.4 to reach (0, 0, 4), while a step
    // of 12 ends here.
    if (distance <= maxDistanceDelta || distance == 0.0f) return target;
    return current + delta * (maxDistanceDelta / distance);
  }
};

// A free function because the left operand is a float, which a member operator cannot take.
constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

}  // namespace vanguard
