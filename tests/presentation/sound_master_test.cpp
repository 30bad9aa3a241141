/*
 * Drives SoundMaster through its public calls and checks what it plays, remembers and stores. The
 * fixture registers a few half-second clips and puts a recording output in place of the current
 * one, so a test can read the names of started sounds from output.started. Settings reach the
 * service through the world's preferences store when it is created, so a test that wants other
 * settings must write them before it asks for the service. Playback then moves on only as the test
 * steps the world, which makes the end of a clip a matter of counting frames.
 */
#include "presentation/sound_master.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"
#include "engine/audio_output.h"
#include "engine/audio_player.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/preferences_store.h"
#include "support/recording_audio_output.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Swaps the process-wide audio output for the length of one test. The world has to go before the
// old output comes back, because its players still stop their voices on the registered output;
// leaving the world to ordinary member destruction would be too late, as that runs after the
// destructor body.
class SoundMasterTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the TestWorld already exists when the clips
  // are added and the output is swapped.
  SoundMasterTest() {
    for (const char* name : {"stagebgm", "stage20", "button", "popup", "levelup"}) {
      AudioClipLibrary::Add(name, 0.5f);
    }
    previous_ = AudioOutput::Register(&output);
  }
  ~SoundMasterTest() override {
    test.reset();  // the players stop their voices on the way out
    AudioOutput::Register(previous_);
  }

  PreferencesStore& store() { return test->store(); }

  RecordingAudioOutput output;
  // Held by pointer so that the world can be ended early, both in the destructor and by a test
  // that checks what is left afterwards. A second reset on the empty pointer does nothing.
  std::unique_ptr<TestWorld> test = std::make_unique<TestWorld>();

 private:
  // What Register returned in the constructor, kept so that the destructor can hand it back.
  AudioOutput* previous_ = nullptr;
};

TEST_F(SoundMasterTest, WithNothingStoredMusicIsFullAndEffectsAreAtThreeTenths) {
  SoundMaster& sound = SoundMaster::Instance();
  EXPECT_TRUE(sound.BGM());
  EXPECT_FLOAT_EQ(sound.BGMVolume(), 1.0f);
  EXPECT_TRUE(sound.SFX());
  EXPECT_FLOAT_EQ(sound.SFXVolume(), 0.3f);
  EXPECT_TRUE(sound.Push());
  EXPECT_EQ(sound.currentBGM, SoundType::nothing);
  EXPECT_THAT(sound.sfxAudioSources, IsEmpty());
  for (const char* key : {"bgm", "sfx", "push", "bgmvolume", "sfxvolume"}) {
    EXPECT_FALSE(store().HasKey(key)) << key;  // reading writes nothing
  }
}

TEST_F(SoundMasterTest, StoredSettingsAreReadOnceAndOnlyOneMeansOn) {
  struct Case {
    int32_t stored;
    bool on;
  };
  // The rows with 2 and -1 tell an exact comparison with one apart from a plain test for non-zero,
  // which would read both as on.
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    store().SetInt("bgm", c.stored);
    store().SetInt("sfx", c.stored);
    store().SetInt("push", c.stored);
    store().SetFloat("bgmvolume", 0.25f);
    store().SetFloat("sfxvolume", 0.75f);
    GameObject& object = GameObject::Create("Sound");
    // Added to an object of its own instead of going through Instance(), so each row gets a new
    // service that reads the values just stored. The fields are checked directly, which shows that
    // they are filled by the time AddComponent returns.
    SoundMaster& sound = object.AddComponent<SoundMaster>();
    EXPECT_EQ(sound.bgm, c.on) << c.stored;
    EXPECT_EQ(sound.sfx, c.on) << c.stored;
    EXPECT_EQ(sound.push, c.on) << c.stored;
    EXPECT_FLOAT_EQ(sound.bgmVolume, 0.25f);
    EXPECT_FLOAT_EQ(sound.sfxVolume, 0.75f);

    // Later changes to the store behind its back are not read again.
    store().SetFloat("bgmvolume", 0.5f);
    EXPECT_FLOAT_EQ(sound.BGMVolume(), 0.25f);
    // The row's service is destroyed and a frame run before the next row adds another one.
    GameObject::Destroy(&object);
    test->Step();
  }
}

