#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class Text;

// A grade told by shape as well as by colour: one diamond for each grade step, in the
// grade's colour on a dark chip, so the grade reads for a player who cannot tell the
// grade colours apart. Every place that paints a hero's or a treasure's grade colour
// carries one.
class GradeMark final : public Component {
 public:
  static constexpr float defaultHeight = 26.0f;

  // A chip of `height` centred `position` away from the centre of `parent`, wide enough
  // for the highest grade, so that it keeps its place whatever it shows.
  static GradeMark& Create(GameObject& parent, Vector2 position, float height = defaultHeight);

  // "◆" for grade 1 up to "◆◆◆◆" for grade 4; grades outside 1 to 4 are kept to them.
  static std::string Shape(int32_t grade);

  void SetGrade(int32_t value);
  int32_t grade() const { return grade_; }

  Text* text = nullptr;

 private:
  int32_t grade_ = 0;
};

}  // namespace vanguard
