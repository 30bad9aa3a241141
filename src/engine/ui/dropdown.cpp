/*
 * Keeps the chosen index valid while options change, and builds the open list from scratch at each
 * opening. Every value change goes through Set, which clamps, refreshes the caption and then
 * notifies if asked. Show creates a child canvas holding a click shield and the rows; their
 * buttons lead back to Hide and Select through subscriptions that live only as long as the list.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/clone_context.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace vanguard {

namespace {

// Above every screen of the game; the list must cover them all while it is open.
constexpr int32_t listSortingOrder = 30000;
// Taken off both sides of a row's label, whose width is therefore the row's less 28.
constexpr float labelInset = 14.0f;

RectTransform& AddRect(GameObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 anchoredPosition, Vector2 sizeDelta) {
  auto& rect = object.AddComponent<RectTransform>();
  rect.SetAnchorMin(anchorMin);
  rect.SetAnchorMax(anchorMax);
  rect.SetPivot(pivot);
  rect.SetAnchoredPosition(anchoredPosition);
  rect.SetSizeDelta(sizeDelta);
  return rect;
}

}  // namespace

// Listeners and list subscriptions are not copied. The caption and list pointers still name the
// source's objects until RemapReferences runs.
Dropdown::Dropdown(const Dropdown& other)
    : Selectable(other),
      options_(other.options_),
      value_(other.value_),
      captionText_(other.captionText_),
      list_(other.list_) {}

void Dropdown::SetOptions(std::vector<OptionData> options) {
  options_ = std::move(options);
  // Clamps the old index to the new options without notice: index 5 with three options becomes 2.
  Set(value_, false);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) options_.push_back({text, {}});
  Set(value_, false);
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  Set(value_, false);
}

void Dropdown::ClearOptions() {
  options_.clear();
  Set(0, false);
}

void Dropdown::Set(int32_t index, bool notify) {
  const int32_t last = static_cast<int32_t>(options_.size()) - 1;
  // With no options last is -1; raising the upper bound to 0 keeps clamp's range valid and gives
  // index 0.
  const int32_t clamped = std::clamp(index, 0, std::max(last, 0));
  const bool changed = clamped != value_;
  value_ = clamped;
  // Done even when the index is unchanged, since the text behind it may be new.
  RefreshShownValue();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetCaptionText(Text* text) {
  captionText_ = text;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (!captionText_) return;
  captionText_->SetText(options_.empty() ? std::string() : options_[value_].text);
}

void Dropdown::Show() {
  if (list_ || !IsInteractable()) return;
  const RectTransform* rect = gameObject().rectTransform();
  if (!rect) return;
  const CanvasRect own = RectInCanvas(*rect);
  // A zero scale would make the inverse computed for the shield divide by zero.
  if (own.scale.x == 0.0f || own.scale.y == 0.0f) return;
  // Unscaled, because the list and its rows are children and inherit this element's scale.
  const float rowHeight = LocalSize(*rect).y;

  GameObject& list = GameObject::Create("Dropdown List", &gameObject());
  // Anchored to the dropdown's bottom edge with its pivot at the top, so it hangs below: five rows
  // of 40 make it 200 high.
  AddRect(list, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}, Vector2::zero(),
          {0.0f, rowHeight * static_cast<float>(options_.size())});
  auto& canvas = list.AddComponent<Canvas>();
  canvas.SetOverrideSorting(true);
  canvas.SetSortingOrder(listSortingOrder);
  list_ = &list;

  // The shield covers the whole canvas, so a click beside the list closes it.
  GameObject& shield = GameObject::Create("Blocker", &list);
  const Canvas* root = Canvas::Of(gameObject());
  const Vector2 screen =
      root ? root->rootCanvas()->referenceResolution() : Canvas::designResolution;
  const CanvasRect listRect = RectInCanvas(*list.rectTransform());
  // The shield is sized in the list's local units, so canvas distances are divided by the scale. A
  // list with its lower-left corner at (100, 200) and scale 0.5 needs offset (-200, -400) and, on
  // a 750 by 1334 canvas, size 1500 by 2668.
  const Vector2 inverse{1.0f / listRect.scale.x, 1.0f / listRect.scale.y};
  AddRect(shield, Vector2::zero(), Vector2::zero(), Vector2::zero(),
          Vector2::Scale(-listRect.min, inverse), Vector2::Scale(screen, inverse));
  shield.AddComponent<Image>().SetColor(Color::clear());
  listSubscriptions_.push_back(shield.AddComponent<Button>().onClick.Subscribe([this] { Hide(); }));

  // Rows are created after the shield, so as later siblings they lie on top of it and are hit
  // first.
  for (int32_t i = 0; i < static_cast<int32_t>(options_.size()); ++i) AddRow(list, i, rowHeight);
}

void Dropdown::AddRow(GameObject& list, int32_t index, float height) {
  const OptionData& option = options_[index];
  GameObject& row = GameObject::Create("Item " + std::to_string(index), &list);
  AddRect(row, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f},
          {0.0f, -height * static_cast<float>(index)}, {0.0f, height});
  auto& background = row.AddComponent<Image>(option.image);
  // Locked is tested first, so a locked option that is also the current one shows the locked
  // colour.
  if (option.locked) {
    background.SetColor(Color(0.55f, 0.55f, 0.58f));
  } else if (index == value_) {
    background.SetColor(Color(0.85f, 0.85f, 0.85f));
  }
  auto& button = row.AddComponent<Button>();
  button.SetTargetGraphic(&background);
  listSubscriptions_.push_back(button.onClick.Subscribe([this, index] { Select(index); }));

  GameObject& label = GameObject::Create("Item Label", &row);
  // Inset a little from the row's edges, so the text does not touch them.
  AddRect(label, Vector2::zero(), Vector2::one(), {0.5f, 0.5f}, Vector2::zero(),
          {-2.0f * labelInset, 0.0f});
  auto& text =
      label.AddComponent<Text>(option.locked ? std::string(lockMark) + option.text : option.text);
  text.SetColor(option.locked ? Color(0.3f, 0.3f, 0.33f) : Color::black());
  text.SetAlignment(TextAnchor::MiddleLeft);
  text.SetRaycastTarget(false);
  if (captionText_) {
    text.SetFontSize(captionText_->fontSize());
    text.SetRichText(captionText_->richText());
  }
}

void Dropdown::Hide() {
  if (!list_) return;
  GameObject::Destroy(list_);
  list_ = nullptr;
  // The buttons go at the end of the frame; from now on they reach nothing.
  listSubscriptions_.clear();
}

void Dropdown::Select(int32_t index) {
  // The list closes before listeners hear of the new value, so they find the dropdown collapsed.
  Hide();
  // The options may have shrunk since the rows were built; a stale index is dropped here, whereas
  // Set would clamp it to another option.
  if (index < 0 || index >= static_cast<int32_t>(options_.size())) return;
  SetValue(index);
}

void Dropdown::OnPointerClick(const PointerEvent& /*event*/) {
  // Show makes this test too, but here it also keeps a click from closing an open list.
  if (!IsInteractable()) return;
  if (list_) {
    Hide();
  } else {
    Show();
  }
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::RemapReferences(const CloneContext& context) {
  Selectable::RemapReferences(context);
  captionText_ = context.Map(captionText_);
  // A template copied with its list open: the copy starts closed, without the list.
  if (list_) {
    GameObject* copied = context.Map(list_);
    list_ = nullptr;
    // The parent test limits the destruction to a list under this copy; a list hanging under
    // another dropdown is left alone.
    if (copied != &gameObject() && copied->parent() == &gameObject()) GameObject::Destroy(copied);
  }
}

}  // namespace vanguard
