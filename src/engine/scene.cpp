/*
 * Owns a scene's root objects and hands them out as a fresh list of plain pointers.
 */
#include "engine/scene.h"

#include "engine/game_object.h"

namespace vanguard {

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Defined here because destroying roots_ needs the complete GameObject, which the header only
// forward-declares.
Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  roots.reserve(roots_.size());
  for (const auto& root : roots_) roots.push_back(root.get());
  return roots;
}

}  // namespace vanguard
