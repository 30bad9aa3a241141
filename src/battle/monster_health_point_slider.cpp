/*
 * Writes a monster's fight into UI parts: label, fill, countdown and fill colour. A part whose
 * pointer is null is skipped. The bar remembers the countdown number it last wrote and the colour
 * its fill began with, so it can pass from one fight to the next.
 */
#include "battle/monster_health_point_slider.h"

#include <cmath>
#include <string>

#include "engine/clone_context.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace vanguard {

// The remembered countdown and common colour are left out, so a copy writes its own label the
// first time and reads the colour from its own fill.
MonsterHealthPointSlider::MonsterHealthPointSlider(const MonsterHealthPointSlider& other)
    : Component(other),
      slider(other.slider),
      textName(other.textName),
      textTime(other.textTime),
      objectTime(other.objectTime),
      objectMonsterIcon(other.objectMonsterIcon),
      sec(other.sec) {}

MonsterHealthPointSlider::~MonsterHealthPointSlider() = default;

std::unique_ptr<Component> MonsterHealthPointSlider::Clone() const {
  return std::make_unique<MonsterHealthPointSlider>(*this);
}

void MonsterHealthPointSlider::RemapReferences(const CloneContext& context) {
  slider = context.Map(slider);
  textName = context.Map(textName);
  textTime = context.Map(textTime);
  objectTime = context.Map(objectTime);
  objectMonsterIcon = context.Map(objectMonsterIcon);
}

void MonsterHealthPointSlider::Awake() {
  sec = Localize("ui.sec");
}

void MonsterHealthPointSlider::SetSlider(std::string_view text) {
  if (textName != nullptr) textName->SetText(std::string(text));
}

// Takes the share of health left, 1 for a full bar. A blow larger than the health left gives a
// negative share, which is passed on unchanged.
void MonsterHealthPointSlider::UpdateSlider(float value) {
  if (slider != nullptr) slider->SetValue(value);
}

void MonsterHealthPointSlider::UpdateTime(float remainingTime) {
  // The countdown is only a picture: where nothing is drawn its text is not worth making.
  if (textTime == nullptr || !gameObject().world().presented()) return;
  // The same rounding as the "0" pattern: half away from zero.
  const double seconds = std::round(static_cast<double>(remainingTime));
  // 12.4 and then 11.6 both round to 12, so the second call writes nothing; 11.4 rounds to 11 and
  // writes again.
  if (timeShown_ && seconds == shownSeconds_) return;
  textTime->SetText(TextFormat::Format("{0:0}{1}", {static_cast<double>(remainingTime), sec}));
  shownSeconds_ = seconds;
  timeShown_ = true;
}

void MonsterHealthPointSlider::SetBoss(bool boss) {
  Image* fill = slider != nullptr ? slider->fillImage() : nullptr;
  if (fill == nullptr) return;
  // The common colour is the one the bar was built with, kept from the first call on.
  if (!commonFill_) commonFill_ = fill->color();
  fill->SetColor(boss ? bossFill : *commonFill_);
}

void MonsterHealthPointSlider::SetTimer(bool enable) {
  if (objectTime != nullptr) objectTime->SetActive(enable);
  if (objectMonsterIcon != nullptr) objectMonsterIcon->SetActive(!enable);
}

}  // namespace vanguard
