#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

class RectTransform;

// An axis-aligned rectangle in canvas units: the design resolution's frame, origin at the
// lower-left corner, y up. `scale` is the product of the local scales down the chain,
// which the renderer needs for text and sprites; rotation plays no part in the interface.
struct CanvasRect {
  Vector2 min;
  Vector2 max;
  Vector2 scale{1.0f, 1.0f};

  Vector2 size() const { return max - min; }
  Vector2 center() const { return (min + max) * 0.5f; }
  // Edges included on the low side only, so two abutting rectangles never share a point.
  bool Contains(Vector2 point) const {
    return point.x >= min.x && point.x < max.x && point.y >= min.y && point.y < max.y;
  }
};

// The rectangle of an element in canvas space, from its anchors, pivot, anchoredPosition
// and sizeDelta inside its parent's rectangle. A root element that carries a screen canvas
// fills that canvas's reference resolution; any other root is placed inside the design
// resolution as if that were its parent.
CanvasRect RectInCanvas(const RectTransform& element);
// The element's own width and height, before any scale: what its children's anchors
// divide. Agrees with RectInCanvas, canvas roots included.
Vector2 LocalSize(const RectTransform& element);

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of an interface tree. Root canvases, and canvases below them that override
// the sorting, are drawn and take the pointer in sortingOrder (higher on top; equal
// orders keep the order they were enabled in), each as a tree of its own that leaves out
// the sorted canvases below it; inside one tree, later siblings are on top of earlier
// ones and children on top of parents. A canvas below another without overrideSorting is
// only an element of that tree. World-space canvases are drawn through the battle camera
// and never take the pointer.
class Canvas final : public Component {
 public:
  static constexpr Vector2 designResolution{750.0f, 1334.0f};

  Canvas();
  Canvas(const Canvas& other);
  ~Canvas() override;

  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
  int32_t sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int32_t order) { sortingOrder_ = order; }
  // A canvas below another that is drawn on its own, by its own sortingOrder (a popup
  // list that must cover everything).
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value) { overrideSorting_ = value; }
  // A root canvas, or one that overrides the sorting: the canvases drawn as trees.
  bool isSortedOnItsOwn() const { return overrideSorting_ || isRootCanvas(); }

  // The canvas's size in canvas units: the design size unless the canvas scaler changes it.
  Vector2 referenceResolution() const { return referenceResolution_; }
  // Non-positive sizes are refused (logged).
  void SetReferenceResolution(Vector2 resolution);
  // Screen pixels per canvas unit, set by the front end when it fits the canvas into the
  // window; headless it stays 1.
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);

  // No canvas above it in the hierarchy.
  bool isRootCanvas() const;
  // The topmost canvas of this tree (itself for a root canvas).
  Canvas* rootCanvas() const;
  // The canvas an element belongs to: the nearest one on it or above it, or null.
  static Canvas* Of(const GameObject& element);

  // Fills `out` (cleared first; its storage is reused, so a frame allocates nothing once
  // it has grown) with the current world's active, enabled, screen-space canvases that
  // are sorted on their own, bottom first.
  static void CollectScreenCanvases(std::vector<Canvas*>& out);

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Unlist();

  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  int32_t sortingOrder_ = 0;
  bool overrideSorting_ = false;
  Vector2 referenceResolution_ = designResolution;
  float scaleFactor_ = 1.0f;
};

}  // namespace vanguard
