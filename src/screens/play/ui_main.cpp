#include "screens/play/ui_main.h"

#include <functional>
#include <limits>
#include <span>
#include <utility>

#include "battle/character.h"
#include "battle/pool_manager.h"
#include "battle/rebirth.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "definitions/game_definitions.h"
#include "definitions/stage_data.h"
#include "engine/camera.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/particle_effect.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "presentation/ui_canvas_scaler.h"
#include "progress/character_info.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/boss_reward_popup.h"
#include "screens/play/last_playing_clock.h"
#include "screens/play/main_screen_buffs.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_badges.h"
#include "screens/play/ui_buff.h"
#include "screens/play/ui_buff_buttons.h"
#include "screens/play/ui_currency_flight.h"
#include "screens/play/ui_guide.h"
#include "screens/play/ui_low.h"
#include "screens/play/ui_offline.h"
#include "screens/play/ui_quest.h"
#include "screens/play/ui_stage_boss_reward.h"
#include "screens/play/ui_stage_reset.h"

namespace vanguard {
namespace {

constexpr Vector2 kCounterSize{140.0f, 44.0f};
constexpr Vector2 kNavigationSize{96.0f, 96.0f};

std::string Whole(int32_t value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

// A currency icon with its counter beside it.
Text& CreateCounter(GameObject& parent, std::string name, const char* icon, Vector2 position) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, kCounterSize);
  GameObject& iconObject =
      ScreenLayout::CreateElement("Icon", object, {-50.0f, 0.0f}, {40.0f, 40.0f});
  iconObject.AddComponent<Image>(icon).SetRaycastTarget(false);
  GameObject& label = ScreenLayout::CreateElement("Text", object, {20.0f, 0.0f}, {100.0f, 44.0f});
  return ScreenLayout::AddLabel(label, 24, kTheme.text.normal, TextAnchor::MiddleLeft);
}

Button& CreateButton(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                     Color color, std::string caption, int32_t captionSize = 22) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, size);
  Image& background = ScreenLayout::AddPanel(object, color, true);
  Button& button = object.AddComponent<Button>();
  button.SetTargetGraphic(&background);
  if (!caption.empty()) {
    GameObject& label = ScreenLayout::CreateStretched("Text", object);
    ScreenLayout::AddLabel(label, captionSize, kTheme.text.normal).SetText(std::move(caption));
  }
  return button;
}

// The currencies in the top bar, in the order they are laid out.
struct Counter {
  Text* UIMain::*text;
  const char* name;
  const char* icon;
  Vector2 position;
  // The currency whose claims fly into it.
  CostType type;
};
constexpr Counter kCounters[] = {
    {&UIMain::textGold, "Gold", "cost_gold", {-60.0f, 28.0f}, CostType::Gold},
    {&UIMain::textAmethyst, "Amethyst", "cost_gem", {100.0f, 28.0f}, CostType::Gem},
    {&UIMain::textRebirthPoint,
     "RebirthPoint",
     "cost_resetpoint",
     {260.0f, 28.0f},
     CostType::ResetPoint},
    {&UIMain::textNCoupon, "NCoupon", "cost_ncoupon", {-60.0f, -24.0f}, CostType::NCoupon},
    {&UIMain::textPCoupon, "PCoupon", "cost_pcoupon", {100.0f, -24.0f}, CostType::PCoupon},
    {&UIMain::textADSkip, "ADSkip", "cost_adskip", {260.0f, -24.0f}, CostType::ADSkip},
    {&UIMain::textPremiumTicket,
     "PremiumTicket",
     "cost_premiumticket",
     {-250.0f, -24.0f},
     CostType::PremiumTicket},
};

