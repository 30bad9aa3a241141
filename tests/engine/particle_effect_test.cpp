/*
 * Steps a ParticleEffect through a World in frames of equal length and checks when it starts, how
 * its clock runs and what ends it. The effect is made on an inactive object, so a case decides
 * when to activate it, and activation starts it unless play-on-enable is switched off. The timing
 * checks rest on the fixture's duration of 0.5 seconds.
 */
#include "engine/particle_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/world.h"

namespace vanguard {
namespace {

class ParticleEffectTest : public ::testing::Test {
 protected:
  ParticleEffectTest() : effect(MakeEffect()) {}

  ParticleEffect& MakeEffect() {
    GameObject& object = GameObject::Create("Trail");
    object.SetActive(false);
    auto& made = object.AddComponent<ParticleEffect>();
    made.SetDuration(0.5f);
    return made;
  }

  // Frames of 50 ms of unscaled time.
  void Run(float seconds) {
    // Rounding guards the frame count against float error: 0.2 / 0.05 may come out just under 4,
    // and cutting it off would lose a frame.
    for (long frames = std::lround(seconds / 0.05f); frames > 0; --frames) world.Step(0.05f);
  }

  // Must stay ahead of `effect`, whose initialiser creates a game object and so needs the world.
  World world;
  ParticleEffect& effect;
};

TEST_F(ParticleEffectTest, ASpawnedEffectPlaysOnceForItsDurationOfGameTime) {
  EXPECT_FALSE(effect.IsPlaying());
  effect.gameObject().SetActive(true);  // as a pool hands it out
  EXPECT_TRUE(effect.IsPlaying());
  // At double speed four frames of 0.05 s advance the effect by 0.4 s; the fifth brings it to its
  // 0.5 s duration, where it stops and its clock returns to 0.
  Time::SetTimeScale(2.0f);
  Run(0.2f);
  EXPECT_NEAR(effect.time(), 0.4f, 1e-4f);
  EXPECT_TRUE(effect.IsPlaying());
  Run(0.05f);
  EXPECT_FALSE(effect.IsPlaying());
  EXPECT_EQ(effect.time(), 0.0f);

  // Returned to its pool and handed out again: it starts over.
  effect.gameObject().SetActive(false);
  effect.gameObject().SetActive(true);
  EXPECT_TRUE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, PlayGoesOnRestartStartsOverStopStops) {
  effect.SetPlayOnEnable(false);
  effect.gameObject().SetActive(true);
  EXPECT_FALSE(effect.IsPlaying());

  effect.Play();
  Run(0.2f);
  effect.Play();  // already playing: it goes on
  EXPECT_NEAR(effect.time(), 0.2f, 1e-4f);
  effect.Restart();
  EXPECT_EQ(effect.time(), 0.0f);
  EXPECT_TRUE(effect.IsPlaying());
  Run(0.2f);
  effect.Stop();
  EXPECT_FALSE(effect.IsPlaying());
  Run(0.2f);
  EXPECT_EQ(effect.time(), 0.0f);

  effect.Play();
  effect.gameObject().SetActive(false);  // a hidden effect stops emitting
  EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, ALoopingEffectWrapsAndNeverEnds) {
  effect.SetLoop(true);
  effect.gameObject().SetActive(true);
  // 24 frames make 1.2 s, which is two full loops of 0.5 s and 0.2 s of the third.
  Run(1.2f);
  EXPECT_TRUE(effect.IsPlaying());
  EXPECT_NEAR(effect.time(), 0.2f, 1e-4f);

  LogCapture log;
  // A negative duration is refused with one log line and the old value stays.
  effect.SetDuration(-1.0f);
  EXPECT_EQ(effect.duration(), 0.5f);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ParticleEffectTest, ACopyKeepsTheSettingsAndPlaysWhenSpawned) {
  effect.SetLoop(true);
  effect.SetGlyph("*");
  effect.SetColor(Color::yellow());
  GameObject& copy = GameObject::Instantiate(effect.gameObject());
  auto* copied = copy.GetComponent<ParticleEffect>();
  ASSERT_NE(copied, nullptr);
  // The copy plays without a SetActive call although the object it was made from is inactive.
  EXPECT_TRUE(copied->IsPlaying());
  EXPECT_FALSE(effect.IsPlaying());
  EXPECT_EQ(copied->duration(), 0.5f);
  EXPECT_TRUE(copied->loop());
  EXPECT_EQ(copied->glyph(), "*");
  EXPECT_EQ(copied->color(), Color::yellow());
}

}  // namespace
}  // namespace vanguard
