/*
 * Drives an AudioPlayer frame by frame against a recording output and checks which voices it
 * starts, stops and turns up or down. The player is a component, so its playback advances with
 * World::Step, while its sound goes to whichever AudioOutput is registered at the moment. That
 * registration is shared by the whole process, so the fixture puts its own output in and restores
 * the earlier one at the end. The last two tests cover the clip library and the output
 * registration on their own.
 */
#include "engine/audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/null_audio_output.h"
#include "engine/time.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps every voice with its clip, volume and whether it still sounds.
class TrackingAudioOutput final : public AudioOutput {
 public:
  struct VoiceState {
    std::string clip;
    float volume;
    bool loop;
    bool stopped = false;
  };

  // The handle is the index into voices. Entries are marked as stopped and not erased, so earlier
  // handles stay valid and the size of the vector counts every start so far.
  Voice Start(const AudioClip& clip, float volume, bool loop) override {
    voices.push_back({clip.name(), volume, loop});
    return static_cast<Voice>(voices.size() - 1);
  }
  // at() throws on a handle that this output never gave out, so a wrong handle fails the test.
  void Stop(Voice voice) override { voices.at(static_cast<size_t>(voice)).stopped = true; }
  void SetVolume(Voice voice, float volume) override {
    voices.at(static_cast<size_t>(voice)).volume = volume;
  }

  // Lists voices in the order they were started. A voice stays listed until Stop is called on it,
  // because this output does not end clips by itself.
  std::vector<std::string> Sounding() const {
    std::vector<std::string> names;
    for (const VoiceState& voice : voices) {
      if (!voice.stopped) names.push_back(voice.clip);
    }
    return names;
  }

  std::vector<VoiceState> voices;
};

class AudioPlayerTest : public ::testing::Test {
 protected:
  AudioPlayerTest() : player(GameObject::Create("SoundMaster").AddComponent<AudioPlayer>()) {
    previous = AudioOutput::Register(&output);
    // Runs again for each test of the fixture. Adding a known name gives back the same clip with
    // the new length, so the repetition does no harm.
    music = AudioClipLibrary::Add("test.music", 3.0f);
    hit = AudioClipLibrary::Add("test.hit", 0.4f);
  }
  ~AudioPlayerTest() override {
    GameObject::Destroy(&player.gameObject());
    world.Step(0.0f);  // the player stops its voices while the output still listens
    // Must come before output is destroyed, or the registration would point at a dead object.
    AudioOutput::Register(previous);
  }

  // Frames of 100 ms of unscaled time.
  void Run(float seconds) {
    // Rounds the frame count because 0.1f is not exact: a quotient just under 3 would otherwise be
    // cut to 2 frames.
    for (long frames = std::lround(seconds / 0.1f); frames > 0; --frames) world.Step(0.1f);
  }

  // Members are destroyed in reverse order, so output outlives the world and its players. World
  // also has to stand before player, whose initializer creates a game object.
  TrackingAudioOutput output;
  AudioOutput* previous = nullptr;
  World world;
  AudioPlayer& player;
  AudioClip* music = nullptr;
  AudioClip* hit = nullptr;
};

TEST_F(AudioPlayerTest, AClipEndsAfterItsLengthOfRealTimeWhateverTheGameSpeed) {
  player.SetClip(hit);
  player.Play();
  EXPECT_TRUE(player.isPlaying());
  Time::SetTimeScale(3.0f);  // the game-speed buff does not hurry the sound
  // At triple speed this is 0.9 s of game time, more than the 0.4 s clip, yet the clip still has
  // 0.1 s of real time left.
  Run(0.3f);
  EXPECT_TRUE(player.isPlaying());
  Run(0.1f);
  EXPECT_FALSE(player.isPlaying());

  Time::SetTimeScale(0.0f);  // nor does a paused game hold it
  player.Play();
  Run(0.4f);
  EXPECT_FALSE(player.isPlaying());
  ASSERT_EQ(output.voices.size(), 2u);
  EXPECT_EQ(output.voices[0].clip, "test.hit");
  EXPECT_FALSE(output.voices[0].loop);
}

TEST_F(AudioPlayerTest, ALoopPlaysOnUntilStoppedAndPlayRestartsIt) {
  player.SetClip(music);
  player.SetLoop(true);
  player.Play();
  // More than three lengths of the 3 s clip, so a player that ignored the loop flag would have
  // finished.
  Run(10.0f);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_THAT(output.Sounding(), ElementsAre("test.music"));

  player.Play();  // starts over: the first voice is cut off
  EXPECT_THAT(output.Sounding(), ElementsAre("test.music"));
  EXPECT_EQ(output.voices.size(), 2u);

  player.Stop();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_THAT(output.Sounding(), IsEmpty());
}

