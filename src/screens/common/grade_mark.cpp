/*
 * Builds a chip with a stretched label, and each SetGrade rewrites that label with one diamond per
 * grade step and a matching colour. A mark must come from Create, which sets the `text` pointer
 * SetGrade writes through. The drawn text and colour both go through the same clamp, so they agree
 * for a grade out of range.
 */
#include "screens/common/grade_mark.h"

#include <algorithm>
#include <cmath>

#include "definitions/character_data.h"
#include "engine/game_object.h"
#include "engine/ui/text.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr std::string_view kStep = "◆";
// A diamond of the label's font is about this much of the font size wide.
constexpr float kStepWidth = 0.95f;
constexpr float kFontShare = 0.78f;

int32_t Clamped(int32_t grade) {
  return std::clamp(grade, 1, CharacterData::kGradeCount);
}

}  // namespace

GradeMark& GradeMark::Create(GameObject& parent, Vector2 position, float height) {
  // A height of 26 gives a font size of 20 (20.28 rounded), and with four grades a width of 20 *
  // 0.95 * 4 + 15.6 = 91.6.
  const float fontSize = std::round(height * kFontShare);
  const float width = fontSize * kStepWidth * CharacterData::kGradeCount + height * 0.6f;
  GameObject& chip = ScreenLayout::CreateElement("GradeMark", parent, position, {width, height});
  ScreenLayout::AddPanel(chip, kTheme.surface.shade, false);
  GradeMark& mark = chip.AddComponent<GradeMark>();
  GameObject& label = ScreenLayout::CreateStretched("Text", chip);
  mark.text = &ScreenLayout::AddLabel(label, static_cast<int32_t>(fontSize), kTheme.text.normal);
  return mark;
}

std::string GradeMark::Shape(int32_t grade) {
  std::string shape;
  for (int32_t step = 0; step < Clamped(grade); ++step) shape += kStep;
  return shape;
}

void GradeMark::SetGrade(int32_t value) {
  // The value is kept unclamped: after SetGrade(9) the chip shows four diamonds while grade()
  // answers 9.
  grade_ = value;
  text->SetText(Shape(value));
  text->SetColor(SpriteMaster::instance != nullptr
                     ? SpriteMaster::instance->GetGradeColor(Clamped(value))
                     : kTheme.grades[static_cast<size_t>(Clamped(value) - 1)]);
}

}  // namespace vanguard
