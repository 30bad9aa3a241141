/*
 * Loads a scene in two steps. LoadScene checks the name and notes it; ApplyPendingLoad later
 * destroys the active scene's objects, puts a new scene in its place and runs the builder on that.
 */
#include "engine/scene_manager.h"

#include "engine/debug_log.h"
#include "engine/world.h"

namespace vanguard {

SceneManager::SceneManager(World& world)
    : world_(world),
      active_(std::make_unique<Scene>("")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneManager::~SceneManager() = default;

void SceneManager::RegisterScene(std::string name, Builder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::HasScene(std::string_view name) const {
  return builders_.find(name) != builders_.end();
}

bool SceneManager::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Debug::LogError("Scene '" + std::string(name) +
                    "' couldn't be loaded because it has not been registered");
    return false;
  }
  // No builder is ever taken out of the map, so a name accepted here is still found when the load
  // is applied.
  pending_ = std::string(name);
  return true;
}

void SceneManager::ApplyPendingLoad() {
  if (!pending_) return;
  const std::string name = std::move(*pending_);
  // Cleared before the builder runs, so a LoadScene call made from inside it stays pending for the
  // next apply.
  pending_.reset();
  world_.DestroyAllIn(*active_);
  active_ = std::make_unique<Scene>(name);
  // Copied: a builder may register scenes and so change the map while it runs.
  const Builder builder = builders_.find(name)->second;
  if (builder) builder(*active_);
}

}  // namespace vanguard
