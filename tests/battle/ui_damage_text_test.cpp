#include "battle/ui_damage_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/character.h"
#include "battle/fighter_scene.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/pools.h"
#include "battle/stage_master.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace vanguard {
namespace {

using fighter_test::FighterScene;
using fighter_test::kFrame;
using fighter_test::StageScene;

class UIDamageTextTest : public ::testing::Test {
 protected:
  UIDamageText& Spawn() {
    return *PoolManager::Spawn(scene.stage->textPool)->GetComponent<UIDamageText>();
  }

  // Where SetPosition must put a world point: the viewport point over the canvas, centred,
  // moved by the template's adjustment.
  Vector2 Expected(const UIDamageText& number, Vector3 world) const {
    const Vector3 viewport = scene.camera->WorldToViewportPoint(world);
    const Vector2 size = Canvas::designResolution;
    return Vector2{viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f} +
           number.adjustPosition;
  }

  TestWorld test;
  StageScene scene;
};

TEST_F(UIDamageTextTest, CriticalBlowShowsTheRoundedGroupedNumberInRedWithMarkerAndFace) {
  // A grade-4 Witch at level 100 attacks for 705; x 1.05 = 740.25, critical x 2 = 1480.5.
  Character& hero = scene.MakeHero("hero_ilsa", ClassType::Witch, 4, 100, {0.0f, 0.0f, 0.0f});
  Monster& monster = scene.MakeMonster({3.0f, 0.0f, 0.0f}, 5000.0f);
  scene.passives().AddPassive("test", PassiveType::AttackRate_Total, 0.05f);
  scene.passives().AddPassive("test", PassiveType::CriticalChance_Total, 1.0f);
  FighterScene::Script({1, 99});
  hero.HitTarget(monster, {3.0f, 2.5f, 0.0f}, {3.0f, 1.5f, 0.0f});
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 5000.0f - 1480.5f);

  const auto& pools = PoolManager::Pools();
  ASSERT_TRUE(pools.contains(scene.stage->textPool));
  const std::vector<GameObject*>& shown = pools.at(scene.stage->textPool)->active;
  ASSERT_EQ(shown.size(), 1u);
  auto& number = *shown[0]->GetComponent<UIDamageText>();
  EXPECT_EQ(number.text->text(), "1,481");
  EXPECT_EQ(number.text->color(), Color::red());
  EXPECT_TRUE(number.objectCritical->activeSelf());
  EXPECT_TRUE(number.imageFace->gameObject().activeSelf());
  EXPECT_EQ(number.imageFace->sprite(), "face_test");
  EXPECT_EQ(number.worldPosition, Vector3(3.0f, 2.5f, 0.0f));

  FighterScene::Script({99, 99});
  scene.passives().AddPassive("test", PassiveType::CriticalChance_Total, 0.0f);
  hero.HitTarget(monster, {3.0f, 2.5f, 0.0f}, {3.0f, 1.5f, 0.0f});
  auto& plain = *shown.back()->GetComponent<UIDamageText>();
  EXPECT_EQ(plain.text->text(), "740");
  EXPECT_EQ(plain.text->color(), Color::white());
  EXPECT_FALSE(plain.objectCritical->activeSelf());
  // The newest number is drawn over the older ones.
  EXPECT_EQ(plain.gameObject().GetSiblingIndex(),
            static_cast<int>(plain.gameObject().parent()->childCount()) - 1);
}

