/*
 * Turns pointer positions into calls on handlers and carries one press from down to up. A raycast
 * finds the top graphic, then a walk up its ancestors picks a press handler and, separately, a
 * drag candidate. Moving past the threshold starts the drag, and the release decides whether a
 * click follows. Callbacks can change the interface under way, so handlers are copied or checked
 * again around them, and Forget clears pointers to those going away.
 */
#include "engine/ui/event_system.h"

#include <string>

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"

namespace vanguard {

namespace {

// The topmost graphic of the tree at `node` that takes the pointer at `point`: children
// before their parent, later children first.
Graphic* RaycastTree(const GameObject& node, Vector2 point, bool isTreeRoot) {
  if (!node.activeInHierarchy() || node.IsDestroyed()) return nullptr;
  if (!isTreeRoot) {
    // A canvas sorted on its own is raycast as a tree of its own, in its order.
    if (const Canvas* canvas = node.GetComponent<Canvas>(); canvas && canvas->overrideSorting()) {
      return nullptr;
    }
  }
  bool childrenVisible = true;
  // The viewport limits only the children; the scroll view's own graphic is still tested below. A
  // disabled scroll view clips nothing, and one without a view rectangle hides all its children
  // from the pointer.
  if (const ScrollView* scroll = node.GetComponent<ScrollView>(); scroll && scroll->enabled()) {
    const RectTransform* view = scroll->viewRect();
    childrenVisible = view && RectInCanvas(*view).Contains(point);
  }
  if (childrenVisible) {
    for (size_t i = node.childCount(); i-- > 0;) {
      if (Graphic* hit = RaycastTree(*node.GetChild(i), point, false)) return hit;
    }
  }
  Graphic* graphic = node.GetComponent<Graphic>();
  // A refusal here yields null, so the caller goes on to the siblings and parents underneath.
  if (graphic && graphic->Raycast(point) && CanvasGroup::BlocksRaycasts(node)) return graphic;
  return nullptr;
}

bool Live(const PointerHandler* handler) {
  // PointerHandler is not itself a Component, hence the cross-cast; a handler that is no component
  // counts as not live.
  const auto* component = dynamic_cast<const Component*>(handler);
  return component && component->isActiveAndEnabled();
}

}  // namespace

EventSystem::~EventSystem() {
  if (current_ == this) current_ = nullptr;
}

void EventSystem::OnDestroy() {
  // The comparison keeps one instance from clearing the registration of another.
  if (current_ == this) current_ = nullptr;
}

EventSystem& EventSystem::Current() {
  if (EventSystem* found = Find()) return *found;
  GameObject* object = GameObject::FindInScenes(objectName);
  if (!object) object = &GameObject::Create(std::string(objectName));
  EventSystem* events = object->GetComponent<EventSystem>();
  if (!events) events = &object->AddComponent<EventSystem>();
  GameObject::DontDestroyOnLoad(*object);
  current_ = events;
  return *events;
}

EventSystem* EventSystem::Find() {
  // An instance left from another world is not reported, though current_ keeps it until Current
  // replaces it.
  if (current_ && &current_->gameObject().world() != World::Current()) return nullptr;
  return current_;
}

void EventSystem::Forget(const PointerHandler& handler) {
  // Reads current_ directly, not through Find, so handlers are dropped even when their world is
  // not the current one.
  EventSystem* events = current_;
  if (!events) return;
  if (events->press_ == &handler) {
    events->press_ = nullptr;
    events->eligibleForClick_ = false;
  }
  if (events->drag_ == &handler) {
    events->drag_ = nullptr;
    events->dragging_ = false;
  }
  if (events->focusedHandler_ == &handler) {
    // OnDeselect is not called, as the field is going away. Both pointers must be cleared
    // together.
    events->focused_ = nullptr;
    events->focusedHandler_ = nullptr;
  }
}

Graphic* EventSystem::Raycast(Vector2 position) const {
  Canvas::CollectScreenCanvases(canvases_);
  // The canvases come bottom first, so the walk runs backwards to try the topmost first.
  for (size_t i = canvases_.size(); i-- > 0;) {
    if (Graphic* hit = RaycastTree(canvases_[i]->gameObject(), position, true)) return hit;
  }
  return nullptr;
}

template <typename Accepts>
PointerHandler* EventSystem::HandlerAbove(const Graphic* graphic, Accepts accepts) {
  if (!graphic) return nullptr;
  for (const GameObject* node = &graphic->gameObject(); node; node = node->parent()) {
    PointerHandler* handler = node->GetComponent<PointerHandler>();
    // Only liveness and the caller's test count. A control that is not interactable still stops
    // the search, and so keeps the press from its parents.
    if (handler && Live(handler) && accepts(*handler)) return handler;
  }
  return nullptr;
}

PointerHandler* EventSystem::PressHandlerAt(Vector2 position) const {
  return HandlerAbove(Raycast(position), [](const PointerHandler&) { return true; });
}

void EventSystem::SetFocus(InputField* field) {
  if (focused_ == field) return;
  InputField* previous = focused_;
  // Stored before the callbacks, so code run from OnDeselect already reads the new focus.
  focused_ = field;
  focusedHandler_ = field;
  if (previous) previous->OnDeselect();
  if (field) field->ActivateInputField();
}

void EventSystem::PointerDown(Vector2 position) {
  // With a press still open the raycast is skipped, since PressAt would have to repeat it after
  // the release.
  PressAt(position, pointerDown_ ? nullptr : Raycast(position));
}

void EventSystem::PressAt(Vector2 position, const Graphic* hit) {
  if (pointerDown_) {
    // Releasing the earlier press may change what lies under the pointer.
    PointerUp(lastPosition_);
    hit = Raycast(position);
  }
  pointerDown_ = true;
  dragging_ = false;
  pressPosition_ = lastPosition_ = position;
  press_ = HandlerAbove(hit, [](const PointerHandler&) { return true; });
  // May lie further up than press_: a press on a button can have a draggable ancestor as its drag
  // candidate.
  drag_ = HandlerAbove(hit, [](const PointerHandler& handler) { return handler.WantsDrag(); });
  eligibleForClick_ = press_ != nullptr;
  // A press anywhere but on the field being edited ends the editing.
  if (focusedHandler_ && press_ != focusedHandler_) SetFocus(nullptr);
  // Tested again because ending the edit above may have led to Forget clearing press_.
  if (press_) press_->OnPointerDown({position, position, Vector2::zero(), Vector2::zero()});
}

void EventSystem::PointerMove(Vector2 position) {
  // Taken before lastPosition_ is overwritten, which happens even with no press open.
  const Vector2 delta = position - lastPosition_;
  lastPosition_ = position;
  if (!pointerDown_ || !drag_) return;
  if (!dragging_) {
    // A distance of exactly 10 starts the drag: a press at (100, 100) moved to (106, 108) does.
    if (Vector2::Distance(position, pressPosition_) < dragThreshold) return;
    dragging_ = true;
    // Another handler takes the drag: the press is over, and no click will follow.
    if (press_ && press_ != drag_) {
      PointerHandler* pressed = press_;
      // Cleared before the call, so the release cannot reach this handler a second time.
      press_ = nullptr;
      eligibleForClick_ = false;
      pressed->OnPointerUp({position, pressPosition_, Vector2::zero(), Vector2::zero()});
    }
    // The callback just made may have led to Forget clearing drag_, so it is tested before each
    // use.
    if (drag_) drag_->OnBeginDrag({position, pressPosition_, Vector2::zero(), Vector2::zero()});
    // The first step carries the whole way from the press, so the content keeps pace.
    if (drag_)
      drag_->OnDrag({position, pressPosition_, position - pressPosition_, Vector2::zero()});
    return;
  }
  drag_->OnDrag({position, pressPosition_, delta, Vector2::zero()});
}

void EventSystem::PointerUp(Vector2 position) {
  if (!pointerDown_) return;
  // Covers movement not yet reported: a release 50 units from the press first starts the drag,
  // which cancels the click if another handler takes it.
  PointerMove(position);
  pointerDown_ = false;
  const PointerEvent event{position, pressPosition_, Vector2::zero(), Vector2::zero()};
  // Where the release lands is decided before the release changes anything.
  PointerHandler* releasedOn = PressHandlerAt(position);
  if (PointerHandler* pressed = press_) {
    press_ = nullptr;
    // Handlers are compared, not graphics, so pressing a button's label and releasing on its
    // background is still a click.
    const bool click = eligibleForClick_ && releasedOn == pressed;
    eligibleForClick_ = false;
    pressed->OnPointerUp(event);
    // Destruction is deferred to the end of the frame, so `pressed` is still there.
    if (click) pressed->OnPointerClick(event);
  }
  // drag_ is read only after the release and click callbacks, so a handler forgotten during them
  // gets no OnEndDrag.
  if (PointerHandler* dragged = dragging_ ? drag_ : nullptr) dragged->OnEndDrag(event);
  drag_ = nullptr;
  dragging_ = false;
}

void EventSystem::Scroll(Vector2 position, Vector2 steps) {
  PointerHandler* target = HandlerAbove(
      Raycast(position), [](const PointerHandler& handler) { return handler.WantsScroll(); });
  if (target) target->OnScroll({position, position, Vector2::zero(), steps});
}

void EventSystem::PressBackKey() {
  if (OverlayBackKeyPressed.SubscriberCount() > 0) {
    OverlayBackKeyPressed.Invoke();
    return;
  }
  BackKeyPressed.Invoke();
}

void EventSystem::TypeText(std::string_view utf8) {
  if (focused_) focused_->Type(utf8);
}

void EventSystem::Backspace() {
  if (focused_) focused_->Backspace();
}

void EventSystem::Submit() {
  if (focused_) focused_->Submit();
}

const Graphic* EventSystem::Reaches(Button& button, Vector2& centre) const {
  const RectTransform* rect = button.gameObject().rectTransform();
  if (!rect) return nullptr;
  // Written before the hit is known, so the caller gets the centre even when the button is
  // covered.
  centre = RectInCanvas(*rect).center();
  const Graphic* hit = Raycast(centre);
  const PointerHandler* handler = HandlerAbove(hit, [](const PointerHandler&) { return true; });
  return handler == &button ? hit : nullptr;
}

bool EventSystem::Click(Button& button) {
  Vector2 centre;
  const Graphic* hit = Reaches(button, centre);
  if (!hit) return false;
  PressAt(centre, hit);
  PointerUp(centre);
  return true;
}

bool EventSystem::PointerDown(Button& button) {
  Vector2 centre;
  const Graphic* hit = Reaches(button, centre);
  if (!hit) return false;
  PressAt(centre, hit);
  return true;
}

bool EventSystem::PointerUp(Button& button) {
  Vector2 centre = lastPosition_;
  // Asked before the release, whose callbacks may move or hide the button. Reaches also replaces
  // centre, which stays at the last pointer position if the button has no rectangle.
  const bool reached = Reaches(button, centre) != nullptr;
  if (!pointerDown_) return false;
  // A release always ends the press, wherever the button has gone meanwhile.
  PointerUp(centre);
  return reached;
}

}  // namespace vanguard
