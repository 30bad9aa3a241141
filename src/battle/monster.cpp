#include "battle/monster.h"

#include <limits>

#include "battle/battle_geometry.h"
#include "battle/character.h"
#include "battle/character_camera.h"
#include "battle/monster_appear_state.h"
#include "battle/monster_attack_state.h"
#include "battle/monster_die_state.h"
#include "battle/monster_health_point_slider.h"
#include "battle/monster_idle_state.h"
#include "battle/monster_run_state.h"
#include "battle/stage_master.h"
#include "definitions/stage_data.h"
#include "engine/animation_state_player.h"
#include "engine/clone_context.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/skeletal_animation_player.h"
#include "engine/sprite_renderer.h"
#include "engine/text_format.h"
#include "engine/time.h"

namespace vanguard {

Monster::Monster() = default;
Monster::Monster(const Monster& other) = default;
Monster::~Monster() = default;

std::unique_ptr<Component> Monster::Clone() const {
  return std::make_unique<Monster>(*this);
}

void Monster::RemapReferences(const CloneContext& context) {
  shadowTemplate = context.Map(shadowTemplate);
  animator = context.Map(animator);
  animation = context.Map(animation);
  slider = context.Map(slider);
}

void Monster::Awake() {
  if (!isInitialized) Initialize();
  if (animator == nullptr) animator = gameObject().GetComponent<AnimationStatePlayer>();
  animation = gameObject().GetComponent<SkeletalAnimationPlayer>();
}

void Monster::AddStates() {
  AddState<MonsterAppearState>();
  AddState<MonsterIdleState>();
  AddState<MonsterAttackState>();
  AddState<MonsterRunState>();
  AddState<MonsterDieState>();
  SetInitialState<MonsterAppearState>();
}

void Monster::Update() {
  MachineBehaviour::Update();
  // The clock stands still while the monster comes in and once it dies. Running out means
  // reaching 0, not only passing it: frame times can sum to the limit exactly, and a clock
  // stopped at 0 would never end the fight. Once out it stays stopped, so time-over is
  // told once per placement.
  if (time > 0.0f && !IsCurrentState<MonsterAppearState>() && !IsCurrentState<MonsterDieState>()) {
    time -= Time::deltaTime();
    if (slider != nullptr) slider->UpdateTime(time);
    if (time <= 0.0f) TimeOver();
  }
}

void Monster::ChangeAppearState() {
  ChangeState<MonsterAppearState>();
  transform().SetLocalRotation(rotation);
}

void Monster::SetHealthPoint(float hp) {
  maxHealthPoint = hp;
  currentHealthPoint = hp;
}

void Monster::SetCharacters(const GameObject& keeper, const std::vector<Character*>& list) {
  characters = {keeper, list};
}

void Monster::AttachSlider(int32_t stage, MonsterHealthPointSlider& healthBar) {
  slider = &healthBar;
  const std::string label = Localize(IsBossFight() ? "ui.bossstage" : "ui.stage");
  healthBar.SetSlider(TextFormat::Format("{0} {1}", {label, static_cast<int64_t>(stage)}));
  healthBar.UpdateSlider(1.0f);
}

namespace {

constexpr Color kBossAura{1.0f, 0.3f, 0.05f, 0.45f};

// One glyph child of the monster, made the first time a boss fight needs it.
GameObject& BossMark(GameObject& monster, std::string_view name, const char* glyph, Vector3 at,
                     float scale, int sortingOrder, Color color) {
  if (GameObject* found = monster.Find(name)) return *found;
  GameObject& mark = GameObject::Create(std::string(name), &monster);
  auto& sprite = mark.AddComponent<SpriteRenderer>();
  sprite.SetGlyph(glyph);
  sprite.SetColor(color);
  sprite.SetSortingOrder(sortingOrder);
  mark.transform().SetLocalPosition(at);
  mark.transform().SetLocalScale({scale, scale, 1.0f});
  return mark;
}

}  // namespace

void Monster::ShowBossLook(bool boss) {
  // Pooled copies serve common fights and boss fights alike, so every placement sets the
  // figure again.
  const std::string& figure = boss && !bossGlyph.empty() ? bossGlyph : commonGlyph;
  if (auto* body = gameObject().GetComponent<SpriteRenderer>(); body && !figure.empty()) {
    body->SetGlyph(figure);
  }
  if (!boss && gameObject().Find("BossCrown") == nullptr) return;
  BossMark(gameObject(), "BossAura", "⚫", {0.0f, 0.0f, 0.0f}, 1.6f, -1, kBossAura).SetActive(boss);
  // Drawn as a thing the figure holds, so it follows every hop; this offset takes it from
  // the hand to the top of the head.
  BossMark(gameObject(), "BossCrown", "👑", {-0.08f, 0.8f, 0.0f}, 0.8f, 2, Color::white())
      .SetActive(boss);
  if (slider != nullptr) slider->SetBoss(boss);
}

void Monster::SetTime(float t) {
  time = t;
  if (slider == nullptr) return;
  slider->SetTimer(t > 0.0f);
  slider->UpdateTime(t);
}

bool Monster::GetDamage(float damage) {
  currentHealthPoint -= damage;
  // Also for a monster already dying: the death starts over from this blow.
  if (currentHealthPoint < 1.0f) ChangeState<MonsterDieState>();
  if (Random::Range(0, 100) < shakePercent) CharacterCamera::RequestShake();
  if (slider != nullptr) {
    slider->UpdateSlider(maxHealthPoint > 0.0f ? currentHealthPoint / maxHealthPoint : 0.0f);
  }
  return true;
}

bool Monster::IsReady() const {
  return IsCurrentState<MonsterIdleState>() || IsCurrentState<MonsterRunState>() ||
         IsCurrentState<MonsterAttackState>();
}

bool Monster::IsDie() const {
  return currentHealthPoint < 1.0f;
}

Character* Monster::GetTarget(float& distance) const {
  distance = std::numeric_limits<float>::max();
  Character* nearest = nullptr;
  const std::vector<Character*>* party = characters.Get();
  if (party == nullptr) return nearest;
  const Vector3 position = transform().position();
  for (Character* hero : *party) {
    if (hero == nullptr) continue;
    const float d = BattleGeometry::PlanarDistance(position, hero->transform().position());
    // Strictly nearer only: among equals the hero that joined first stays the target.
    if (nearest == nullptr || d < distance) {
      nearest = hero;
      distance = d;
    }
  }
  return nearest;
}

float Monster::GetAttackDelay() const {
  if (animator != nullptr) return animator->CurrentStateLength();
  if (animation != nullptr) {
    if (const auto* entry = animation->GetCurrent(0)) return entry->AnimationEnd();
  }
  return 1.0f;
}

void Monster::PlayAnimation(AnimationType state) {
  if (animator != nullptr) {
    animator->Play(ToString(state));
    return;
  }
  if (animation == nullptr) return;
  // Skeletons have no skill or run of their own: they swing and walk instead.
  AnimationType shown = state;
  if (state == AnimationType::Skill) shown = AnimationType::Attack;
  if (state == AnimationType::Run) shown = AnimationType::Walk;
  animation->ClearTracks();
  animation->SetAnimation(0, ToString(shown),
                          shown == AnimationType::Idle || shown == AnimationType::Walk);
}

void Monster::TimeOver() {
  if (StageMaster::instance != nullptr) StageMaster::instance->TimeOver(this);
}

float Monster::BandAttackRange() const {
  const StageMaster* stage = StageMaster::instance;
  if (stage != nullptr && stage->currentStageData != nullptr) {
    return stage->currentStageData->attackRange;
  }
  return StageData{}.attackRange;
}

float Monster::BandMoveSpeed() const {
  const StageMaster* stage = StageMaster::instance;
  if (stage != nullptr && stage->currentStageData != nullptr) {
    return stage->currentStageData->moveSpeed;
  }
  return StageData{}.moveSpeed;
}

bool Monster::IsBossFight() const {
  return StageMaster::instance != nullptr && StageMaster::instance->isStageBoss;
}

}  // namespace vanguard