TEST_F(UIDamageTextTest, TheFaceSitsBesideTheNumberAndUnderItThroughTheWholeAnimation) {
  Character& hero = scene.MakeHero("hero_ilsa", ClassType::Witch, 4, 100, {0.0f, 0.0f, 0.0f});
  Monster& monster = scene.MakeMonster({3.0f, 0.0f, 0.0f}, 5000.0f);
  FighterScene::Script({99, 99});
  hero.HitTarget(monster, {3.0f, 2.5f, 0.0f}, {3.0f, 1.5f, 0.0f});
  const std::vector<GameObject*>& shown = PoolManager::Pools().at(scene.stage->textPool)->active;
  ASSERT_EQ(shown.size(), 1u);
  auto& number = *shown[0]->GetComponent<UIDamageText>();
  ASSERT_EQ(number.text->text(), "705");
  // The number is left-aligned in its box, so its first digit starts at the box's left
  // edge; the face, at its full size, must end before it.
  ASSERT_EQ(number.text->alignment(), TextAnchor::MiddleLeft);
  EXPECT_LT(number.imageFace->gameObject().GetSiblingIndex(),
            number.text->gameObject().GetSiblingIndex());
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE("after " + std::to_string(step * 4) + " frames");
    const CanvasRect face = number.imageFace->canvasRect();
    const CanvasRect text = number.text->canvasRect();
    EXPECT_NEAR(face.size().x, UIDamageText::faceSize * face.scale.x, 0.01f);
    EXPECT_LE(face.max.x, text.min.x);
    // Level with each other, so the face reads as the number's.
    EXPECT_NEAR(face.center().y, text.center().y, 0.01f);
    test.Step(4, 0.05f);
  }
}

TEST_F(UIDamageTextTest, BothFormsPopRiseSlideAndFadeForOnePointTwoSecondsThenReturn) {
  struct Case {
    bool face;
    float pop;
    float rise;
    float slide;
  };
  const Case cases[] = {{true, 1.3f, 100.0f, 80.0f}, {false, 1.2f, 80.0f, 30.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face ? "with a face" : "without a face");
    UIDamageText& number = Spawn();
    // Left over by an earlier use of the pooled copy: every play starts from rest.
    number.rect->SetAnchoredPosition({33.0f, 44.0f});
    if (c.face) {
      number.Play("face_test", {0.0f, 0.0f, 0.0f}, "12", Color::white(), false);
    } else {
      number.Play({0.0f, 0.0f, 0.0f}, "12", Color::white(), false);
    }
    EXPECT_EQ(number.imageFace->gameObject().activeSelf(), c.face);
    EXPECT_EQ(number.rect->anchoredPosition(), Vector2::zero());
    GameObject& animated = number.rect->gameObject();

    // Frames of 0.05 s land on the steps' ends: 0.2 s, 0.5 s and 1.2 s.
    test.Step(4, 0.05f);  // the pop
    EXPECT_NEAR(animated.transform().localScale().x, c.pop, 1e-4f);
    test.Step(6, 0.05f);  // the scale back; the slide and the fade begin
    EXPECT_NEAR(animated.transform().localScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(number.canvasGroup->alpha(), 1.0f, 1e-4f);
    EXPECT_TRUE(number.gameObject().activeSelf());
    test.Step(13, 0.05f);
    EXPECT_TRUE(number.gameObject().activeSelf());
    test.Step(1, 0.05f);
    EXPECT_FLOAT_EQ(number.rect->anchoredPosition().y, c.rise);
    EXPECT_FLOAT_EQ(number.rect->anchoredPosition().x, c.slide);
    EXPECT_FLOAT_EQ(number.canvasGroup->alpha(), 0.0f);
    EXPECT_FALSE(number.isFollow);
    EXPECT_FALSE(number.gameObject().activeSelf());
  }
}

TEST_F(UIDamageTextTest, NumberStaysOverItsWorldPointWhileTheCameraMoves) {
  UIDamageText& number = Spawn();
  const Vector3 point{3.0f, 2.5f, 0.0f};
  number.Play("face_test", point, "7", Color::white(), false);
  EXPECT_EQ(number.mainRect->anchoredPosition(), Expected(number, point));

  scene.camera->transform().SetPosition({-1.0f, 1.5f, -20.0f});
  test.Step(1, kFrame);
  EXPECT_EQ(number.mainRect->anchoredPosition(), Expected(number, point));
  EXPECT_TRUE(number.isFollow);

  // Once it is back in the pool it no longer follows.
  test.Step(80, kFrame);
  const Vector2 last = number.mainRect->anchoredPosition();
  scene.camera->transform().SetPosition({2.0f, 1.5f, -20.0f});
  number.gameObject().SetActive(true);
  test.Step(1, kFrame);
  EXPECT_EQ(number.mainRect->anchoredPosition(), last);
}

}  // namespace
}  // namespace vanguard
