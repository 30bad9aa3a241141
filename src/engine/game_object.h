#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/component_cast.h"
#include "engine/transform.h"

namespace vanguard {

class CloneContext;
class RectTransform;
class Scene;
class World;

// A scene object: a named node of the scene tree with a transform, a drawing layer and
// components. A parent owns its children and an object owns its components, all through
// std::unique_ptr, so neither an object nor a component ever moves in memory while it
// lives. Objects are created into the current world's active scene, or under a parent.
class GameObject final {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Creates an object, active, as a root of the active scene or as the last child of
  // `parent` (keeping the identity local placement). Needs a current World.
  static GameObject& Create(std::string name, GameObject* parent = nullptr);
  // Destroys at the end of the current frame (or of the next one, when called between
  // frames): OnDisable and OnDestroy run then, children go with their parent, the
  // object's routines stop and its tweens die. Until then it is skipped by the frame
  // and by the lookups. Null and repeated calls are harmless.
  static void Destroy(GameObject* object);
  static void Destroy(Component* component);
  // A deep copy of `original` (name, active flags, layer, placement, children, and every
  // component through Component::Clone), as the last child of `parent` or as a root of
  // the active scene. With worldPositionStays the copy takes the original's world
  // placement, otherwise its local one. The copy is built inactive, references inside it
  // are re-aimed (Component::RemapReferences), and only then is it activated, so every
  // Awake sees all of its siblings. Descendants keep the original's active flags; the
  // copy itself is active when `active` is set, whatever the template's own flag (a
  // template is usually kept inactive).
  static GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr,
                                 bool worldPositionStays = false, bool active = true);
  // Keeps the object through scene loads. A child is first made a root, keeping its
  // world placement, since persistence belongs to a whole tree.
  static void DontDestroyOnLoad(GameObject& object);
  // The first active object of that name in the loaded scenes, searched depth first.
  static GameObject* FindInScenes(std::string_view name);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  int layer() const { return layer_; }
  void SetLayer(int value) { layer_ = value; }

  // The object's id in its world and its generation there, which is what an ObjectRef
  // remembers: the id is free again once the object is destroyed, and the generation
  // changes when a pool takes the object back, so that a later use of the same copy is a
  // new object to every reference.
  uint32_t id() const { return id_; }
  uint64_t generation() const { return generation_; }

  bool persistent() const;
  // Destruction was asked for this object or one of its parents.
  bool IsDestroyed() const;
  Scene* scene() const;
  World& world() const { return world_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  // The interface placement, for objects that carry one.
  RectTransform* rectTransform() const;

  GameObject* parent() const { return parent_; }
  // Moves the object under `parent` (null: a root of its scene), as its last child.
  // With worldPositionStays the world position, rotation and scale are kept; otherwise
  // the local ones are. Refuses (logged) a parent inside the object itself.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  GameObject* GetChild(size_t index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  // A direct child by name, or a descendant by a path of names separated by "/";
  // inactive children are found as well.
  GameObject* Find(std::string_view path) const;

  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    AddComponent(std::unique_ptr<Component>(std::move(component)));
    return added;
  }
  // Attaches an existing component, such as a copy made by Component::Clone. Awake and
  // OnEnable run at once when the object is active.
  Component& AddComponent(std::unique_ptr<Component> component);

  template <typename T>
  T* GetComponent() const {
    for (const auto& component : components_) {
      if (!component->Findable()) continue;
      if (auto* found = ComponentCast<T>::From(component.get())) return found;
    }
    return nullptr;
  }

  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    CollectComponents(found, false, true);
    return found;
  }

  // This object's component or the first one found depth first among the descendants;
  // only active objects are searched unless includeInactive.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : children_) {
      if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }

  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectComponents(found, true, includeInactive);
    return found;
  }

  // Every component, in the order they were added; the copy of a template walks these.
  std::vector<Component*> components() const;

 private:
  // Tells every component of the moved subtree, and only those, that its ancestors changed.
  static void NotifyParentChanged(GameObject& node);
  friend class Scene;
  friend class SceneManager;
  friend class World;

  GameObject(World& world, std::string name);

  template <typename T>
  void CollectComponents(std::vector<T*>& found, bool recursive, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& component : components_) {
      if (!component->Findable()) continue;
      if (auto* typed = ComponentCast<T>::From(component.get())) found.push_back(typed);
    }
    if (!recursive) return;
    for (const auto& child : children_) child->CollectComponents(found, true, includeInactive);
  }

  // Fills this (inactive, fresh) object with copies of the children and components of
  // `original`, noting every pair in the context and every component copy made.
  void CopyContentsFrom(const GameObject& original, CloneContext& context,
                        std::vector<Component*>& copies);
  // Brings activeInHierarchy, and with it every component's life cycle, up to date.
  void RefreshActive();
  // Takes this object out of its parent's children or its scene's roots.
  std::unique_ptr<GameObject> Detach();
  std::vector<std::unique_ptr<GameObject>>* Siblings();

  World& world_;
  uint32_t id_ = 0;
  uint64_t generation_ = 0;  // 0: gone, no reference reaches it
  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyRequested_ = false;
  bool tornDown_ = false;  // OnDisable/OnDestroy ran; the object only waits to be freed
  int layer_ = 0;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // roots only; children answer their root's scene
  Transform transform_{*this};
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace vanguard
