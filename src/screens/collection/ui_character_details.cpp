/*
 * Builds and runs the detail panel for a single hero, including the purchase that raises the hero
 * by one awakening step. Create lays out the widget tree once, hidden, and keeps pointers to what
 * has to change later; SetCharacterInfo then fills those widgets and must run before the panel is
 * shown. A press on either pay button goes through Awaken, which checks, pays, advances the hero
 * and calls SetCharacterInfo again to show the new state. The two balances take a separate path:
 * they follow the user data's change events between OnEnable and OnDisable.
 */
#include "screens/collection/ui_character_details.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/grade_mark.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr Vector2 boxSize{700.0f, 1250.0f};
// Authored layout: the definitions carry one bonus per step, steps 0 to 6.
constexpr int32_t bonusRowCount = 7;
// Row i is centred at bonusRowTop - i * bonusRowStep, so row 0 is at -90 and row 6 at -474. Rows
// are 58 high, so the last one ends at -503, just above the pay buttons, whose top edge is at -565
// + 45 = -520. An eighth row would run into them.
constexpr float bonusRowTop = -90.0f;
constexpr float bonusRowStep = 64.0f;
constexpr float modelSize = 240.0f;
constexpr float lockedBonusAlpha = 0.5f;

// Groups the digits and drops the decimals, so a caller that wants a fraction to show has to scale
// the value first.
std::string Grouped(double value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

Text& Label(GameObject& parent, std::string name, Vector2 position, Vector2 size, int32_t fontSize,
            Color color = kTheme.text.normal, TextAnchor alignment = TextAnchor::MiddleCenter) {
  GameObject& element = ScreenLayout::CreateElement(std::move(name), parent, position, size);
  return ScreenLayout::AddLabel(element, fontSize, color, alignment);
}

Image& Icon(GameObject& parent, std::string name, Vector2 position, float size,
            const std::string& sprite) {
  GameObject& element =
      ScreenLayout::CreateElement(std::move(name), parent, position, {size, size});
  Image& image = element.AddComponent<Image>(sprite);
  image.SetRaycastTarget(false);
  image.SetPreserveAspect(true);
  return image;
}

Button& PlainButton(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                    Color color) {
  GameObject& element = ScreenLayout::CreateElement(std::move(name), parent, position, size);
  // The last argument makes the panel take touches, which the button needs because its background
  // is what gets pressed.
  Image& background = ScreenLayout::AddPanel(element, color, true);
  Button& button = element.AddComponent<Button>();
  button.SetTargetGraphic(&background);
  return button;
}

// A pay button: the caption over the currency's icon and the price.
Button& PayButton(GameObject& parent, std::string name, float x, Color color,
                  const std::string& costSprite, Text*& price) {
  Button& button = PlainButton(parent, std::move(name), {x, -565.0f}, {310.0f, 90.0f}, color);
  GameObject& object = button.gameObject();
  Label(object, "Caption", {0.0f, 20.0f}, {290.0f, 36.0f}, 24)
      .SetText(Localize("ui.details.awaken"));
  Icon(object, "Icon", {-75.0f, -18.0f}, 36.0f, costSprite);
  // `price` is an output. The label stays empty here because the amount depends on the hero's
  // grade and step; SetCharacterInfo writes it.
  price = &Label(object, "Price", {30.0f, -18.0f}, {150.0f, 40.0f}, 28, kTheme.text.normal,
                 TextAnchor::MiddleLeft);
  return button;
}

// A currency icon with its balance beside it.
Text& Balance(GameObject& parent, std::string name, float x, const std::string& costSprite) {
  GameObject& object =
      ScreenLayout::CreateElement(std::move(name), parent, {x, 510.0f}, {260.0f, 50.0f});
  ScreenLayout::AddPanel(object, kTheme.surface.well, false);
  Icon(object, "Icon", {-100.0f, 0.0f}, 40.0f, costSprite);
  return Label(object, "Text", {20.0f, 0.0f}, {190.0f, 50.0f}, 28, kTheme.text.normal,
               TextAnchor::MiddleLeft);
}

// A stat: its name on the left, its value on the right.
Text& Stat(GameObject& parent, std::string name, Vector2 position, const char* key) {
  GameObject& object =
      ScreenLayout::CreateElement(std::move(name), parent, position, {320.0f, 64.0f});
  ScreenLayout::AddPanel(object, kTheme.surface.well, false);
  Label(object, "Name", {-40.0f, 0.0f}, {220.0f, 64.0f}, 24, kTheme.text.muted,
        TextAnchor::MiddleLeft)
      .SetText(Localize(key));
  return Label(object, "Value", {90.0f, 0.0f}, {120.0f, 64.0f}, 30, kTheme.text.normal,
               TextAnchor::MiddleRight);
}

// Calls the given SpriteMaster getter, or answers an empty name when there is no SpriteMaster. The
// result is a reference, so the empty string has to be static: a local one would be gone before
// the caller read it.
const std::string& SpriteOr(const std::string& (SpriteMaster::*lookup)(int32_t) const,
                            int32_t grade) {
  static const std::string none;
  return SpriteMaster::instance == nullptr ? none : (SpriteMaster::instance->*lookup)(grade);
}

// The hero's numbers. The first two read differently from the hero list's (attack at the
// hero's level, attacks per 100 seconds), so their captions say what they are.
struct StatRow {
  // Points to the screen's member that will hold the value label; Create assigns through it. A new
  // stat therefore takes a row in kStats, a member on the screen and a line in SetCharacterInfo.
  Text* UICharacterDetails::*text;
  const char* name;
  Vector2 position;
  const char* caption;
};
constexpr StatRow kStats[] = {
    {&UICharacterDetails::textAttackPower,
     "AttackPower",
     {-165.0f, 120.0f},
     "ui.details.baseattack"},
    {&UICharacterDetails::textAttackSpeed,
     "AttackSpeed",
     {165.0f, 120.0f},
     "ui.details.attackdelay"},
    {&UICharacterDetails::textAttackRange,
     "AttackRange",
     {-165.0f, 40.0f},
     "ui.details.attackrange"},
    {&UICharacterDetails::textMoveSpeed, "MoveSpeed", {165.0f, 40.0f}, "ui.details.movespeed"},
};

// The awakening step and the copies towards the next one.
void CreateAwakening(UICharacterDetails& screen, GameObject& box) {
  Label(box, "LabelAwaken", {100.0f, 340.0f}, {180.0f, 50.0f}, 26, kTheme.text.muted,
        TextAnchor::MiddleLeft)
      .SetText(Localize("ui.details.awaken"));
  screen.textAwaken = &Label(box, "TextAwaken", {250.0f, 340.0f}, {120.0f, 50.0f}, 36,
                             kTheme.text.title, TextAnchor::MiddleRight);
  GameObject& bar =
      ScreenLayout::CreateElement("SliderAwaken", box, {170.0f, 260.0f}, {300.0f, 44.0f});
  ScreenLayout::AddPanel(bar, kTheme.surface.well, false);
  GameObject& fillObject = ScreenLayout::CreateStretched("Fill", bar);
  Image& fill = ScreenLayout::AddPanel(fillObject, kTheme.bar.awaken, false);
  // A filled image is drawn only up to a fraction of its width, which lets the slider show
  // progress without resizing it.
  fill.SetType(ImageType::Filled);
  fill.SetFillMethod(FillMethod::Horizontal);
  screen.sliderAwaken = &bar.AddComponent<Slider>();
  screen.sliderAwaken->SetInteractable(false);
  screen.sliderAwaken->SetFillImage(&fill);
  screen.textAwakenProgress = &Label(bar, "TextAwakenProgress", {0.0f, 0.0f}, {300.0f, 44.0f}, 26);
}

// A row per awakening step: the step and the bonus it unlocks.
void CreatePassives(UICharacterDetails& screen, GameObject& box) {
  Label(box, "LabelPassives", {0.0f, -30.0f}, {640.0f, 50.0f}, 30, kTheme.text.title)
      .SetText(Localize("ui.details.passives"));
  // Row i gets index i in canvasPassives, textAwakens and textPassives alike, and SetCharacterInfo
  // relies on the three staying parallel. Switching heroes reuses these rows.
  for (int32_t i = 0; i < bonusRowCount; ++i) {
    GameObject& row = ScreenLayout::CreateElement(
        "Passive" + std::to_string(i), box,
        {0.0f, bonusRowTop - bonusRowStep * static_cast<float>(i)}, {640.0f, 58.0f});
    ScreenLayout::AddPanel(row, kTheme.surface.well, false);
    // One canvas group per row lets a single alpha dim the panel, the step and the text together.
    screen.canvasPassives.push_back(&row.AddComponent<CanvasGroup>());
    GameObject& step = ScreenLayout::CreateElement("Step", row, {-280.0f, 0.0f}, {64.0f, 46.0f});
    ScreenLayout::AddPanel(step, kTheme.bar.awaken, false);
    screen.textAwakens.push_back(&Label(step, "TextAwaken", {0.0f, 0.0f}, {64.0f, 46.0f}, 26));
    screen.textPassives.push_back(&Label(row, "TextPassive", {40.0f, 0.0f}, {540.0f, 58.0f}, 24,
                                         kTheme.text.normal, TextAnchor::MiddleLeft));
  }
}

}  // namespace

