#include "app/game_scene.h"

#include <string>

#include "battle/background_scrolling.h"
#include "battle/character_camera.h"
#include "battle/game_master.h"
#include "battle/model_template_factory.h"
#include "battle/monster_health_point_slider.h"
#include "battle/pool_manager.h"
#include "battle/stage_master.h"
#include "battle/ui_damage_text.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/stage_backdrop.h"
#include "presentation/theme.h"
#include "progress/passive_master.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_treasure.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_setting_popup.h"
#include "screens/shop/ui_shop.h"
#include "screens/social/ui_chat.h"
#include "screens/social/ui_post.h"
#include "screens/social/ui_ranking.h"

namespace vanguard {
namespace {

// Where the fighters stand: the party in a loose column left of the monster, alternately
// high and low so that their figures do not cover each other.
// Close ranks and a near monster: the camera follows one hero of the party, and the portrait
// view is narrow, so the fight has to fit a few units either side of any of them.
constexpr Vector3 kPartyAnchors[GameScene::partyAnchorCount] = {{-0.6f, 0.6f, 0.6f},
                                                                {-1.7f, -0.6f, -0.6f},
                                                                {-2.8f, 0.9f, 0.9f},
                                                                {-3.9f, -0.3f, -0.3f},
                                                                {-5.0f, 0.3f, 0.3f}};
constexpr Vector3 kMonsterAnchor{2.8f, 0.0f, 0.0f};
constexpr Vector3 kCameraStart{0.0f, 2.5f, -10.0f};
constexpr float kCameraHalfHeight = 9.5f;

// A damage number: the hero's face, a gap, then the digits, room for the longest hit.
constexpr float kDamageTextGap = 8.0f;
constexpr float kDamageTextWidth = 260.0f;
constexpr float kDamageTextShift = 40.0f;

// Backdrop layers, far to near: the nearer, the faster it drifts.
struct BackdropLayer {
  const char* name;
  const char* sprite;
  float normalSpeed;
  int sortingOrder;
};
// The layers reach far past what a phone shows sideways, so that a wide window sees the
// field go on: 80 units across (a landscape window at the camera's farthest shows about
// 34); below them the ground goes on in the renderer. The rates are fractions of the width,
// so they drift as fast on the screen as the layers half this wide did.
constexpr Vector3 kBackdropCentre{0.0f, 2.5f, 20.0f};
constexpr Vector3 kBackdropSize{80.0f, 16.0f, 1.0f};
constexpr BackdropLayer kBackdrop[] = {
    {"BackgroundFar", "background_far", 0.0025f, -30},
    {"BackgroundMiddle", "background_middle", 0.005f, -20},
    {"BackgroundNear", "background_near", 0.01f, -10},
};

GameObject& Element(const char* name, GameObject& parent, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 anchoredPosition, Vector2 sizeDelta) {
  GameObject& object = GameObject::Create(name, &parent);
  auto& rect = object.AddComponent<RectTransform>();
  rect.SetAnchorMin(anchorMin);
  rect.SetAnchorMax(anchorMax);
  rect.SetAnchoredPosition(anchoredPosition);
  rect.SetSizeDelta(sizeDelta);
  return object;
}

GameObject& Stretched(const char* name, GameObject& parent) {
  return Element(name, parent, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
}

Text& Label(const char* name, GameObject& parent, Vector2 position, Vector2 size, int fontSize,
            TextAnchor alignment) {
  GameObject& object = Element(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  auto& text = object.AddComponent<Text>();
  text.SetFontSize(fontSize);
  text.SetAlignment(alignment);
  text.SetRaycastTarget(false);
  return text;
}

}  // namespace

// The shared health bar, high on the battle view: stage label, bar, and the boss timer
// that takes the monster icon's place during a boss fight.
MonsterHealthPointSlider& GameScene::BuildHealthBar(GameObject& canvas) {
  GameObject& root = Element("MonsterHealthPointSlider", canvas, {0.5f, 1.0f}, {0.5f, 1.0f},
                             {0.0f, -170.0f}, {560.0f, 90.0f});
  root.SetActive(false);

  GameObject& bar =
      Element("Slider", root, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 18.0f}, {-80.0f, 28.0f});
  auto& background = bar.AddComponent<Image>();
  background.SetColor(kTheme.bar.healthTrack);
  GameObject& fill = Stretched("Fill", bar);
  auto& fillImage = fill.AddComponent<Image>();
  fillImage.SetColor(kTheme.bar.health);
  fillImage.SetType(ImageType::Filled);
  fillImage.SetFillMethod(FillMethod::Horizontal);
  fillImage.SetRaycastTarget(false);
  auto& slider = bar.AddComponent<Slider>();
  slider.SetInteractable(false);
  slider.SetFillImage(&fillImage);
  slider.SetMinValue(0.0f);
  slider.SetMaxValue(1.0f);
  slider.SetValueWithoutNotify(1.0f);

  Text& name =
      Label("TextName", root, {0.0f, 22.0f}, {480.0f, 40.0f}, 30, TextAnchor::MiddleCenter);

  GameObject& timer =
      Element("ObjectTime", root, {1.0f, 0.0f}, {1.0f, 0.0f}, {-20.0f, 18.0f}, {80.0f, 40.0f});
  Text& time = Label("TextTime", timer, {0.0f, 0.0f}, {80.0f, 40.0f}, 26, TextAnchor::MiddleCenter);
  timer.SetActive(false);

  GameObject& icon = Element("ObjectMonsterIcon", root, {1.0f, 0.0f}, {1.0f, 0.0f}, {-20.0f, 18.0f},
                             {40.0f, 40.0f});
  icon.AddComponent<Image>("icon_monster").SetRaycastTarget(false);

  auto& healthBar = root.AddComponent<MonsterHealthPointSlider>();
  healthBar.slider = &slider;
  healthBar.textName = &name;
  healthBar.textTime = &time;
  healthBar.objectTime = &timer;
  healthBar.objectMonsterIcon = &icon;
  root.SetActive(true);
  return healthBar;
}

// The floating number's template: the placed element, its animated child with the text,
// the hero's face and the critical marker. It waits, inactive, under `holder`.
GameObject& GameScene::BuildDamageTextTemplate(GameObject& holder, Camera& camera, Canvas& canvas) {
  GameObject& root =
      Element("DamageText", holder, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 80.0f});
  auto& group = root.AddComponent<CanvasGroup>();
  group.SetBlocksRaycasts(false);
  group.SetInteractable(false);

