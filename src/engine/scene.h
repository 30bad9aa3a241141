#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vanguard {

class GameObject;

// One loaded scene: a name and the root objects it owns.
class Scene final {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  size_t rootCount() const { return roots_.size(); }

 private:
  friend class GameObject;
  friend class World;

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace vanguard