// The other methods use the widget pointers without checking them, so a usable screen has to come
// from here. It is still hidden on return.
UICharacterDetails& UICharacterDetails::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UICharacterDetails", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  // Hidden before it wakes: showing it reads the widgets built below.
  root.SetActive(false);
  UICharacterDetails& screen = root.AddComponent<UICharacterDetails>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, -10.0f}, boxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  screen.textName = &Label(box, "TextName", {0.0f, 575.0f}, {520.0f, 60.0f}, 40, kTheme.text.title);
  Button& close =
      PlainButton(box, "ButtonClose", {305.0f, 575.0f}, {70.0f, 70.0f}, kTheme.button.neutral);
  Label(close.gameObject(), "Text", {0.0f, 0.0f}, {70.0f, 70.0f}, 34).SetText("X");

  screen.textRebirthPoint = &Balance(box, "RebirthPoint", -150.0f, "cost_resetpoint");
  screen.textAmethyst = &Balance(box, "Amethyst", 150.0f, "cost_gem");

  GameObject& portrait =
      ScreenLayout::CreateElement("Portrait", box, {-170.0f, 330.0f}, {300.0f, 300.0f});
  ScreenLayout::AddPanel(portrait, kTheme.surface.well, false);
  screen.parent = &ScreenLayout::CreateStretched("ModelAnchor", portrait);

  GameObject& grade =
      ScreenLayout::CreateElement("ImageGrade", box, {110.0f, 430.0f}, {180.0f, 56.0f});
  screen.imageGrade = &grade.AddComponent<Image>();
  screen.imageGrade->SetRaycastTarget(false);
  screen.textGrade = &Label(grade, "TextGrade", {0.0f, 0.0f}, {180.0f, 56.0f}, 26);
  screen.imageClass = &Icon(box, "ImageClass", {255.0f, 430.0f}, 64.0f, "");
  screen.gradeMark = &GradeMark::Create(box, {110.0f, 383.0f}, 26.0f);

  CreateAwakening(screen, box);

  for (const StatRow& stat : kStats) {
    screen.*stat.text = &Stat(box, stat.name, stat.position, stat.caption);
  }

  CreatePassives(screen, box);

  screen.buttonRebirthPoint = &PayButton(box, "ButtonRebirthPoint", -160.0f, kTheme.button.primary,
                                         "cost_resetpoint", screen.textPriceRebirthPoint);
  screen.buttonAmethyst = &PayButton(box, "ButtonAmethyst", 160.0f, kTheme.button.amethyst,
                                     "cost_gem", screen.textPriceAmethyst);
  screen.objectHaveList = {&screen.buttonRebirthPoint->gameObject(),
                           &screen.buttonAmethyst->gameObject()};

  // The handlers hold a reference to the screen, so their subscriptions are stored in the screen
  // itself and share its lifetime.
  screen.closeClicked_ = close.onClick.Subscribe([&screen] { screen.OnClickClose(); });
  screen.rebirthPointClicked_ = screen.buttonRebirthPoint->onClick.Subscribe(
      [&screen] { screen.OnClickAwakenRebirthPoint(); });
  screen.amethystClicked_ =
      screen.buttonAmethyst->onClick.Subscribe([&screen] { screen.OnClickAwakenAmethyst(); });

  return screen;
}

