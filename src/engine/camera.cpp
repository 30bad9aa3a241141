/*
 * Keeps the enabled cameras in one process-wide list and converts points between the world and the
 * view. OnEnable adds a camera, OnDisable and the destructor take it out, and Main searches the
 * list without walking a world's objects. The two conversions undo each other, using the same size
 * and aspect, which the setters keep finite and above 0 so that the divisions are defined.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Enabled cameras of every world, in the order they were enabled; Main filters by world.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}

void Forget(Camera* camera) {
  auto& cameras = Enabled();
  // A camera that is not listed changes nothing, so the destructor may repeat what OnDisable has
  // done.
  cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

bool Usable(float value) {
  return std::isfinite(value) && value > 0.0f;
}

}  // namespace

// The main mark is copied too, so Main may then have two candidates and takes the one enabled
// first.
Camera::Camera(const Camera& other)
    : Component(other),
      isMain_(other.isMain_),
      orthographicSize_(other.orthographicSize_),
      aspect_(other.aspect_),
      backgroundColor_(other.backgroundColor_),
      depth_(other.depth_) {}

Camera* Camera::Main() {
  World* world = World::Current();
  if (!world) return nullptr;
  for (Camera* camera : Enabled()) {
    // Being listed does not rule out a requested destruction; isActiveAndEnabled does.
    if (camera->isMain_ && &camera->gameObject().world() == world && camera->isActiveAndEnabled()) {
      return camera;
    }
  }
  return nullptr;
}

void Camera::SetOrthographicSize(float value) {
  if (!Usable(value)) {
    Debug::LogError("Camera orthographic size " + std::to_string(value) + " refused");
    return;
  }
  orthographicSize_ = value;
}

void Camera::SetAspect(float value) {
  if (!Usable(value)) {
    Debug::LogError("Camera aspect " + std::to_string(value) + " refused");
    return;
  }
  aspect_ = value;
}

Vector3 Camera::position() const {
  return transform().position();
}

Vector3 Camera::WorldToViewportPoint(Vector3 worldPoint) const {
  const Vector3 offset = worldPoint - position();
  const float height = 2.0f * orthographicSize_;
  // With size 5 and aspect 0.5 the view is 10 high and 5 wide, so a point 2.5 right of and 5 above
  // the camera lands on (1, 1). Points outside the view fall outside 0 to 1.
  return {offset.x / (height * aspect_) + 0.5f, offset.y / height + 0.5f, offset.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewportPoint) const {
  const float height = 2.0f * orthographicSize_;
  const Vector3 offset{(viewportPoint.x - 0.5f) * height * aspect_,
                       (viewportPoint.y - 0.5f) * height, viewportPoint.z};
  return position() + offset;
}

std::unique_ptr<Component> Camera::Clone() const {
  return std::unique_ptr<Component>(new Camera(*this));
}

void Camera::OnEnable() {
  Enabled().push_back(this);
}

void Camera::OnDisable() {
  Forget(this);
}

Camera::~Camera() {
  // Worlds may free their objects without callbacks; the list must never keep a dead one.
  Forget(this);
}

}  // namespace vanguard