// A hub button: an icon glyph, the word under it (a swirl or a scroll alone leaves players
// guessing), and what a tap opens.
struct Navigation {
  const char* name;
  const char* icon;
  const char* captionKey;
  void (UIMain::*handler)();
};
// The bottom row, left to right.
constexpr Navigation kNavigation[] = {
    {"ButtonCharacterInfo", "🧙", "ui.nav.heroes", &UIMain::OnClickCharacterInfo},
    {"ButtonTreasure", "🏺", "ui.nav.treasures", &UIMain::OnClickTresure},
    {"ButtonShop", "🛒", "ui.nav.shop", &UIMain::OnClickShop},
    {"ButtonReset", "🌀", "ui.nav.rebirth", &UIMain::OnClickResetButton},
    {"ButtonLow", "📜", "ui.nav.low", &UIMain::OnClickLow},
    {"ButtonRanking", "🏆", "ui.nav.ranking", &UIMain::OnClickRanking},
    {"ButtonPost", "✉️", "ui.nav.mail", &UIMain::OnClickPost},
};
// The right edge, top to bottom: the smaller ones.
constexpr Navigation kSide[] = {
    {"ButtonSetting", "⚙️", "ui.nav.settings", &UIMain::OnClickSetting},
    {"ButtonAttendance", "📅", "ui.nav.attendance", &UIMain::OnClickAttendance},
    {"ButtonBuff", "⏫", "ui.nav.bonuses", &UIMain::OnClickBuff},
    {"ButtonChat", "💬", "ui.nav.chat", &UIMain::OnClickChat},
};

// Subscribes a button to a handler of the screen.
using Wire = std::function<void(Button& button, void (UIMain::*handler)())>;

// A row of hub buttons from `first`, one `step` apart.
void CreateNavigation(GameObject& root, std::span<const Navigation> row, Vector2 first,
                      Vector2 step, Vector2 size, int32_t iconSize, const Wire& wire) {
  constexpr float kCaptionHeight = 26.0f;
  Vector2 position = first;
  for (const Navigation& navigation : row) {
    Button& button = CreateButton(root, navigation.name, position, size, kTheme.button.nav, {});
    GameObject& face = button.gameObject();
    GameObject& icon = ScreenLayout::CreateElement("Text", face, {0.0f, kCaptionHeight / 2.0f},
                                                   {size.x, size.y - kCaptionHeight});
    ScreenLayout::AddLabel(icon, iconSize, kTheme.text.normal).SetText(navigation.icon);
    ScreenLayout::CreateLabel(face, "Caption", {0.0f, (kCaptionHeight - size.y) / 2.0f + 2.0f},
                              {size.x, kCaptionHeight}, 18)
        .SetText(Localize(navigation.captionKey));
    wire(button, navigation.handler);
    position = position + step;
  }
}

// Top bar: nickname and the currencies. Its panel is the one the canvas scaler moves out
// from under a notch; nothing else on this screen reaches that high.
void CreateTopBar(UIMain& main, GameObject& root) {
  GameObject& content =
      ScreenLayout::CreateStretched(std::string(UICanvasScaler::contentPanelName), root);
  GameObject& top = ScreenLayout::CreateElement("Top", content, {0.0f, 610.0f}, {750.0f, 110.0f});
  ScreenLayout::AddPanel(top, kTheme.surface.hudBar, false);
  GameObject& nickname =
      ScreenLayout::CreateElement("TextNickname", top, {-245.0f, 28.0f}, {230.0f, 44.0f});
  main.textNickname =
      &ScreenLayout::AddLabel(nickname, 24, kTheme.text.normal, TextAnchor::MiddleLeft);
  for (const Counter& counter : kCounters) {
    main.*counter.text = &CreateCounter(top, counter.name, counter.icon, counter.position);
  }
  main.objectADSkip = top.Find("ADSkip");
  main.objectPremiumTicket = top.Find("PremiumTicket");
}

// Under the health bar: kill counter and the boss call, closed until the first monster
// says otherwise. Both keep left of the side buttons, so the call never hides the settings.
Button& CreateBossCall(UIMain& main, GameObject& root) {
  GameObject& killCount =
      ScreenLayout::CreateElement("TextMonsterKillCount", root, {140.0f, 335.0f}, {260.0f, 60.0f});
  main.textMonsterKillCount = &ScreenLayout::AddLabel(killCount, 26, kTheme.text.normal);
  Button& tryBoss = CreateButton(root, "ButtonTryBoss", {170.0f, 405.0f}, {200.0f, 66.0f},
                                 kTheme.button.boss, Localize("ui.tryboss"));
  main.buttonTryBoss = &tryBoss;
  GameObject& effect = GameObject::Create("EffectButtonTryBoss", &tryBoss.gameObject());
  effect.AddComponent<RectTransform>().SetSizeDelta({200.0f, 66.0f});
  auto& particles = effect.AddComponent<ParticleEffect>();
  particles.SetLoop(true);
  main.effectButtonTryBoss = &particles;
  tryBoss.SetInteractable(false);
  effect.SetActive(false);
  return tryBoss;
}