// Redraws all that depends on the hero, so it serves both to switch heroes and to refresh after an
// awakening. Both arguments are kept as pointers and must outlive their use here: a later purchase
// reads and changes the hero through them.
void UICharacterDetails::SetCharacterInfo(CharacterInfo& characterInfo,
                                          const CharacterData& characterData) {
  info = &characterInfo;
  data = &characterData;
  const int32_t grade = data->grade;
  const int32_t awaken = info->awaken;

  if (model != nullptr) {
    // Destruction waits for the frame's end; hidden now, the old face never shows beside
    // the new one.
    model->SetActive(false);
    GameObject::Destroy(model);
  }
  model = &ScreenLayout::CreateElement("Model", *parent, {0.0f, 0.0f}, {modelSize, modelSize});
  Image& face = model->AddComponent<Image>();
  face.SetRaycastTarget(false);
  SpriteMaster::SetImageSprite(
      face, data->model != nullptr ? data->model->assetName : data->faceSprite, modelSize);
  CommonLogic::ChangeLayersRecursively(*model, parent->layer());

  imageGrade->SetSprite(SpriteOr(&SpriteMaster::GetGradeMarkBackground, grade));
  textGrade->SetText(CommonLogic::GetGradeString(grade));
  gradeMark->SetGrade(grade);
  // The name is looked up by the model's asset name, so a hero without a model gets a blank one.
  // Attack speed and range below follow the same rule.
  textName->SetText(data->model != nullptr ? Localize(data->model->assetName) : std::string());
  imageClass->SetSprite(SpriteMaster::instance == nullptr
                            ? std::string()
                            : SpriteMaster::instance->GetClass(data->type));

  textAwaken->SetText(Grouped(awaken));
  // At the last step there is no next price, so the other branch leaves the prices and button
  // states as they were. That does not show, because the buttons are hidden at the end of this
  // method.
  if (awaken < UserData::characterMaxiumAwaken) {
    const int32_t available = CharacterData::GetCurrentCount(grade, awaken, info->count);
    const int32_t needed = CharacterData::AwakenRequiredCount(grade, awaken);
    textAwakenProgress->SetText(
        TextFormat::Format("{0}/{1}", {int64_t{available}, int64_t{needed}}));
    // The casts keep the fraction: with 3 of 4 copies the label reads 3/4 and the bar stands at
    // 0.75, where integer division would give 0. With more copies than needed the ratio exceeds 1.
    sliderAwaken->SetValueWithoutNotify(static_cast<float>(available) / static_cast<float>(needed));
    textPriceRebirthPoint->SetText(Grouped(CharacterData::AwakenPriceRebirthPoint(grade, awaken)));
    textPriceAmethyst->SetText(Grouped(CharacterData::AwakenPriceAmethyst(grade, awaken)));
    // Only the copies decide whether the buttons can be pressed. With too small a balance they
    // stay enabled, and TryPay turns the purchase down.
    buttonRebirthPoint->SetInteractable(available >= needed);
    buttonAmethyst->SetInteractable(available >= needed);
  } else {
    textAwakenProgress->SetText(Localize("ui.max"));
    sliderAwaken->SetValueWithoutNotify(1.0f);
  }

  const auto& passives = data->characterPassives;
  // Rows and bonuses need not match in number: with 5 bonuses, rows 0 to 4 are filled and rows 5
  // and 6 hidden. Bonuses beyond the last row are not displayed.
  for (size_t i = 0; i < canvasPassives.size(); ++i) {
    GameObject& row = canvasPassives[i]->gameObject();
    if (i >= passives.size() || i >= textAwakens.size() || i >= textPassives.size()) {
      row.SetActive(false);
      continue;
    }
    const CharacterPassive& passive = passives[i];
    textAwakens[i]->SetText(Grouped(passive.awaken));
    textPassives[i]->SetText(CommonLogic::GetPassiveString(passive.type, passive.amount));
    // Compares with the step stored in the bonus, not the row number: at awakening 2, bonuses for
    // steps 0 to 2 are opaque and those from step 3 on are dimmed.
    canvasPassives[i]->SetAlpha(awaken < passive.awaken ? lockedBonusAlpha : 1.0f);
    row.SetActive(true);
  }

  const ModelTemplate* stats = data->model;
  textAttackPower->SetText(Grouped(data->attackPower()));
  // Scaled by 100 before Grouped drops the decimals, so 1.25 is shown as 125 instead of 1.
  textAttackSpeed->SetText(stats != nullptr ? Grouped(stats->attackDelay * 100.0) : std::string());
  textAttackRange->SetText(stats != nullptr ? Grouped(stats->attackRange) : std::string());
  textMoveSpeed->SetText(Grouped(CommonLogic::GetMoveSpeed(data->type)));

  // A hero not owned, or already at the last step, gets no pay buttons. An owned hero who merely
  // lacks copies keeps them, disabled.
  const bool offered = info->IsOwned() && awaken < UserData::characterMaxiumAwaken;
  for (GameObject* element : objectHaveList) element->SetActive(offered);
}

