#pragma once

#include <algorithm>

#include "engine/vector2.h"

namespace vanguard {

// Where the 750 x 1334 design canvas lands in the output: scaled to fit whole, centred,
// with bars on the longer side. Canvas units have their origin at the lower-left corner and
// y up; output pixels have theirs at the top-left and y down.
struct Viewport {
  float left = 0.0f;   // output pixels of the canvas's left edge
  float top = 0.0f;    // output pixels of the canvas's top edge
  float scale = 1.0f;  // output pixels per canvas unit
  Vector2 canvas{750.0f, 1334.0f};

  static Viewport Fit(int outputWidth, int outputHeight, Vector2 canvas) {
    Viewport v;
    v.canvas = canvas;
    v.scale = std::max(0.0001f, std::min(static_cast<float>(outputWidth) / canvas.x,
                                         static_cast<float>(outputHeight) / canvas.y));
    v.left = (static_cast<float>(outputWidth) - canvas.x * v.scale) * 0.5f;
    v.top = (static_cast<float>(outputHeight) - canvas.y * v.scale) * 0.5f;
    return v;
  }

  Vector2 ToPixels(Vector2 unit) const {
    return {left + unit.x * scale, top + (canvas.y - unit.y) * scale};
  }
  Vector2 ToCanvas(Vector2 pixel) const {
    return {(pixel.x - left) / scale, canvas.y - (pixel.y - top) / scale};
  }
  float WidthPixels() const { return canvas.x * scale; }
  float HeightPixels() const { return canvas.y * scale; }
};

}  // namespace vanguard
