/*
 * Builds, copies, moves, finds and activates the nodes of a scene tree. An attached node sits in
 * one owning list, its parent's children or a scene's roots, and a move takes it out with Detach
 * and pushes it onto another. RefreshActive combines activeSelf_, tornDown_ and the parent's state
 * into activeInHierarchy_, then drives the components and the children, so Create, SetActive and
 * SetParent call it once flags and links are set. Destruction is only requested here, through the
 * object's World, and the searches by name skip marked objects meanwhile.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <cstdlib>

#include "engine/clone_context.h"
#include "engine/debug_log.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Turns a world scale into a local one, axis by axis: world 2 under a parent of 4 gives 0.5. A
// parent flattened to 0 on an axis yields 0 there instead of infinity or NaN.
float SafeDivide(float value, float by) {
  return by == 0.0f ? 0.0f : value / by;
}

// The walk starts at the candidate itself, so an object counts as inside itself and SetParent also
// refuses to make it its own parent.
bool IsInside(const GameObject* candidate, const GameObject& root) {
  for (const GameObject* node = candidate; node; node = node->parent()) {
    if (node == &root) return true;
  }
  return false;
}

GameObject* FindActiveIn(GameObject& node, std::string_view name) {
  // Descendants of an inactive or destroyed node can't qualify either, so the whole branch is cut
  // here.
  if (!node.activeInHierarchy() || node.IsDestroyed()) return nullptr;
  if (node.name() == name) return &node;
  for (size_t i = 0; i < node.childCount(); ++i) {
    if (GameObject* found = FindActiveIn(*node.GetChild(i), name)) return found;
  }
  return nullptr;
}

GameObject* FindActiveByName(const std::vector<GameObject*>& roots, std::string_view name) {
  for (GameObject* root : roots) {
    if (GameObject* found = FindActiveIn(*root, name)) return found;
  }
  return nullptr;
}

}  // namespace

GameObject::GameObject(World& world, std::string name) : world_(world), name_(std::move(name)) {
  world_.Enroll(*this);
}

// Children born under a dying parent were never torn down on their own: their ids go here.
GameObject::~GameObject() {
  world_.Retire(*this);
}

GameObject& GameObject::Create(std::string name, GameObject* parent) {
  // A child takes its parent's world, whatever world is current; only a root depends on
  // World::Current().
  World* world = parent ? &parent->world_ : World::Current();
  if (!world) {
    // Nothing sensible can own the object; this is a wiring fault, not a game state.
    Debug::LogError("GameObject::Create(\"" + name + "\") needs a current World");
    std::abort();
  }
  // The constructor is private, so std::make_unique can't reach it.
  std::unique_ptr<GameObject> created(new GameObject(*world, std::move(name)));
  GameObject& object = *created;
  if (parent) {
    object.parent_ = parent;
    // A child made under a dying parent dies with it and never comes to life.
    object.tornDown_ = parent->tornDown_;
    parent->children_.push_back(std::move(created));
  } else {
    Scene& scene = world->sceneManager().activeScene();
    object.scene_ = &scene;
    scene.roots_.push_back(std::move(created));
  }
  // Reads parent_ and tornDown_, so it has to follow the linking above. The new object has no
  // components or children yet, so only its own flag can change.
  object.RefreshActive();
  return object;
}

GameObject& GameObject::Instantiate(const GameObject& original, GameObject* parent,
                                    bool worldPositionStays, bool active) {
  // Built apart from any scene and attached only when whole, so that a parent inside the
  // template itself never sees the copy among the children being copied.
  std::unique_ptr<GameObject> built(new GameObject(original.world_, original.name_));
  GameObject& copy = *built;
  // Written directly, before anything is attached: everything added below then sits under an
  // inactive root, and no component comes alive until SetActive at the end.
  copy.activeSelf_ = false;
  CloneContext context;
  std::vector<Component*> copies;
  copy.CopyContentsFrom(original, context, copies);
  // Needs the complete context: a component may refer to an object or component that was copied
  // after it.
  for (Component* component : copies) component->RemapReferences(context);

  // The caller is owed a reference, so a parent from another world is dropped rather than the copy
  // abandoned.
  if (parent && &parent->world_ != &copy.world_) {
    Debug::LogError("Can't place the copy of " + original.name_ + " under " + parent->name_ +
                    ", which belongs to another world; it becomes a root");
    parent = nullptr;
  }
  if (parent) {
    copy.parent_ = parent;
    copy.tornDown_ = parent->tornDown_;
    parent->children_.push_back(std::move(built));
  } else {
    Scene& scene = copy.world_.sceneManager().activeScene();
    copy.scene_ = &scene;
    scene.roots_.push_back(std::move(built));
  }
  const Transform& from = original.transform_;
  // CopyContentsFrom has already set the local placement, so only the world variant has work left,
  // and it needs the new parent linked first.
  if (worldPositionStays) {
    copy.transform_.SetPosition(from.position());
    copy.transform_.SetRotation(from.rotation());
    const Vector3 scale = from.lossyScale();
    const Vector3 parentScale = parent ? parent->transform_.lossyScale() : Vector3::one();
    copy.transform_.SetLocalScale({SafeDivide(scale.x, parentScale.x),
                                   SafeDivide(scale.y, parentScale.y),
                                   SafeDivide(scale.z, parentScale.z)});
  }
  // With `active` false this returns at once, since the flag is already false, and the copy stays
  // dormant.
  copy.SetActive(active);
  return copy;
}

// Recurses through the template depth first, with one context and one list of copies shared by all
// levels, so that Instantiate can re-aim references across the whole tree in a single pass.
void GameObject::CopyContentsFrom(const GameObject& original, CloneContext& context,
                                  std::vector<Component*>& copies) {
  context.Add(original, *this);
  layer_ = original.layer_;
  transform_.SetLocalPosition(original.transform_.localPosition());
  transform_.SetLocalRotation(original.transform_.localRotation());
  transform_.SetLocalScale(original.transform_.localScale());
  for (const auto& component : original.components_) {
    if (!component->Findable()) continue;
    std::unique_ptr<Component> cloned = component->Clone();
    if (!cloned) {
      Debug::LogWarning("The copy of " + original.name_ +
                        " leaves out a component that cannot be copied");
      continue;
    }
    Component& added = AddComponent(std::move(cloned));
    context.Add(*component, added);
    copies.push_back(&added);
  }
  for (const auto& child : original.children_) {
    // Children already due for destruction are not carried into the copy.
    if (child->IsDestroyed()) continue;
    GameObject& childCopy = Create(child->name_, this);
    // Set without SetActive: the parent copy is still inactive, so the effective state can't
    // change yet. The flag takes effect when the root of the copy is activated.
    childCopy.activeSelf_ = child->activeSelf_;
    childCopy.CopyContentsFrom(*child, context, copies);
  }
}

void GameObject::Destroy(GameObject* object) {
  if (object) object->world_.RequestDestroy(*object);
}

// The world is reached through the owning object, so the component must already have been
// attached.
void GameObject::Destroy(Component* component) {
  if (component) component->gameObject_->world_.RequestDestroy(*component);
}

void GameObject::DontDestroyOnLoad(GameObject& object) {
  if (object.tornDown_) return;
  // Detach and scene_ below deal with a root; SetParent first turns a child into a root of the
  // scene it was in.
  if (object.parent_) object.SetParent(nullptr, true);
  Scene& persistentScene = object.world_.sceneManager().persistentScene();
  if (object.scene_ == &persistentScene) return;
  std::unique_ptr<GameObject> moved = object.Detach();
  object.scene_ = &persistentScene;
  persistentScene.roots_.push_back(std::move(moved));
}

// The active scene is searched completely before the persistent one, so on a shared name its
// object wins.
GameObject* GameObject::FindInScenes(std::string_view name) {
  World* world = World::Current();
  if (!world) return nullptr;
  SceneManager& scenes = world->sceneManager();
  if (GameObject* found = FindActiveByName(scenes.activeScene().GetRootGameObjects(), name)) {
    return found;
  }
  return FindActiveByName(scenes.persistentScene().GetRootGameObjects(), name);
}

// Under an inactive parent only the object's own flag changes; the components follow once the
// parent becomes active.
void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActive();
}

bool GameObject::persistent() const {
  return scene() == &world_.sceneManager().persistentScene();
}

// Looks at every ancestor, so a child answers true as soon as a parent is marked, even while its
// own flags are clear.
bool GameObject::IsDestroyed() const {
  for (const GameObject* node = this; node; node = node->parent_) {
    if (node->destroyRequested_ || node->tornDown_) return true;
  }
  return false;
}

Scene* GameObject::scene() const {
  const GameObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->scene_;
}

RectTransform* GameObject::rectTransform() const {
  return GetComponent<RectTransform>();
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_ || tornDown_) return;
  if (parent && IsInside(parent, *this)) {
    Debug::LogError("Can't parent " + name_ + " under its own child " + parent->name_);
    return;
  }
  if (parent && (&parent->world_ != &world_ || parent->tornDown_)) {
    Debug::LogError("Can't parent " + name_ + " under " + parent->name_ +
                    ", which belongs to another world or is destroyed");
    return;
  }
  // World placement and scene are read while the old links stand: a child has no scene_ of its
  // own, so after parent_ is cleared its scene could no longer be found.
  const Vector3 position = transform_.position();
  const Vector3 rotation = transform_.rotation();
  const Vector3 scale = transform_.lossyScale();
  Scene* formerScene = scene();

  std::unique_ptr<GameObject> self = Detach();
  if (parent) {
    parent_ = parent;
    scene_ = nullptr;
    parent->children_.push_back(std::move(self));
  } else {
    parent_ = nullptr;
    scene_ = formerScene;
    formerScene->roots_.push_back(std::move(self));
  }

  if (worldPositionStays) {
    transform_.SetPosition(position);
    transform_.SetRotation(rotation);
    const Vector3 parentScale = parent ? parent->transform_.lossyScale() : Vector3::one();
    transform_.SetLocalScale({SafeDivide(scale.x, parentScale.x),
                              SafeDivide(scale.y, parentScale.y),
                              SafeDivide(scale.z, parentScale.z)});
  }
  // Activation hooks run first, so OnTransformParentChanged finds the links, the placement and the
  // active state already settled.
  RefreshActive();
  NotifyParentChanged(*this);
}

void GameObject::NotifyParentChanged(GameObject& node) {
  // Indexed, with the size read again on each pass, because a hook may add components and make the
  // vector reallocate.
  for (size_t i = 0; i < node.components_.size(); ++i) {
    if (node.components_[i]->Findable()) node.components_[i]->OnTransformParentChanged();
  }
  for (size_t i = 0; i < node.children_.size(); ++i) NotifyParentChanged(*node.children_[i]);
}

GameObject* GameObject::GetChild(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<std::unique_ptr<GameObject>>* GameObject::Siblings() {
  if (parent_) return &parent_->children_;
  return scene_ ? &scene_->roots_ : nullptr;  // none once taken out for destruction
}

int GameObject::GetSiblingIndex() const {
  const auto* siblings = const_cast<GameObject*>(this)->Siblings();
  if (!siblings) return -1;
  for (size_t i = 0; i < siblings->size(); ++i) {
    if ((*siblings)[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

// A negative index or one past the end means the last place. The others keep their relative order:
// in A B C D, moving A to 2 gives B C A D, and moving D to 1 gives A D B C.
void GameObject::SetSiblingIndex(int index) {
  auto* siblingList = Siblings();
  if (!siblingList) return;
  auto& siblings = *siblingList;
  const int last = static_cast<int>(siblings.size()) - 1;
  const int target = (index < 0 || index > last) ? last : index;
  const int current = GetSiblingIndex();
  if (current < 0 || current == target) return;
  auto from = siblings.begin() + current;
  auto to = siblings.begin() + target;
  if (current < target) {
    std::rotate(from, from + 1, to + 1);
  } else {
    std::rotate(to, from, from + 1);
  }
}

// Consumes one name per pass: "a/b" looks for "a" among the direct children, then for "b" below
// it. Each step commits to the first live child of that name, without trying later namesakes. An
// empty path gives null, not this object.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const GameObject* next = nullptr;
    for (const auto& child : node->children_) {
      if (child->name_ == part && !child->IsDestroyed()) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
  }
  return node == this ? nullptr : const_cast<GameObject*>(node);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) {
    Debug::LogError("GameObject::AddComponent on " + name_ + " was given no component");
    std::abort();
  }
  Component& added = *component;
  added.gameObject_ = this;
  // The life cycle starts afresh here, whatever flags the component arrived with.
  added.awoken_ = added.live_ = added.started_ = false;
  components_.push_back(std::move(component));
  // Registered before Refresh, which may run hooks at once. Those hooks may add further
  // components; `added` stays valid because the vector holds pointers, not the components
  // themselves.
  world_.Register(added);
  added.Refresh();
  return added;
}

std::vector<Component*> GameObject::components() const {
  std::vector<Component*> all;
  for (const auto& component : components_) {
    if (component->Findable()) all.push_back(component.get());
  }
  return all;
}

void GameObject::RefreshActive() {
  const bool wanted = activeSelf_ && !tornDown_ && (parent_ ? parent_->activeInHierarchy_ : true);
  // An unchanged result ends the walk here, since the descendants depend on this object only
  // through activeInHierarchy_.
  if (wanted == activeInHierarchy_) return;
  // Stored before any hook runs: the children compute their state from it, and a child created by
  // a hook picks up the new value.
  activeInHierarchy_ = wanted;
  // Hooks may add components or move children while this runs; indices and a snapshot
  // keep the walk valid, and each step re-reads the actual state.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->Refresh();
  // The snapshot lives on one scratch stack shared by the whole walk (each level pushes its
  // children on top and pops them when done), so pooled objects that are shown and hidden
  // every few frames allocate nothing once the stack has grown.
  static thread_local std::vector<GameObject*> scratch;
  const size_t base = scratch.size();
  for (const auto& child : children_) scratch.push_back(child.get());
  const size_t end = scratch.size();
  for (size_t i = base; i < end; ++i) {
    // Read by index each time, since a nested walk may grow the shared stack and move its storage.
    // Nested walks cut it back to their own base, so this level's entries stay in place.
    GameObject* child = scratch[i];
    // A child that a hook moved elsewhere is passed over; SetParent has already refreshed it under
    // its new parent.
    if (child->parent_ == this) child->RefreshActive();
  }
  scratch.resize(base);
}

// The object must still be in a list, since Siblings() is dereferenced unchecked. The returned
// pointer is then its sole owner, and parent_ and scene_ keep their old values until the caller
// updates them.
std::unique_ptr<GameObject> GameObject::Detach() {
  auto& siblings = *Siblings();
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const auto& sibling) { return sibling.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  siblings.erase(it);
  return self;
}

}  // namespace vanguard