// The size of the change is ignored and the full balance read again, so a call with 0 is a plain
// refresh.
void UICharacterDetails::RebirthPointChanged(int32_t /*change*/) {
  textRebirthPoint->SetText(Grouped(UserData::Instance().ResetPoint()));
}

void UICharacterDetails::AmethystChanged(int32_t /*change*/) {
  textAmethyst->SetText(Grouped(UserData::Instance().Gem()));
}

bool UICharacterDetails::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UICharacterDetails::OnClickClose() {
  gameObject().SetActive(false);
}

// Each handler pairs a currency with the function that prices a step in it; Awaken trusts that the
// two belong together.
void UICharacterDetails::OnClickAwakenRebirthPoint() {
  Awaken(CostType::ResetPoint, &CharacterData::AwakenPriceRebirthPoint);
}

void UICharacterDetails::OnClickAwakenAmethyst() {
  Awaken(CostType::Gem, &CharacterData::AwakenPriceAmethyst);
}

// The null tests come first because the rest reads through both pointers, which are null until
// SetCharacterInfo has run. The step limit comes before the copies, so no count is asked for
// beyond the last step.
bool UICharacterDetails::CanAwaken() const {
  if (info == nullptr || data == nullptr || !info->IsOwned() ||
      info->awaken >= UserData::characterMaxiumAwaken) {
    return false;
  }
  return CharacterData::GetCurrentCount(data->grade, info->awaken, info->count) >=
         CharacterData::AwakenRequiredCount(data->grade, info->awaken);
}

