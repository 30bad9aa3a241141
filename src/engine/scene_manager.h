#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene.h"

namespace vanguard {

class World;

// The scenes of one world. A scene is made by a builder registered under its name; the
// builder creates the scene's objects (GameObject::Create puts them into the scene being
// built). Objects marked DontDestroyOnLoad live in a scene of their own that no load
// touches.
class SceneManager final {
 public:
  using Builder = std::function<void(Scene&)>;

  explicit SceneManager(World& world);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // Registers or replaces the builder of a scene.
  void RegisterScene(std::string name, Builder builder);
  bool HasScene(std::string_view name) const;

  // Asks for the scene to be loaded at the end of the current frame (or of the next one,
  // when called between frames): every object of the active scene except the persistent
  // ones is destroyed, then the builder runs. The last request of a frame wins. An
  // unknown name is logged and answers false, and nothing changes.
  bool LoadScene(std::string_view name);
  bool isLoadPending() const { return pending_.has_value(); }

  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }

 private:
  friend class World;

  // Carries out a requested load; the world calls it at the end of a frame.
  void ApplyPendingLoad();

  World& world_;
  std::map<std::string, Builder, std::less<>> builders_;
  std::optional<std::string> pending_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
};

}  // namespace vanguard