  GameObject& animated = Stretched("Rect", root);
  // The face ends where the number begins, and comes first so that the number is drawn
  // over it: a face laid over the digits hid all but the last ones. Playing sizes the
  // face to its full box.
  const float faceRight = -kDamageTextGap / 2.0f;
  GameObject& face = Element("ImageFace", animated, {0.5f, 0.5f}, {0.5f, 0.5f},
                             {faceRight - UIDamageText::faceSize / 2.0f, 0.0f},
                             {UIDamageText::faceSize, UIDamageText::faceSize});
  auto& faceImage = face.AddComponent<Image>();
  faceImage.SetRaycastTarget(false);
  const float textLeft = kDamageTextGap / 2.0f;
  Text& text = Label("Text", animated, {textLeft + kDamageTextWidth / 2.0f, 0.0f},
                     {kDamageTextWidth, 60.0f}, 36, TextAnchor::MiddleLeft);
  GameObject& critical = Element("ObjectCritical", animated, {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {textLeft + 60.0f, 42.0f}, {120.0f, 30.0f});
  Text& marker = critical.AddComponent<Text>("CRITICAL");
  marker.SetFontSize(22);
  marker.SetColor(kTheme.accent.highlight);
  marker.SetRaycastTarget(false);
  critical.SetActive(false);

  auto& number = root.AddComponent<UIDamageText>();
  number.text = &text;
  number.mainRect = root.rectTransform();
  number.rect = animated.rectTransform();
  number.gameCamera = &camera;
  number.canvasGroup = &group;
  number.parentCanvas = &canvas;
  // Face and a three-digit number centred over the point they belong to.
  number.adjustPosition = {-kDamageTextShift, 0.0f};
  number.imageFace = &faceImage;
  number.objectCritical = &critical;
  return root;
}

namespace {

// The screens the main screen opens from the other folders, in the order they are drawn.
void BuildOtherScreens(UIMain& main, GameObject& root) {
  UICharacterInfo::Create(root);
  UITreasure::Create(root);
  UIShop& shop = UIShop::Create(root);
  shop.characterGacha =
      &UICharacterGacha::Create(*shop.tabViews[static_cast<int>(UIShop::TabType::Character)]);
  shop.characterGacha->Initialize();
  UISettingPopup::Create(root);
  main.chat = &UIChat::Create(root);
  main.post = &UIPost::Create(root);
  main.ranking = &UIRanking::Create(root);
}

}  // namespace

Camera& GameScene::BuildBattleView() {
  GameObject& cameraObject = GameObject::Create("BattleCamera");
  cameraObject.transform().SetPosition(kCameraStart);
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.SetIsMain(true);
  camera.SetOrthographicSize(kCameraHalfHeight);

  GameObject& backdrop = GameObject::Create("Backdrop");
  backdrop.AddComponent<StageBackdrop>();
  for (const BackdropLayer& layer : kBackdrop) {
    GameObject& object = GameObject::Create(layer.name, &backdrop);
    object.transform().SetLocalPosition(kBackdropCentre);
    object.transform().SetLocalScale(kBackdropSize);
    auto& renderer = object.AddComponent<SpriteRenderer>();
    renderer.SetSprite(layer.sprite);
    renderer.SetSortingOrder(layer.sortingOrder);
    auto& scrolling = object.AddComponent<BackgroundScrolling>();
    scrolling.normalSpeed = layer.normalSpeed;
  }
  return camera;
}

void GameScene::Register(SceneManager& scenes) {
  scenes.RegisterScene(std::string(sceneName), [](Scene& scene) { Build(scene); });
}

void GameScene::Build(Scene& /*scene*/) {
  // Services first: the stage controller builds the party on creation and needs the
  // registry, the templates, the toasts and the sound service in place.
  SoundMaster::Instance();
  GameObject::Create("PassiveMaster").AddComponent<PassiveMaster>();
  GameObject::Create("SpriteMaster").AddComponent<SpriteMaster>();
  // Templates are built as the battle first asks for them: every object of the scene,
  // even an inactive template, costs the frame loop a look, and most models of the
  // content are never fielded in a session.
  GameObject::Create("ModelTemplates").AddComponent<ModelTemplateFactory>();
  UIToastMessage::Create();

  Camera& camera = BuildBattleView();
  auto& characterCamera = camera.gameObject().AddComponent<CharacterCamera>();

  GameObject& party = GameObject::Create("Party");
  std::vector<GameObject*> anchors;
  for (int i = 0; i < partyAnchorCount; ++i) {
    GameObject& anchor = GameObject::Create("CharacterParent" + std::to_string(i), &party);
    anchor.transform().SetPosition(kPartyAnchors[i]);
    anchor.SetLayer(characterLayer);
    anchors.push_back(&anchor);
  }
  GameObject& monsterParent = GameObject::Create("MonsterParent");
  monsterParent.transform().SetPosition(kMonsterAnchor);
  monsterParent.SetLayer(monsterLayer);

  GameObject& canvasObject = GameObject::Create("BattleCanvas");
  canvasObject.AddComponent<RectTransform>().SetSizeDelta(Canvas::designResolution);
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.SetSortingOrder(0);
  MonsterHealthPointSlider& healthBar = BuildHealthBar(canvasObject);

  // The damage numbers' pool lives under the canvas, laid out before any spawn: a pool
  // made on demand would hang outside the interface.
  GameObject& templateHolder = GameObject::Create("Templates", &canvasObject);
  templateHolder.SetActive(false);
  GameObject& damageText = BuildDamageTextTemplate(templateHolder, camera, canvas);
  PoolManager::CreatePool(&damageText, damageTextPreload, false, 0, &canvasObject);
  if (GameObject* pool = canvasObject.Find("Pool " + damageText.name())) {
    auto& rect = pool->AddComponent<RectTransform>();
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({1.0f, 1.0f});
    rect.SetSizeDelta({0.0f, 0.0f});
  }

  // Last on the canvas, so it covers the numbers and the bar while a monster changes.
  GameObject& blind = Stretched("ImageBlind", canvasObject);
  auto& blindImage = blind.AddComponent<Image>();
  blindImage.SetColor(kTheme.surface.blackout.WithAlpha(0.0f));
  blindImage.SetRaycastTarget(false);

  // Filled in before it wakes: creation loads the bands and builds the party.
  GameObject& stageObject = GameObject::Create("StageMaster");
  stageObject.SetActive(false);
  auto& stage = stageObject.AddComponent<StageMaster>();
  stage.imageBlind = &blindImage;
  stage.monsterParent = &monsterParent;
  stage.monsterHealthPointSlider = &healthBar;
  stage.textPool = &damageText;
  stage.camera = &characterCamera;
  stage.characterParents = anchors;
  stageObject.SetActive(true);
  UIMain::Create(BuildOtherScreens);

  GameObject::Create("GameMaster").AddComponent<GameMaster>();
}

}  // namespace vanguard
