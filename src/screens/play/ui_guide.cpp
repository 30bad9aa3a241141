#include "screens/play/ui_guide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "battle/stage_master.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/save_keys.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_visits.h"

namespace vanguard {
namespace {

using Step = UIGuide::Step;

// Which side of its button the hand stands on, pointing at it.
enum class Side { Right, Above };

struct StepLook {
  const char* messageKey;
  // Where the step is done, under the hub: the button on the main screen, then (when the
  // step goes on inside a popup) the one to tap there. The words show with the first only.
  std::array<const char*, 2> targets;
  Side side;
};
constexpr std::array<StepLook, UIGuide::stepCount> kSteps{{
    {"ui.guide.levelup", {"ButtonLevelUp", nullptr}, Side::Right},
    {"ui.guide.boss", {"ButtonTryBoss", nullptr}, Side::Right},
    {"ui.guide.summons", {"ButtonShop", "UIShop/TabCharacter"}, Side::Above},
}};

// The words stand over the battle just above the level-up button, where no button is.
constexpr const char* kBubbleAnchor = "ButtonLevelUp";
constexpr Vector2 kBubbleSize{600.0f, 150.0f};
// Clear of the hero's face, which stands out of the level-up button's top edge.
constexpr float kBubbleGap = 46.0f;
// Where the words go when the level-up button is not there (every party hero at the cap).
constexpr float kBubbleFallbackY = 420.0f;
constexpr float kFrameMargin = 8.0f;
constexpr float kFrameThickness = 5.0f;
constexpr float kArrowSize = 56.0f;
constexpr float kBobUnits = 8.0f;
constexpr float kBobPerSecond = 5.0f;

// An element placed by its centre in canvas units (origin lower-left), as RectInCanvas
// measures the buttons it points at.
GameObject& CreatePlaced(std::string name, GameObject& parent, Vector2 size) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, {}, size);
  RectTransform& rect = *object.rectTransform();
  rect.SetAnchorMin(Vector2::zero());
  rect.SetAnchorMax(Vector2::zero());
  return object;
}

void Place(GameObject& object, Vector2 centre, Vector2 size) {
  RectTransform& rect = *object.rectTransform();
  rect.SetAnchoredPosition(centre);
  rect.SetSizeDelta(size);
}

// Whether a tap at the middle of `target` would reach it: shown, and covered by nothing.
bool InReach(const GameObject& target) {
  if (!target.activeInHierarchy() || target.rectTransform() == nullptr) return false;
  const Graphic* top =
      EventSystem::Current().Raycast(RectInCanvas(*target.rectTransform()).center());
  for (const GameObject* object = top != nullptr ? &top->gameObject() : nullptr; object != nullptr;
       object = object->parent()) {
    if (object == &target) return true;
  }
  return false;
}

// An outline of four bars, so the button inside keeps its own look.
GameObject& CreateFrame(GameObject& root) {
  GameObject& frame = CreatePlaced("Frame", root, {});
  constexpr std::array<std::pair<Vector2, Vector2>, 4> kBars{{
      {{0.0f, 1.0f}, {1.0f, 1.0f}},  // top
      {{0.0f, 0.0f}, {1.0f, 0.0f}},  // bottom
      {{0.0f, 0.0f}, {0.0f, 1.0f}},  // left
      {{1.0f, 0.0f}, {1.0f, 1.0f}},  // right
  }};
  for (const auto& [anchorMin, anchorMax] : kBars) {
    GameObject& bar = GameObject::Create("Bar", &frame);
    RectTransform& rect = bar.AddComponent<RectTransform>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    // Along its edge the bar reaches half its thickness past each corner, so they meet.
    rect.SetSizeDelta({kFrameThickness, kFrameThickness});
    ScreenLayout::AddPanel(bar, kTheme.accent.guide, false);
  }
  return frame;
}

}  // namespace

UIGuide& UIGuide::Create(GameObject& hub) {
  Canvas& canvas = ScreenLayout::CreateCanvas("UIGuide", sortingOrder);
  GameObject& root = canvas.gameObject();
  root.SetActive(false);
  UIGuide& guide = root.AddComponent<UIGuide>();
  // Set here: a guide already done never wakes.
  instance = &guide;
  guide.hub_ = &hub;

  guide.objectFrame = &CreateFrame(root);
  guide.objectArrow = &CreatePlaced("Arrow", root, {kArrowSize, kArrowSize});
  guide.objectArrow->AddComponent<Image>().SetRaycastTarget(false);

  GameObject& bubble = CreatePlaced("Bubble", root, kBubbleSize);
  ScreenLayout::AddPanel(bubble, kTheme.surface.guide, false);
  guide.objectBubble = &bubble;
  guide.textStep = &ScreenLayout::CreateLabel(bubble, "TextStep", {-190.0f, 50.0f}, {200.0f, 36.0f},
                                              22, kTheme.text.title, TextAnchor::MiddleLeft);
  guide.textMessage =
      &ScreenLayout::CreateLabel(bubble, "TextMessage", {-68.0f, -20.0f}, {440.0f, 100.0f}, 24,
                                 kTheme.text.normal, TextAnchor::MiddleLeft);
  guide.buttonSkip =
      &ScreenLayout::CreateButton(bubble, "ButtonSkip", {222.0f, -34.0f}, {132.0f, 56.0f},
                                  kTheme.button.neutral, Localize("ui.guide.skip"), 24);
  guide.skipClicked_ = guide.buttonSkip->onClick.Subscribe([&guide] {
    SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
    guide.Skip();
  });

  guide.step_ = SavedStep();
  root.SetActive(guide.step_ != Step::Done);
  return guide;
}

