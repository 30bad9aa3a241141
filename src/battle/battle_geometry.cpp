/*
 * Planar helpers that read and change a transform's position, keeping depth out of distances and
 * steps.
 */
#include "battle/battle_geometry.h"

#include "engine/transform.h"

namespace vanguard {

float BattleGeometry::PlanarDistance(Vector3 from, Vector3 to) {
  return Vector2::Distance(from.xy(), to.xy());
}

void BattleGeometry::MoveToward(Transform& transform, Vector3 point, float step) {
  const Vector3 position = transform.position();
  // The goal borrows the transform's own z, so the whole step is spent in the plane.
  transform.SetPosition(Vector3::MoveTowards(position, {point.x, point.y, position.z}, step));
}

void BattleGeometry::FollowDepth(Transform& transform, float offset) {
  Vector3 position = transform.position();
  position.z = position.y + offset;
  transform.SetPosition(position);
}

}  // namespace vanguard
