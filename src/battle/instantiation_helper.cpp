/*
 * Creates copies of templates and reparents objects, settling placement and layer before a
 * parented copy is switched on. Both parented variants share that order and differ only in whether
 * the local placement is reset.
 */
#include "battle/instantiation_helper.h"

#include "engine/game_object.h"

namespace vanguard {

namespace {

// Without a parent or without the request, the object keeps the layer it has.
void ApplyParentLayer(GameObject& object, const GameObject* parent, bool applyChildrenLayer) {
  if (parent != nullptr && applyChildrenLayer) {
    InstantiationHelper::SetLayerRecursively(&object, parent->layer());
  }
}

}  // namespace

GameObject* InstantiationHelper::Instantiate(const GameObject* templateObject) {
  if (templateObject == nullptr) return nullptr;
  return &GameObject::Instantiate(*templateObject);
}

GameObject* InstantiationHelper::Instantiate(const GameObject* templateObject, GameObject* parent,
                                             bool applyChildrenLayer) {
  if (templateObject == nullptr) return nullptr;
  // Built inactive so that its Awake sees the placement and layer it is going to have.
  GameObject& copy = GameObject::Instantiate(*templateObject, parent, false, false);
  // The template's own scale is dropped too: one authored at 2 comes out at 1.
  copy.transform().ResetLocal();
  ApplyParentLayer(copy, parent, applyChildrenLayer);
  copy.SetActive(true);
  return &copy;
}

GameObject* InstantiationHelper::InstantiateWorldTransformStay(const GameObject* templateObject,
                                                               GameObject* parent,
                                                               bool applyChildrenLayer) {
  if (templateObject == nullptr) return nullptr;
  // World placement is kept, so no ResetLocal may follow here.
  GameObject& copy = GameObject::Instantiate(*templateObject, parent, true, false);
  ApplyParentLayer(copy, parent, applyChildrenLayer);
  copy.SetActive(true);
  return &copy;
}

void InstantiationHelper::SetParent(GameObject* object, GameObject* parent,
                                    bool applyChildrenLayer) {
  // A call with a single bool lands in this overload, where it means the layer and not the world
  // placement.
  SetParent(object, parent, false, applyChildrenLayer);
}

void InstantiationHelper::SetParent(GameObject* object, GameObject* parent, bool worldPositionStay,
                                    bool applyChildrenLayer) {
  if (object == nullptr) return;
  object->SetParent(parent, worldPositionStay);
  // Resetting after a move that keeps the world placement would undo it.
  if (!worldPositionStay) object->transform().ResetLocal();
  ApplyParentLayer(*object, parent, applyChildrenLayer);
}

// A null object ends the branch; otherwise the parent is set before its children.
void InstantiationHelper::SetLayerRecursively(GameObject* object, int layer) {
  if (object == nullptr) return;
  object->SetLayer(layer);
  for (size_t i = 0; i < object->childCount(); ++i) {
    SetLayerRecursively(object->GetChild(i), layer);
  }
}

}  // namespace vanguard