// The level-up button: the face of the hero it levels, what it does, and the price beside
// its coin, greyed while the gold falls short. Its tint is the screen's own, so it has no
// target graphic for the button to tint.
Button& CreateLevelUpButton(UIMain& main, GameObject& root) {
  GameObject& levelUp =
      ScreenLayout::CreateElement("ButtonLevelUp", root, {20.0f, -440.0f}, {340.0f, 120.0f});
  main.imageLevelUp = &ScreenLayout::AddPanel(levelUp, Color::white(), true);
  main.imageLevelUp->SetSprite("button_levelup");
  Button& levelUpButton = levelUp.AddComponent<Button>();
  // The face stands out of the button's top edge, as the hero stepping up.
  GameObject& face = ScreenLayout::CreateElement("ImageLevelUpCharacterFace", levelUp,
                                                 {-120.0f, 20.0f}, {90.0f, 90.0f});
  main.imageLevelUpCharacterFace = &face.AddComponent<Image>();
  main.imageLevelUpCharacterFace->SetRaycastTarget(false);
  ScreenLayout::CreateLabel(levelUp, "TextLevelUpCaption", {50.0f, 26.0f}, {220.0f, 44.0f}, 30,
                            kTheme.text.normal)
      .SetText(Localize("ui.levelup"));
  GameObject& coin =
      ScreenLayout::CreateElement("ImageLevelUpCoin", levelUp, {-40.0f, -24.0f}, {36.0f, 36.0f});
  coin.AddComponent<Image>("cost_gold").SetRaycastTarget(false);
  GameObject& price = ScreenLayout::CreateElement("TextLevelUpButtonPrice", levelUp,
                                                  {70.0f, -24.0f}, {180.0f, 44.0f});
  main.textLevelUpButtonPrice =
      &ScreenLayout::AddLabel(price, 30, kTheme.accent.highlight, TextAnchor::MiddleLeft);
  GameObject& shortfall = ScreenLayout::CreateStretched("LevelUpShortfall", levelUp);
  ScreenLayout::AddPanel(shortfall, kTheme.surface.shadeSoft, false);
  shortfall.SetActive(false);
  main.objectLevelUpShortfall = &shortfall;
  return levelUpButton;
}

// The level-up effect: a world-space burst, copied from the pools.
void CreateLevelUpEffect(UIMain& main, GameObject& root) {
  GameObject& templates = GameObject::Create("Templates", &root);
  templates.SetActive(false);
  GameObject& burst = GameObject::Create("EffectLevelUp", &templates);
  auto& burstEffect = burst.AddComponent<ParticleEffect>();
  burstEffect.SetGlyph("*");
  burstEffect.SetColor(kTheme.accent.highlight);
  burstEffect.SetDuration(UIMain::levelUpEffectSeconds);
  main.levelUpEffect = &burst;
}

// The popups last, so that they cover the rest of the screen.
void CreatePopups(UIMain& main, GameObject& root, const UIMain::OtherScreens& otherScreens) {
  main.buffSummary = &UIBuff::Create(root);
  // The low-power panel draws with its own camera; the interface has none of its own.
  UILow& low = UILow::Create(root, Camera::Main(), nullptr, &main);
  main.attendance = &UIAttendance::Create(
      root, static_cast<int32_t>(GameDefinitions::Shared().Attendance().rewards.size()));
  // Opens itself as the "reset" screen.
  UIStageReset::Create(root);
  main.uiStageBossReward = &UIStageBossReward::Create(root);
  UIOffline& offline = UIOffline::Create(root);
  offline.stopLastPlayingClock = [&main] { main.StopLastPlayingTimeRoutine(); };
  offline.startLastPlayingClock = [&main] { main.PlayLastPlayingTimeRoutine(); };
  // Hiding the panel is what puts the cameras and the frame rate back.
  offline.closeLowerPanel = [&low] { low.gameObject().SetActive(false); };
  // The collection, shop and social screens, each opened by its button through the openers.
  if (otherScreens) otherScreens(main, root);
  // The alert covers every other popup of the screen.
  main.alertPopup = &UIAlertPopup::Create(root);
  main.offline = &offline;
}