void UICharacterDetails::Awaken(CostType type, int32_t (*price)(int32_t, int32_t)) {
  // The offer is only shown and pressable when this holds; checking again keeps a stray
  // call from taking the currency for a step the hero cannot take.
  if (!CanAwaken()) return;
  // Payment comes before the awakening, and a refusal leaves the hero unchanged. The price must be
  // computed while info->awaken is still the old step: a hero at step 2 pays the price for step 2,
  // not 3.
  if (!UserData::Instance().TryPay(type, price(data->grade, info->awaken))) return;
  UserData::Instance().AwakenCharacter(*info, 1);
  SetCharacterInfo(*info, *data);
  SoundMaster::Instance().PlaySFX(SoundType::levelup, 1.0f);
}

void UICharacterDetails::OnEnable() {
  whileShown_.Add(UserData::ResetPointChanged.Subscribe(
      [this](int32_t change) { RebirthPointChanged(change); }));
  whileShown_.Add(
      UserData::GemChanged.Subscribe([this](int32_t change) { AmethystChanged(change); }));
  // Changes made while the panel was hidden reached no handler, so both balances are read once
  // now.
  RebirthPointChanged(0);
  AmethystChanged(0);
  EscapeAction::Instance().AddEscapeAction({this, &UICharacterDetails::BackButtonClicked});
}

void UICharacterDetails::OnDisable() {
  // Ends both balance subscriptions, so that reopening the panel does not stack a second pair.
  whileShown_.Clear();
  // The entry is identified by the same object and method as in OnEnable. Without an EscapeAction
  // there is nothing to remove it from.
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UICharacterDetails::BackButtonClicked});
  }
}

}  // namespace vanguard
