#pragma once

#include "engine/game_object.h"

namespace vanguard {

// Copies templates under a parent and moves objects between parents, with the option of
// giving a copy its new parent's drawing layer. Copies come out active, whatever the
// template's own flag: templates are kept inactive so that they never play. Stateless.
class InstantiationHelper final {
 public:
  InstantiationHelper() = delete;

  // A root copy named exactly like the template (no suffix); null for no template.
  static GameObject* Instantiate(const GameObject* templateObject);
  // A copy under `parent` at local position and rotation zero and scale one. With a
  // parent and applyChildrenLayer, the copy and all its descendants take the parent's layer.
  static GameObject* Instantiate(const GameObject* templateObject, GameObject* parent,
                                 bool applyChildrenLayer = false);
  // The component T of such a copy, or null when there is no copy or no such component.
  template <typename T>
  static T* Instantiate(const GameObject* templateObject, GameObject* parent,
                        bool applyChildrenLayer = false) {
    GameObject* copy = Instantiate(templateObject, parent, applyChildrenLayer);
    return copy != nullptr ? copy->GetComponent<T>() : nullptr;
  }
  // As Instantiate, but the copy keeps the template's world placement.
  static GameObject* InstantiateWorldTransformStay(const GameObject* templateObject,
                                                   GameObject* parent,
                                                   bool applyChildrenLayer = false);

  // Moves `object` under `parent` (null: a root), resetting its local placement.
  static void SetParent(GameObject* object, GameObject* parent, bool applyChildrenLayer = false);
  // With worldPositionStay the world placement is kept; otherwise the local placement is
  // reset to the identity.
  static void SetParent(GameObject* object, GameObject* parent, bool worldPositionStay,
                        bool applyChildrenLayer);

  // The object's layer and, depth first, every descendant's.
  static void SetLayerRecursively(GameObject* object, int layer);
};

}  // namespace vanguard