// Over the popups too: an attendance claim flies out of its popup into the top bar.
void CreateCurrencyFlight(UIMain& main, GameObject& root) {
  UICurrencyFlight& flight = UICurrencyFlight::Create(root);
  for (const Counter& counter : kCounters) {
    if (GameObject* object = (main.*counter.text)->gameObject().parent()) {
      flight.SetTarget(counter.type, *object, counter.icon);
    }
  }
  flight.treasureTarget = root.Find("ButtonTreasure");
  main.currencyFlight = &flight;
}

}  // namespace

UIMain& UIMain::Create(const OtherScreens& otherScreens) {
  Canvas& canvas = ScreenLayout::CreateCanvas("UIMain", sortingOrder);
  GameObject& root = canvas.gameObject();
  // Filled in before it wakes: creation already shows the level-up target.
  root.SetActive(false);
  UIMain& main = root.AddComponent<UIMain>();
  const Wire wire = [&main](Button& button, void (UIMain::*handler)()) {
    main.buttonClicks_.push_back(button.onClick.Subscribe([&main, handler] { (main.*handler)(); }));
  };

  CreateTopBar(main, root);
  wire(CreateBossCall(main, root), &UIMain::OnClickTryBoss);

  // Left edge: the slot the buff buttons are laid out in.
  main.objectBuffSlot =
      &ScreenLayout::CreateElement("BuffSlot", root, {-165.0f, 236.0f}, {420.0f, 100.0f});
  // The pass events reach the buttons through this screen, so they do not follow them.
  main.buff = &UIBuffButtons::Create(*main.objectBuffSlot, {0.0f, 0.0f}, false);

  Button& levelUpButton = CreateLevelUpButton(main, root);
  main.levelUpPressed_ =
      levelUpButton.onPointerDown.Subscribe([&main] { main.OnPointDownLevelUp(); });
  main.levelUpReleased_ =
      levelUpButton.onPointerUp.Subscribe([&main] { main.StopLevelUpRepeat(); });
  main.levelUpClicked_ = levelUpButton.onClick.Subscribe([&main] { main.OnClickLevelUp(); });

  CreateNavigation(root, kNavigation, {-324.0f, -600.0f}, {108.0f, 0.0f}, kNavigationSize, 44,
                   wire);
  CreateNavigation(root, kSide, {320.0f, 300.0f}, {0.0f, -96.0f}, {90.0f, 80.0f}, 34, wire);
  UIBadges::Create(root);
  UIGuide::Create(root);

  CreateLevelUpEffect(main, root);
  main.quest = &UIQuest::Create(root);
  // The clock runs while this screen is shown, so it lives on the screen's object.
  main.lastPlayingClock = &root.AddComponent<LastPlayingClock>();
  CreatePopups(main, root, otherScreens);
  CreateCurrencyFlight(main, root);

  root.SetActive(true);
  return main;
}

UIMain::UIMain() = default;

UIMain::~UIMain() {
  if (instance == this) instance = nullptr;
}

void UIMain::Awake() {
  instance = this;
  // The scene builds the stage controller first.
  if (StageMaster::instance != nullptr) StageMaster::instance->uiMain = this;
  UpdateLevelUpButton();
  // Player text: the label shows it as it stands, never as markup.
  if (textNickname != nullptr) textNickname->SetText(ServerMaster::Instance().nickname);
  // The chat popup collects lines from its creation on, so it listens before this connects.
  ChatMaster::Instance().Initialize();
  InitializeBuffs();
}

void UIMain::Start() {
  StartRoutine(CheckOfflineRewardLater());
}

void UIMain::OnDestroy() {
  if (StageMaster::instance != nullptr && StageMaster::instance->uiMain == this) {
    StageMaster::instance->uiMain = nullptr;
  }
  if (instance == this) instance = nullptr;
}