TEST_F(AudioPlayerTest, OneShotsPlayOverTheClipAndCountAsPlaying) {
  player.SetVolume(0.5f);
  player.SetClip(hit);
  player.Play();
  player.PlayOneShot(music, 0.6f);
  player.PlayOneShot(hit, 1.0f);
  EXPECT_THAT(output.Sounding(), ElementsAre("test.hit", "test.music", "test.hit"));
  EXPECT_FLOAT_EQ(output.voices[1].volume, 0.3f);  // the player's volume times the scale

  // After 0.5 s the 0.4 s sounds are done and the 3 s music has 2.5 s left, which the next run
  // uses up.
  Run(0.5f);  // the clip and the short one-shot are over, the long one is not
  EXPECT_TRUE(player.isPlaying());
  Run(2.5f);
  EXPECT_FALSE(player.isPlaying());

  player.PlayOneShot(nullptr, 1.0f);  // a clip that could not be loaded: silence
  player.SetClip(nullptr);
  player.Play();
  EXPECT_FALSE(player.isPlaying());
  // Still the three voices from above: neither the null one-shot nor Play without a clip reached
  // the output.
  EXPECT_EQ(output.voices.size(), 3u);
}

TEST_F(AudioPlayerTest, VolumeAndMuteTurnWhatPlaysAndMutedPlayersStillPlay) {
  player.SetClip(music);
  player.SetLoop(true);
  player.SetMute(true);
  player.Play();
  EXPECT_EQ(output.voices[0].volume, 0.0f);
  EXPECT_TRUE(player.isPlaying());
  player.SetVolume(0.8f);
  // A volume set while muted is remembered but not heard; unmuting then applies the 0.8.
  EXPECT_EQ(output.voices[0].volume, 0.0f);
  player.SetMute(false);
  EXPECT_FLOAT_EQ(output.voices[0].volume, 0.8f);
  player.SetVolume(4.0f);
  EXPECT_FLOAT_EQ(player.volume(), 1.0f);
  EXPECT_FLOAT_EQ(output.voices[0].volume, 1.0f);

  // A hidden player goes quiet and plays nothing until it is shown again.
  player.gameObject().SetActive(false);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(output.voices[0].stopped);
  LogCapture log;
  player.Play();
  EXPECT_EQ(output.voices.size(), 1u);
  EXPECT_TRUE(log.Contains("test.music"));
}

TEST_F(AudioPlayerTest, ACopyKeepsTheSettingsButNotThePlayback) {
  player.SetClip(music);
  player.SetVolume(0.3f);
  player.SetLoop(true);
  player.Play();
  GameObject& copy = GameObject::Instantiate(player.gameObject());
  auto* copied = copy.GetComponent<AudioPlayer>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->clip(), music);
  EXPECT_FLOAT_EQ(copied->volume(), 0.3f);
  EXPECT_TRUE(copied->loop());
  EXPECT_FALSE(copied->isPlaying());
  GameObject::Destroy(&copy);
  world.Step(0.0f);
  // The copy holds no voice of its own, so destroying it must leave the original's music sounding.
  EXPECT_THAT(output.Sounding(), ElementsAre("test.music"));
}

TEST(AudioClipLibraryTest, ClipsAreFoundByNameAndKeepTheirAddress) {
  EXPECT_EQ(AudioClipLibrary::Load("test.unknown"), nullptr);
  AudioClip* clip = AudioClipLibrary::Add("test.popup");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->length(), AudioClipLibrary::defaultLength);
  EXPECT_EQ(AudioClipLibrary::Load("test.popup"), clip);
  // The front end puts in the synthesized length; players holding the clip see it.
  EXPECT_EQ(AudioClipLibrary::Add("test.popup", 0.25f), clip);
  EXPECT_EQ(clip->length(), 0.25f);

  LogCapture log;
  EXPECT_EQ(AudioClipLibrary::Add("", 1.0f), nullptr);
  EXPECT_EQ(AudioClipLibrary::Add("test.bad", -1.0f), nullptr);
  EXPECT_EQ(AudioClipLibrary::Add("test.nan", std::nanf("")), nullptr);
  EXPECT_EQ(AudioClipLibrary::Load("test.bad"), nullptr);
  // One line for each of the three refused Add calls; looking up a missing clip is not reported.
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(AudioOutputTest, TheNullOutputStandsInUntilOneIsRegistered) {
  AudioOutput& fallback = AudioOutput::Current();
  EXPECT_NE(dynamic_cast<NullAudioOutput*>(&fallback), nullptr);
  AudioClip clip("test.clip", 1.0f);
  EXPECT_NE(fallback.Start(clip, 1.0f, false), fallback.Start(clip, 1.0f, false));

  NullAudioOutput mine;
  // Register returns the output that was set before, and null when only the fallback was in use.
  // Passing null, as below, brings the same fallback object back.
  EXPECT_EQ(AudioOutput::Register(&mine), nullptr);
  EXPECT_EQ(&AudioOutput::Current(), &mine);
  EXPECT_EQ(AudioOutput::Register(nullptr), &mine);
  EXPECT_EQ(&AudioOutput::Current(), &fallback);
}

}  // namespace
}  // namespace vanguard
