#pragma once

#include <algorithm>

#include "engine/vector2.h"

namespace vanguard {

// Where the 750 x 1334 design canvas lands in the output: scaled to fit whole, centred,
// with room to spare on the longer side, which the battle's world fills. Canvas units have their
// origin at the lower-left corner and y up; output pixels have theirs at the top-left and y down.
struct Viewport {
  float left = 0.0f;   // output pixels of the canvas's left edge
  float top = 0.0f;    // output pixels of the canvas's top edge
  float scale = 1.0f;  // output pixels per canvas unit
  Vector2 canvas{750.0f, 1334.0f};
  float outputWidth = 0.0f;  // the whole output, pixels
  float outputHeight = 0.0f;

  static Viewport Fit(int outputWidth, int outputHeight, Vector2 canvas) {
    Viewport v;
    v.canvas = canvas;
    v.outputWidth = static_cast<float>(outputWidth);
    v.outputHeight = static_cast<float>(outputHeight);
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

  // Pixels from each edge: of the output, or of the frame.
  struct Margins {
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
  };
  // How far the output's unsafe margins (a notch, rounded corners) reach into the frame.
  // The interface is laid out in the frame, so only that much of a notch is in its way;
  // the room beside the frame holds the battle's field, which a notch may cover.
  Margins IntoFrame(Margins output) const {
    const float below = outputHeight - top - HeightPixels();
    const float beside = outputWidth - left - WidthPixels();
    return {std::max(0.0f, output.top - top), std::max(0.0f, output.bottom - below),
            std::max(0.0f, output.left - left), std::max(0.0f, output.right - beside)};
  }
};

}  // namespace vanguard