void UIMain::OnEnable() {
  whileShown_.Add(StageMaster::StageMonsterKillCountUpdated.Subscribe(
      [this](int32_t count) { StageMonsterKillCountUpdated(count); }));
  whileShown_.Add(StageMaster::StageStarted.Subscribe(
      [this](bool isBoss, Monster* monster) { StageStarted(isBoss, monster); }));
  whileShown_.Add(UserData::GoldChanged.Subscribe([this](int32_t v) { GoldChanged(v); }));
  whileShown_.Add(
      UserData::ResetPointChanged.Subscribe([this](int32_t v) { RebirthPointChanged(v); }));
  whileShown_.Add(UserData::GemChanged.Subscribe([this](int32_t v) { AmethystChanged(v); }));
  whileShown_.Add(UserData::ADSkipChanged.Subscribe([this](int32_t v) { ADSkipChanged(v); }));
  whileShown_.Add(
      UserData::PremiumTicketChanged.Subscribe([this](int32_t v) { PremiumTicketChanged(v); }));
  whileShown_.Add(UserData::NCouponChanged.Subscribe([this](int32_t v) { NCouponChanged(v); }));
  whileShown_.Add(UserData::PCouponChanged.Subscribe([this](int32_t v) { PCouponChanged(v); }));
  whileShown_.Add(UserData::GameSpeedPassChanged.Subscribe([this] { UpdateGameSpeedBuff(); }));
  whileShown_.Add(UserData::AutoBossPassChanged.Subscribe([this] { UpdateAutoBossBuff(); }));
  whileShown_.Add(UserData::PowerPassChanged.Subscribe([this] { UpdatePowerBuff(); }));
  whileShown_.Add(
      ChatMaster::NewChatUpdated.Subscribe([this](const ChatData& data) { NewChatUpdated(data); }));
  whileShown_.Add(UserData::CharacterLevelUpEvent.Subscribe([this] { CharacterLevelUpEvent(); }));
  whileShown_.Add(
      UserData::CharacterPartyMemberChanged.Subscribe([this] { CharacterPartyMemberChanged(); }));
  whileShown_.Add(ServerMaster::FocusStageEvent.Subscribe([this] { FocusStageEvent(); }));
  whileShown_.Add(Rebirth::Completed.Subscribe([this] { UpdateLevelUpButton(); }));
  RefreshCurrencies();
}

void UIMain::OnDisable() {
  whileShown_.Clear();
}

void UIMain::Update() {
  if (uiStageBossReward == nullptr || uiStageBossReward->IsShowingReward() ||
      stageBossRewards.empty()) {
    return;
  }
  const StageBossReward reward = stageBossRewards.front();
  stageBossRewards.pop_front();
  uiStageBossReward->ShowReward(reward);
}

// ---- boss rewards ---------------------------------------------------------------------

void UIMain::AddBossReward(const StageBossReward& bossReward) {
  stageBossRewards.push_back(bossReward);
}

int32_t UIMain::RemainingBossRewards() const {
  return static_cast<int32_t>(stageBossRewards.size());
}

// ---- level-up -------------------------------------------------------------------------

void UIMain::UpdateLevelUpButton() {
  targetLevelUpCharacterInfo = nullptr;
  targetLevelUpCharacterData = nullptr;
  int32_t bestPrice = std::numeric_limits<int32_t>::max();
  UserData& user = UserData::Instance();
  const auto& definitions = user.CharacterDataDict();
  const auto& owned = user.Characters();
  for (const int32_t id : *user.PartyMember()) {
    if (id == 0) continue;
    CharacterInfo* info = nullptr;
    for (CharacterInfo* candidate : owned) {
      if (candidate->id == id && candidate->IsOwned()) info = candidate;
    }
    if (info == nullptr || info->level >= UserData::characterMaxiumLevel) continue;
    const auto definition = definitions.find(id);
    if (definition == definitions.end()) continue;
    const int32_t price = CharacterData::GetLevelUpCost(info->level);
    if (price < bestPrice) {
      bestPrice = price;
      targetLevelUpCharacterInfo = info;
      targetLevelUpCharacterData = definition->second;
    }
  }
  if (imageLevelUp == nullptr) return;
  imageLevelUp->gameObject().SetActive(targetLevelUpCharacterInfo != nullptr);
  if (targetLevelUpCharacterInfo == nullptr) return;
  textLevelUpButtonPrice->SetText(Whole(bestPrice));
  SpriteMaster::SetImageSprite(*imageLevelUpCharacterFace, targetLevelUpCharacterData->faceSprite,
                               levelUpFaceSize);
  RefreshLevelUpShortfall();
}