TEST_F(SoundMasterTest, TheServiceIsFoundOrMadeByNameAndOutlivesTheScene) {
  // The static pointer stays null until someone asks; Instance() makes the object on the first
  // call and returns the same one on the second.
  EXPECT_EQ(SoundMaster::instance, nullptr);
  SoundMaster& sound = SoundMaster::Instance();
  EXPECT_EQ(SoundMaster::instance, &sound);
  EXPECT_EQ(sound.gameObject().name(), "SoundMaster");
  EXPECT_TRUE(sound.gameObject().persistent());
  EXPECT_EQ(&SoundMaster::Instance(), &sound);

  // Persistent means surviving a scene change, not the world: when the world ends, the pointer is
  // cleared, so no later test sees a dead service.
  test.reset();
  EXPECT_EQ(SoundMaster::instance, nullptr);
}

TEST_F(SoundMasterTest, MusicLoopsAtItsVolumeAndTheSameMusicIsNotRestarted) {
  SoundMaster& sound = SoundMaster::Instance();
  sound.PlayBGM(SoundType::nothing);
  EXPECT_EQ(sound.bgmAudioSources, nullptr);  // nothing set yet, so nothing happens
  EXPECT_THAT(output.started, IsEmpty());

  // No player exists at this point, so the volume has to be kept by the service and applied when
  // PlayBGM makes the player.
  sound.SetBGMVolume(0.8f);
  sound.PlayBGM(SoundType::stagebgm);
  AudioPlayer& music = *sound.bgmAudioSources;
  EXPECT_EQ(sound.currentBGM, SoundType::stagebgm);
  EXPECT_EQ(music.clip()->name(), "stagebgm");
  EXPECT_TRUE(music.loop());
  EXPECT_FLOAT_EQ(music.volume(), 0.8f);

  // 120 frames of 0.05 s are 6 s, twelve times the clip's length, so only a looping clip can still
  // be playing.
  test->Step(120, 0.05f);
  sound.PlayBGM(SoundType::stagebgm);
  EXPECT_TRUE(music.isPlaying());
  sound.PlayBGM(SoundType::stage20);
  // Three requests but two starts: asking again for the current music adds none.
  EXPECT_THAT(output.started, ElementsAre("stagebgm (loop)", "stage20 (loop)"));
  // The change of music reused the one player, so the reference taken earlier still refers to it.
  EXPECT_EQ(&sound.GetBGMAudioSource(), &music);

  // Going back to no music silences the player rather than keeping the last piece.
  sound.PlayBGM(SoundType::nothing);
  EXPECT_EQ(sound.currentBGM, SoundType::nothing);
  EXPECT_FALSE(music.isPlaying());
}

TEST_F(SoundMasterTest, EffectsNeverCutEachOtherOffAndFinishedPlayersAreReused) {
  SoundMaster& sound = SoundMaster::Instance();
  sound.PlaySFX(SoundType::button, 1.0f);
  sound.PlaySFX(SoundType::popup, 0.5f);
  ASSERT_EQ(sound.sfxAudioSources.size(), 2u);
  EXPECT_NE(sound.sfxAudioSources[0], sound.sfxAudioSources[1]);
  EXPECT_EQ(sound.sfxAudioSources[0]->clip()->name(), "button");
  // An effect's volume is the scale passed in times the effects setting, 0.3 by default: 1.0 gives
  // 0.3 and 0.5 gives 0.15.
  EXPECT_FLOAT_EQ(sound.sfxAudioSources[0]->volume(), 0.3f);
  EXPECT_FLOAT_EQ(sound.sfxAudioSources[1]->volume(), 0.15f);
  EXPECT_FALSE(sound.sfxAudioSources[1]->loop());

  // Only 0.1 s of the 0.5 s clips has passed, so both players are busy and the third effect needs
  // a new one.
  test->Step(1, 0.1f);
  sound.PlaySFX(SoundType::levelup, 1.0f);
  ASSERT_EQ(sound.sfxAudioSources.size(), 3u);
  for (AudioPlayer* player : sound.sfxAudioSources) EXPECT_TRUE(player->isPlaying());

  // Once the first two have ended (0.5 s clips), they serve again; the list never shrinks.
  test->Step(5, 0.1f);
  sound.PlaySFX(SoundType::button, 1.0f);
  sound.PlaySFX(SoundType::button, 1.0f);
  EXPECT_EQ(sound.sfxAudioSources.size(), 3u);
  // This player held "popup" before; a reused player takes the clip of the new request.
  EXPECT_EQ(sound.sfxAudioSources[1]->clip()->name(), "button");
  EXPECT_THAT(output.started, ElementsAre("button", "popup", "levelup", "button", "button"));

  sound.PlaySFX(SoundType::nothing, 1.0f);
  EXPECT_EQ(output.started.size(), 5u);
}