UIGuide::Step UIGuide::SavedStep() {
  PreferencesStore& store = Platform::Preferences();
  if (store.HasKey(SaveKeys::guideStep)) {
    return static_cast<Step>(
        std::clamp(store.GetInt(SaveKeys::guideStep), 0, static_cast<int32_t>(Step::Done)));
  }
  UserData& user = UserData::Instance();
  const Step first =
      user.LastClearedStage() > 1 || user.ResetCount() > 0 ? Step::Done : Step::LevelUp;
  store.SetInt(SaveKeys::guideStep, static_cast<int32_t>(first));
  return first;
}

UIGuide::~UIGuide() {
  if (instance == this) instance = nullptr;
}

void UIGuide::OnEnable() {
  whileShown_.Add(UserData::CharacterLevelUpEvent.Subscribe([this] { Reached(Step::LevelUp); }));
  whileShown_.Add(StageMaster::StageStarted.Subscribe([this](bool isBossStage, Monster*) {
    if (isBossStage) Reached(Step::CallBoss);
  }));
  whileShown_.Add(ScreenVisits::Visited.Subscribe([this](std::string_view name) {
    if (name == ScreenNames::summonScreen) Reached(Step::OpenSummons);
  }));
  Show(step_);
}

void UIGuide::OnDisable() {
  whileShown_.Clear();
}

void UIGuide::Skip() {
  Platform::Preferences().SetInt(SaveKeys::guideStep, static_cast<int32_t>(Step::Done));
  step_ = Step::Done;
  gameObject().SetActive(false);
}

void UIGuide::Preview(Step step) {
  step_ = step;
  gameObject().SetActive(step != Step::Done);
  Show(step);
}

void UIGuide::Reached(Step done) {
  if (step_ != done) return;
  const auto next = static_cast<Step>(static_cast<int32_t>(done) + 1);
  Platform::Preferences().SetInt(SaveKeys::guideStep, static_cast<int32_t>(next));
  step_ = next;
  if (next == Step::Done) {
    Toasts::Normal(Localize("ui.guide.done"));
    gameObject().SetActive(false);
    return;
  }
  Show(next);
}

void UIGuide::Show(Step step) {
  if (step == Step::Done) return;
  const StepLook& look = kSteps[static_cast<size_t>(step)];
  textStep->SetText(TextFormat::Format(
      Localize("ui.guide.step"), {int64_t{static_cast<int32_t>(step) + 1}, int64_t{stepCount}}));
  textMessage->SetText(Localize(look.messageKey));
  Look();
}

void UIGuide::Look() {
  sinceLook_ = 0.0f;
  if (step_ == Step::Done || hub_ == nullptr) return;
  const StepLook& look = kSteps[static_cast<size_t>(step_)];
  const GameObject* target = nullptr;
  size_t which = 0;
  for (; which < look.targets.size() && look.targets[which] != nullptr; ++which) {
    const GameObject* candidate = hub_->Find(look.targets[which]);
    if (candidate != nullptr && InReach(*candidate)) {
      target = candidate;
      break;
    }
  }
  objectFrame->SetActive(target != nullptr);
  objectArrow->SetActive(target != nullptr);
  objectBubble->SetActive(target != nullptr && which == 0);
  if (target == nullptr) return;

  const CanvasRect box = RectInCanvas(*target->rectTransform());
  const Vector2 margin{kFrameMargin, kFrameMargin};
  Place(*objectFrame, box.center(), box.size() + margin * 2.0f);
  Image& hand = *objectArrow->GetComponent<Image>();
  if (look.side == Side::Right) {
    hand.SetSprite("👈");
    arrowX_ = box.max.x + kFrameMargin + kArrowSize / 2.0f;
    arrowY_ = box.center().y;
    bobX_ = 1.0f;
    bobY_ = 0.0f;
  } else {
    hand.SetSprite("👇");
    arrowX_ = box.center().x;
    arrowY_ = box.max.y + kFrameMargin + kArrowSize / 2.0f;
    bobX_ = 0.0f;
    bobY_ = 1.0f;
  }

  const GameObject* anchor = hub_->Find(kBubbleAnchor);
  Vector2 bubble{RectInCanvas(*hub_->rectTransform()).center().x, kBubbleFallbackY};
  if (anchor != nullptr && anchor->activeInHierarchy()) {
    const CanvasRect above = RectInCanvas(*anchor->rectTransform());
    bubble = {above.center().x, above.max.y + kBubbleGap + kBubbleSize.y / 2.0f};
  }
  Place(*objectBubble, bubble, kBubbleSize);
}

void UIGuide::Update() {
  sinceLook_ += Time::unscaledDeltaTime();
  if (sinceLook_ >= lookSeconds) Look();
  // The hand nods towards its button.
  const float nod = kBobUnits * (0.5f + 0.5f * std::sin(Time::unscaledTime() * kBobPerSecond));
  objectArrow->rectTransform()->SetAnchoredPosition({arrowX_ + bobX_ * nod, arrowY_ + bobY_ * nod});
}

}  // namespace vanguard