void UIMain::RefreshLevelUpShortfall() {
  if (objectLevelUpShortfall == nullptr) return;
  const bool shortOfGold = targetLevelUpCharacterInfo != nullptr &&
                           UserData::Instance().Gold() <
                               CharacterData::GetLevelUpCost(targetLevelUpCharacterInfo->level);
  objectLevelUpShortfall->SetActive(shortOfGold);
  textLevelUpButtonPrice->SetColor(shortOfGold ? kTheme.text.shortfall : kTheme.accent.highlight);
}

bool UIMain::TryLevelUp() {
  if (targetLevelUpCharacterInfo == nullptr ||
      targetLevelUpCharacterInfo->level >= UserData::characterMaxiumLevel) {
    return false;
  }
  UserData& user = UserData::Instance();
  const int32_t cost = CharacterData::GetLevelUpCost(targetLevelUpCharacterInfo->level);
  if (user.Gold() < cost) {
    Toasts::Normal(TextFormat::Format(Localize("message.notenoughcosttype"),
                                      {CommonLogic::GetCostString(CostType::Gold)}));
    return false;
  }
  user.SetGold(user.Gold() - cost);
  // Found before the level goes up: the level-up event re-picks the target. Only the pop
  // and the burst need it, which nobody sees where nothing is presented.
  Character* hero = nullptr;
  if (StageMaster::instance != nullptr && gameObject().world().presented()) {
    for (Character* candidate : StageMaster::instance->characters) {
      if (candidate->info != nullptr && candidate->info->id == targetLevelUpCharacterInfo->id) {
        hero = candidate;
      }
    }
  }
  CharacterInfo& leveled = *targetLevelUpCharacterInfo;
  user.LevelUpCharacter(leveled, 1);
  SoundMaster::Instance().PlaySFX(SoundType::levelup);
  // The new level pops over the hero who gained it, so the player sees where the gold went.
  if (hero != nullptr) {
    StageMaster::instance->ShowDamageText(
        hero->gameObject().transform().position() + Character::damageTextOffset,
        TextFormat::Format(Localize("ui.levelup.pop"), {int64_t{leveled.level}}),
        kTheme.accent.highlight, false);
  }
  if (hero != nullptr && levelUpEffect != nullptr) {
    if (GameObject* effect = PoolManager::Spawn(levelUpEffect)) {
      Vector3 position = hero->gameObject().transform().position();
      position.z -= 1.0f;
      effect->transform().SetPosition(position);
      if (auto* particles = effect->GetComponent<ParticleEffect>()) particles->Restart();
      PoolManager::Despawn(effect, levelUpEffectSeconds);
    }
  }
  return true;
}

void UIMain::OnPointDownLevelUp() {
  isAutoLevelUp = false;
  if (imageLevelUp != nullptr) imageLevelUp->SetColor(kTheme.button.pressed);
  if (levelUpRoutine_) StopRoutine(levelUpRoutine_);
  levelUpRoutine_ = StartRoutine(LevelUpRepeat());
}

void UIMain::OnClickLevelUp() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  StopLevelUpRepeat();
  if (!isAutoLevelUp) TryLevelUp();
  isAutoLevelUp = false;
}

void UIMain::StopLevelUpRepeat() {
  if (levelUpRoutine_) StopRoutine(levelUpRoutine_);
  levelUpRoutine_ = {};
  if (imageLevelUp != nullptr) imageLevelUp->SetColor(Color::white());
}

Routine UIMain::LevelUpRepeat() {
  co_await WaitForSeconds(levelUpHoldSeconds);
  while (true) {
    co_await WaitForSeconds(levelUpRepeatSeconds);
    if (!TryLevelUp()) break;
    isAutoLevelUp = true;
  }
  levelUpRoutine_ = {};
}

// ---- buffs ----------------------------------------------------------------------------

void UIMain::InitializeBuffs() {
  if (buff != nullptr) buff->InitializeBuffs();
}