TEST_F(SoundMasterTest, EverySoundTypeNamesAClipEvenBeforeTheFrontEndRegistersOne) {
  // "boss" is not among the clips the fixture registers: headless it still plays, and ends.
  SoundMaster& sound = SoundMaster::Instance();
  sound.PlaySFX(SoundType::boss, 1.0f);
  ASSERT_EQ(sound.sfxAudioSources.size(), 1u);
  EXPECT_TRUE(sound.sfxAudioSources[0]->isPlaying());
  EXPECT_THAT(output.started, ElementsAre("boss"));
  // The cast drops any part of a frame, and the two extra frames make up for that and step past
  // the end. A length of 0.25 s, for example, would give 2 + 2 frames, or 0.4 s.
  test->Step(static_cast<int>(AudioClipLibrary::defaultLength / 0.1f) + 2, 0.1f);
  EXPECT_FALSE(sound.sfxAudioSources[0]->isPlaying());
}

TEST_F(SoundMasterTest, SwitchesAndVolumesAreStoredAndReachThePlayersThatExist) {
  SoundMaster& sound = SoundMaster::Instance();
  sound.PlayBGM(SoundType::stagebgm);
  sound.PlaySFX(SoundType::button, 1.0f);
  AudioPlayer& music = *sound.bgmAudioSources;
  AudioPlayer& effect = *sound.sfxAudioSources[0];

  sound.SetBGM(false);
  // The fallback of -1 is neither stored value, so a missing key cannot pass for "off".
  EXPECT_EQ(store().GetInt("bgm", -1), 0);
  EXPECT_TRUE(music.mute());
  EXPECT_TRUE(music.isPlaying());  // muted, not stopped
  sound.SetBGM(true);
  EXPECT_EQ(store().GetInt("bgm", -1), 1);
  EXPECT_FALSE(music.mute());

  sound.SetSFX(false);
  EXPECT_EQ(store().GetInt("sfx", -1), 0);
  EXPECT_TRUE(effect.mute());
  sound.PlaySFX(SoundType::popup, 1.0f);  // the first player is still busy
  ASSERT_EQ(sound.sfxAudioSources.size(), 2u);
  // Effects started while the switch is off still get a player, but it begins muted.
  EXPECT_TRUE(sound.sfxAudioSources[1]->mute());

  sound.SetSFXVolume(0.6f);
  EXPECT_FLOAT_EQ(store().GetFloat("sfxvolume"), 0.6f);
  // Both effects were played at a scale of 1.0, so the expected volume is the setting itself.
  for (AudioPlayer* player : sound.sfxAudioSources) EXPECT_FLOAT_EQ(player->volume(), 0.6f);
  sound.SetBGMVolume(0.2f);
  EXPECT_FLOAT_EQ(store().GetFloat("bgmvolume"), 0.2f);
  EXPECT_FLOAT_EQ(music.volume(), 0.2f);
  sound.SetPush(false);
  EXPECT_EQ(store().GetInt("push", -1), 0);
  EXPECT_FALSE(sound.Push());

  // A new service over the same save starts from what was stored.
  GameObject& again = GameObject::Create("Sound again");
  SoundMaster& reread = again.AddComponent<SoundMaster>();
  EXPECT_TRUE(reread.bgm);
  EXPECT_FALSE(reread.sfx);
  EXPECT_FALSE(reread.push);
  EXPECT_FLOAT_EQ(reread.bgmVolume, 0.2f);
  EXPECT_FLOAT_EQ(reread.sfxVolume, 0.6f);
}

TEST_F(SoundMasterTest, TheMusicPlayerMadeWhileMusicIsOffStartsMuted) {
  store().SetInt("bgm", 0);
  SoundMaster& sound = SoundMaster::Instance();
  AudioPlayer& music = sound.GetBGMAudioSource();
  EXPECT_TRUE(music.mute());
  // A player fetched before any music is requested sits at 0.5. PlayBGM then applies the music
  // setting, 1.0 here because no volume was stored, and leaves the mute as it was.
  EXPECT_FLOAT_EQ(music.volume(), 0.5f);
  sound.PlayBGM(SoundType::stagebgm);
  EXPECT_FLOAT_EQ(music.volume(), 1.0f);
  EXPECT_TRUE(music.mute());
}

}  // namespace
}  // namespace vanguard
