/*
 * Works out where interface elements lie in canvas space and keeps track of the enabled canvases.
 * Layout is computed on demand by walking up the parent rects, with nothing cached. Canvases enter
 * a shared list in OnEnable and leave it in OnDisable or on destruction; CollectScreenCanvases
 * filters and sorts that list for the current world.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/world.h"

namespace vanguard {

namespace {

// An element's frame: where its pivot lies in canvas space, the scale its parents apply
// to it, and its own unscaled size and pivot.
struct Frame {
  Vector2 origin;
  Vector2 scale{1.0f, 1.0f};
  Vector2 size;
  Vector2 pivot;
};

// Resolves the parents first by recursion. For a parent 800 wide with pivot 0.5, a child with
// anchors 0 and 1, sizeDelta -100, pivot 0.5 and anchored position 20 is 700 wide, and its pivot
// lies 20 right of the parent's, or 40 if the parent's scale is 2.
Frame FrameOf(const RectTransform& element) {
  const RectTransform* parentRect = element.parentRect();
  const Vector2 ownScale = element.transform().localScale().xy();
  Frame parent;
  if (parentRect) {
    parent = FrameOf(*parentRect);
  } else {
    const Canvas* canvas = element.gameObject().GetComponent<Canvas>();
    // Reached only without a parent rect, so a nested canvas is laid out like any other element.
    // Placing the pivot at pivot times size puts the canvas's low corner at zero.
    if (canvas && canvas->renderMode() != RenderMode::WorldSpace) {
      // A screen canvas is the frame of everything under it; its own placement is moot.
      const Vector2 size = canvas->referenceResolution();
      return {Vector2::Scale(element.pivot(), size), Vector2::one(), size, element.pivot()};
    }
    parent.size = Canvas::designResolution;
  }
  Frame frame;
  frame.pivot = element.pivot();
  frame.size =
      element.sizeDelta() + Vector2::Scale(element.anchorMax() - element.anchorMin(), parent.size);
  const Vector2 anchorLow = Vector2::Scale(element.anchorMin(), parent.size);
  const Vector2 anchorHigh = Vector2::Scale(element.anchorMax(), parent.size);
  const Vector2 local = anchorLow + Vector2::Scale(anchorHigh - anchorLow, element.pivot()) +
                        element.anchoredPosition() - Vector2::Scale(parent.pivot, parent.size);
  frame.origin = parent.origin + Vector2::Scale(parent.scale, local);
  // The element's own scale enters here but not its origin, so scaling leaves the pivot in place.
  frame.scale = Vector2::Scale(parent.scale, ownScale);
  return frame;
}

// Every enabled canvas of every world, in the order they were enabled.
std::vector<Canvas*>& EnabledCanvases() {
  // The list holds plain pointers, so a canvas must be taken out before its memory goes.
  static std::vector<Canvas*> canvases;
  return canvases;
}

}  // namespace

CanvasRect RectInCanvas(const RectTransform& element) {
  const Frame frame = FrameOf(element);
  // With origin 100, width 50, pivot 0.2 and scale 2, the element runs from 80 to 180.
  const Vector2 low =
      frame.origin - Vector2::Scale(frame.scale, Vector2::Scale(frame.pivot, frame.size));
  const Vector2 high =
      frame.origin +
      Vector2::Scale(frame.scale, Vector2::Scale(Vector2::one() - frame.pivot, frame.size));
  // A negative scale mirrors the element; the rectangle still runs from low to high.
  return {{std::min(low.x, high.x), std::min(low.y, high.y)},
          {std::max(low.x, high.x), std::max(low.y, high.y)},
          frame.scale};
}

Vector2 LocalSize(const RectTransform& element) {
  return FrameOf(element).size;
}

Canvas::Canvas() = default;

// The copy is not listed as enabled; it joins the list through its own OnEnable.
Canvas::Canvas(const Canvas& other)
    : Component(other),
      renderMode_(other.renderMode_),
      sortingOrder_(other.sortingOrder_),
      overrideSorting_(other.overrideSorting_),
      referenceResolution_(other.referenceResolution_),
      scaleFactor_(other.scaleFactor_) {}

Canvas::~Canvas() {
  // A world torn down without callbacks never disables its canvases.
  Unlist();
}

void Canvas::SetReferenceResolution(Vector2 resolution) {
  // Testing for not greater than zero also refuses NaN. A refused value leaves the old resolution
  // in force.
  if (!(resolution.x > 0.0f && resolution.y > 0.0f)) {
    Debug::LogError("Canvas reference resolution must be positive, got " +
                    std::to_string(resolution.x) + " x " + std::to_string(resolution.y));
    return;
  }
  referenceResolution_ = resolution;
}

void Canvas::SetScaleFactor(float factor) {
  if (!(factor > 0.0f) || !std::isfinite(factor)) {
    Debug::LogError("Canvas scale factor must be positive, got " + std::to_string(factor));
    return;
  }
  scaleFactor_ = factor;
}

bool Canvas::isRootCanvas() const {
  for (const GameObject* node = gameObject().parent(); node; node = node->parent()) {
    if (node->GetComponent<Canvas>()) return false;
  }
  return true;
}

// Keeps climbing after a match, so the topmost canvas wins; without one above, the answer is this
// canvas itself.
Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (const GameObject* node = gameObject().parent(); node; node = node->parent()) {
    if (Canvas* above = node->GetComponent<Canvas>()) root = above;
  }
  return root;
}

// Starts at the element's own object, so the nearest canvas may be its own; null when there is
// none up to the top.
Canvas* Canvas::Of(const GameObject& element) {
  for (const GameObject* node = &element; node; node = node->parent()) {
    if (Canvas* canvas = node->GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

void Canvas::CollectScreenCanvases(std::vector<Canvas*>& out) {
  out.clear();
  const World* world = World::Current();
  for (Canvas* canvas : EnabledCanvases()) {
    // The list spans all worlds, and with no current world nothing matches, which leaves the
    // result empty.
    if (&canvas->gameObject().world() != world || !canvas->isActiveAndEnabled()) continue;
    if (canvas->renderMode_ == RenderMode::WorldSpace || !canvas->isSortedOnItsOwn()) continue;
    out.push_back(canvas);
  }
  // Insertion sort: stable, in place and without the buffer std::stable_sort may take.
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* moving = out[i];
    size_t j = i;
    // The strict comparison keeps equal orders in the sequence they were enabled: 2, 1a, 1b
    // becomes 1a, 1b, 2.
    for (; j > 0 && out[j - 1]->sortingOrder_ > moving->sortingOrder_; --j) out[j] = out[j - 1];
    out[j] = moving;
  }
}

void Canvas::OnEnable() {
  // Removing first prevents a double entry and moves a canvas enabled again behind others of the
  // same order.
  Unlist();
  EnabledCanvases().push_back(this);
}

void Canvas::OnDisable() {
  Unlist();
}

// Does nothing when the canvas is not listed, so the destructor can call it after OnDisable.
void Canvas::Unlist() {
  std::erase(EnabledCanvases(), this);
}

}  // namespace vanguard