void UIMain::UpdateGameSpeedBuff() {
  if (buff != nullptr) buff->UpdateGameSpeedBuff();
}

void UIMain::UpdateAutoBossBuff() {
  if (buff != nullptr) buff->UpdateAutoBossBuff();
}

void UIMain::UpdatePowerBuff() {
  if (buff != nullptr) buff->UpdatePowerBuff();
}

void UIMain::OnClickGameSpeedBuff() {
  if (buff != nullptr) buff->OnClickGameSpeedBuff();
}

void UIMain::OnClickAutoBossBuff() {
  if (buff != nullptr) buff->OnClickAutoBossBuff();
}

void UIMain::OnClickPowerBuff() {
  if (buff != nullptr) buff->OnClickPowerBuff();
}

// ---- offline earnings -----------------------------------------------------------------

void UIMain::CheckOfflineReward() {
  if (offline == nullptr) {
    Debug::LogWarning("Offline earnings are not there yet");
    return;
  }
  offline->CheckOfflineReward();
}

void UIMain::PlayLastPlayingTimeRoutine() {
  if (lastPlayingClock != nullptr) lastPlayingClock->PlayLastPlayingTimeRoutine();
}

void UIMain::StopLastPlayingTimeRoutine() {
  if (lastPlayingClock != nullptr) lastPlayingClock->StopLastPlayingTimeRoutine();
}

Routine UIMain::CheckOfflineRewardLater() {
  co_await WaitForFrames(offlineCheckFrames);
  CheckOfflineReward();
}

// ---- buttons --------------------------------------------------------------------------

bool UIMain::IsKillCountFull() const {
  const StageMaster* stage = StageMaster::instance;
  return stage != nullptr && stage->currentStageData != nullptr &&
         stage->currentKillCount >= stage->currentStageData->normalMonsterCount;
}

void UIMain::OnClickTryBoss() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (IsKillCountFull() && !StageMaster::instance->isStageBoss) StageMaster::instance->TryBoss();
}

void UIMain::OpenScreen(std::string_view name) {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  ScreenOpeners::Open(name);
}

void UIMain::OnClickBuff() {
  if (buffSummary == nullptr) {
    OpenScreen(ScreenNames::buffScreen);
    return;
  }
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  buffSummary->Show();
}

void UIMain::OnClickChat() {
  OpenScreen(ScreenNames::chatScreen);
}

void UIMain::OnClickAttendance() {
  if (attendance == nullptr) {
    OpenScreen(ScreenNames::attendanceScreen);
    return;
  }
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  attendance->Show();
}

void UIMain::OnClickCharacterInfo() {
  OpenScreen(ScreenNames::characterInfoScreen);
}

void UIMain::OnClickSetting() {
  OpenScreen(ScreenNames::settingScreen);
}

void UIMain::OnClickShop() {
  OpenScreen(ScreenNames::shopScreen);
}

void UIMain::OnClickTresure() {
  OpenScreen(ScreenNames::treasureScreen);
}

void UIMain::OnClickLow() {
  OpenScreen(ScreenNames::lowScreen);
}

void UIMain::OnClickPost() {
  if (post == nullptr) {
    OpenScreen(ScreenNames::postScreen);
    return;
  }
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // The answer may come after this screen is gone: it goes to whichever main screen is up.
  ServerMaster::Instance().PostboxItem([](bool success) {
    if (!success) {
      Toasts::Normal(Localize("message.networkerror"));
      return;
    }
    if (instance != nullptr && instance->post != nullptr)
      ScreenOpeners::Open(ScreenNames::postScreen);
  });
}

void UIMain::OnClickRanking() {
  if (ranking == nullptr) {
    OpenScreen(ScreenNames::rankingScreen);
    return;
  }
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  const auto read = [] {
    ServerMaster::Instance().GetRankingData([](bool success) {
      if (!success) {
        Toasts::Normal(Localize("message.networkerror"));
        return;
      }
      if (instance != nullptr && instance->ranking != nullptr) {
        ScreenOpeners::Open(ScreenNames::rankingScreen);
      }
    });
  };
  ServerMaster& master = ServerMaster::Instance();
  // Never ranked in this run: report first, so that the own rank can be read back.
  if (master.myRank == -1) {
    master.UpdateTotalRank(UserData::Instance().LastClearedStage(), [read](bool) { read(); });
    return;
  }
  read();
}

void UIMain::OnClickResetButton() {
  const StageMaster* stage = StageMaster::instance;
  if (stage != nullptr && stage->stageNumber >= UserData::canResetStageNumber) {
    OpenScreen(ScreenNames::resetScreen);
    return;
  }
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  Toasts::Normal(TextFormat::Format(Localize("message.cannotreset"),
                                    {int64_t{UserData::canResetStageNumber}}));
}

// ---- events ---------------------------------------------------------------------------

void UIMain::StageMonsterKillCountUpdated(int32_t /*count*/) {
  const StageMaster* stage = StageMaster::instance;
  if (stage == nullptr || stage->currentStageData == nullptr) return;
  const int32_t target = stage->currentStageData->normalMonsterCount;
  if (IsKillCountFull()) {
    // Every kill while the boss waits lands here; the call to arms is copied in once.
    if (!Localization::Instance().Shows("ui.tryboss", textMonsterKillCount->text())) {
      textMonsterKillCount->SetText(Localize("ui.tryboss"));
    }
    return;
  }
  textMonsterKillCount->SetText(
      TextFormat::Format("[ {0} / {1} ]", {int64_t{stage->currentKillCount}, int64_t{target}}));
}

void UIMain::StageStarted(bool isBossStage, Monster* /*monster*/) {
  const bool interactable = !isBossStage && IsKillCountFull();
  buttonTryBoss->SetInteractable(interactable);
  effectButtonTryBoss->gameObject().SetActive(interactable);
  // The fight's own timer and bar say what is going on; the call and its hint step aside.
  buttonTryBoss->gameObject().SetActive(!isBossStage);
  textMonsterKillCount->gameObject().SetActive(!isBossStage);
}

void UIMain::RefreshCurrencies() {
  GoldChanged(0);
  RebirthPointChanged(0);
  AmethystChanged(0);
  ADSkipChanged(0);
  PremiumTicketChanged(0);
  NCouponChanged(0);
  PCouponChanged(0);
}

void UIMain::GoldChanged(int32_t /*value*/) {
  textGold->SetText(Whole(UserData::Instance().Gold()));
  RefreshLevelUpShortfall();
}

void UIMain::RebirthPointChanged(int32_t /*value*/) {
  textRebirthPoint->SetText(Whole(UserData::Instance().ResetPoint()));
}

void UIMain::AmethystChanged(int32_t /*value*/) {
  textAmethyst->SetText(Whole(UserData::Instance().Gem()));
}

void UIMain::ADSkipChanged(int32_t /*value*/) {
  UserData& user = UserData::Instance();
  const int32_t tickets = user.ADSkip();
  textADSkip->SetText(user.ADSkipPass() ? Localize("ui.infinity") : Whole(tickets));
  objectADSkip->SetActive(tickets > 0);
}

void UIMain::PremiumTicketChanged(int32_t /*value*/) {
  const int32_t tickets = UserData::Instance().PremiumTicket();
  textPremiumTicket->SetText(Whole(tickets));
  objectPremiumTicket->SetActive(tickets > 0);
}

void UIMain::NCouponChanged(int32_t /*value*/) {
  textNCoupon->SetText(Whole(UserData::Instance().NCoupon()));
}

void UIMain::PCouponChanged(int32_t /*value*/) {
  textPCoupon->SetText(Whole(UserData::Instance().PCoupon()));
}

void UIMain::NewChatUpdated(const ChatData& data) {
  if (data.isSpecial && UIToastMessage::instance != nullptr) {
    UIToastMessage::instance->AddShowDropList(data.message);
  }
}

void UIMain::CharacterLevelUpEvent() {
  UpdateLevelUpButton();
}

void UIMain::CharacterPartyMemberChanged() {
  UpdateLevelUpButton();
}

void UIMain::FocusStageEvent() {
  // The clock held its beat since the return so as not to overwrite the time away; it
  // beats again from here, unless the check stops it once more for its popup.
  if (lastPlayingClock != nullptr) lastPlayingClock->ResumeAfterReturnCheck();
  CheckOfflineReward();
}

}  // namespace vanguard
