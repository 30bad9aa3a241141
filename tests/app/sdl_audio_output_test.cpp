/*
 * Opens SdlAudioOutput on SDL's dummy driver and follows voices from start to end: volume,
 * stopping, looping, ids, and what remains after a failed open or a destroyed output. The fixture
 * opens one output per test; the tests start clips fetched by name from AudioClipLibrary and
 * question the output through the returned voice id. Sound runs on while the test does, so an
 * ending is polled for instead of expected at once. The driver is chosen through a process-wide
 * environment variable, which has to be set before Open and is removed again afterwards.
 */
#include "app/sdl_audio_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/clip_length_guard.h"
#include "definitions/enums.h"
#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"
#include "engine/audio_output.h"

namespace vanguard {
namespace {

// The dummy driver consumes sound in real time, so a voice ends about when it would be
// heard to end; waiting is bounded so a stuck voice fails instead of hanging.
bool PollUntil(const std::function<bool()>& condition) {
  // The condition is asked before the deadline, so one already true returns without sleeping, and
  // one that turns true during the last sleep still counts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class SdlAudioOutputTest : public ::testing::Test {
 protected:
  SdlAudioOutputTest() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    output = SdlAudioOutput::Open(&problem);
  }
  ~SdlAudioOutputTest() override { unsetenv("SDL_AUDIODRIVER"); }

  // A constructor cannot use a fatal assertion, so a failed Open is reported here, before a test
  // body dereferences output.
  void SetUp() override { ASSERT_NE(output, nullptr) << problem; }

  const AudioClip& Clip(const std::string& name) {
    const AudioClip* clip = AudioClipLibrary::Load(name);
    EXPECT_NE(clip, nullptr) << name;
    // A wrong name is recorded as a failure, yet the caller still gets a valid reference: a
    // function that returns a value cannot use ASSERT_NE.
    return clip != nullptr ? *clip : missing;
  }

  // Members are built in this order and destroyed in reverse, so lengths exists before the output
  // opens and until after it closes.
  ClipLengthGuard lengths;
  std::string problem;
  std::unique_ptr<SdlAudioOutput> output;
  AudioClip missing{"no such sound", 1.0f};
};

TEST_F(SdlAudioOutputTest, HoldsEverySynthesizedClipAndPlaysNoOtherName) {
  EXPECT_TRUE(problem.empty()) << problem;
  EXPECT_EQ(output->ClipCount(), EnumNames(SoundType{}).size() - 1);
  EXPECT_EQ(output->Start(missing, 1.0f, false), AudioOutput::noVoice);
}

TEST_F(SdlAudioOutputTest, AVoiceTakesItsVolumeAndStops) {
  const AudioOutput::Voice voice = output->Start(Clip("stagebgm"), 0.5f, true);
  ASSERT_NE(voice, AudioOutput::noVoice);
  EXPECT_TRUE(output->IsPlaying(voice));
  EXPECT_NEAR(output->VoiceVolume(voice), 0.5f, 0.01f);

  output->SetVolume(voice, 0.25f);
  EXPECT_NEAR(output->VoiceVolume(voice), 0.25f, 0.01f);
  // Volumes outside 0 to 1 are clamped: 3 becomes 1, and -1 becomes 0.
  output->SetVolume(voice, 3.0f);
  EXPECT_FLOAT_EQ(output->VoiceVolume(voice), 1.0f);
  output->SetVolume(voice, -1.0f);
  EXPECT_FLOAT_EQ(output->VoiceVolume(voice), 0.0f);

  output->Stop(voice);
  EXPECT_FALSE(output->IsPlaying(voice));
  // A negative volume means the voice is gone, which keeps it apart from a live voice turned down
  // to 0.
  EXPECT_LT(output->VoiceVolume(voice), 0.0f);
}

TEST_F(SdlAudioOutputTest, UnknownAndFinishedVoicesAreHarmless) {
  for (const AudioOutput::Voice stranger :
       {AudioOutput::noVoice, AudioOutput::Voice{0}, AudioOutput::Voice{123456789}}) {
    output->Stop(stranger);
    output->SetVolume(stranger, 0.7f);
    EXPECT_FALSE(output->IsPlaying(stranger));
  }

  // A voice that ended leaves its channel to the next one, which its old id must not touch.
  const AudioOutput::Voice ended = output->Start(Clip("button"), 1.0f, false);
  ASSERT_NE(ended, AudioOutput::noVoice);
  ASSERT_TRUE(PollUntil([&] { return !output->IsPlaying(ended); }));
  // Looped, so it cannot end by itself before the checks below. If the old id still reached the
  // channel, the volume would read 0.1 or the voice would have stopped.
  const AudioOutput::Voice next = output->Start(Clip("stage20"), 0.8f, true);
  ASSERT_NE(next, AudioOutput::noVoice);
  EXPECT_NE(next, ended);
  output->SetVolume(ended, 0.1f);
  output->Stop(ended);
  EXPECT_TRUE(output->IsPlaying(next));
  EXPECT_NEAR(output->VoiceVolume(next), 0.8f, 0.01f);
}

TEST_F(SdlAudioOutputTest, ALoopGoesOnPastItsLengthWhileAOneShotEnds) {
  const AudioOutput::Voice once = output->Start(Clip("button"), 1.0f, false);
  const AudioOutput::Voice looped = output->Start(Clip("button"), 1.0f, true);
  ASSERT_TRUE(PollUntil([&] { return !output->IsPlaying(once); }));
  // The loop started after the one-shot, so the extra 200 ms carry it past its own length too.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(output->IsPlaying(looped));
}

TEST_F(SdlAudioOutputTest, OverlappingHitsEachGetTheirOwnVoice) {
  // More at once than the mixer starts with: the output adds channels instead of dropping.
  std::set<AudioOutput::Voice> voices;
  for (int i = 0; i < 40; ++i) {
    // Looping keeps all 40 sounding together; a one-shot could end during the loop and free its
    // channel for the next.
    const AudioOutput::Voice voice = output->Start(Clip(i % 2 ? "swordhit" : "boss"), 0.7f, true);
    ASSERT_NE(voice, AudioOutput::noVoice) << i;
    voices.insert(voice);
  }
  EXPECT_EQ(voices.size(), 40u);
  for (const AudioOutput::Voice voice : voices) EXPECT_TRUE(output->IsPlaying(voice));
}

TEST_F(SdlAudioOutputTest, OnlyOneOutputOpensAtATime) {
  std::string second;
  EXPECT_EQ(SdlAudioOutput::Open(&second), nullptr);
  EXPECT_NE(second.find("already open"), std::string::npos) << second;
}

TEST_F(SdlAudioOutputTest, DestroyingTheRegisteredOutputLeavesTheSilentOneCurrent) {
  AudioOutput* const before = AudioOutput::Register(output.get());
  const AudioClip& music = Clip("stage50");
  const AudioOutput::Voice voice = AudioOutput::Current().Start(music, 1.0f, true);
  EXPECT_TRUE(output->IsPlaying(voice));
  // Kept only to compare addresses; after the reset it must not be dereferenced.
  const AudioOutput* const gone = output.get();
  output.reset();
  EXPECT_NE(&AudioOutput::Current(), gone);
  EXPECT_NE(AudioOutput::Current().Start(music, 1.0f, true), AudioOutput::noVoice);
  AudioOutput::Register(before);
}

// Uses no fixture, because an output already open would make Open fail for a different reason.
TEST(SdlAudioOutputOpenTest, NoDeviceAnswersNullWithTheReason) {
  ClipLengthGuard lengths;
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  std::string problem;
  EXPECT_EQ(SdlAudioOutput::Open(&problem), nullptr);
  EXPECT_NE(problem.find("audio"), std::string::npos) << problem;
  EXPECT_EQ(SdlAudioOutput::Open(nullptr), nullptr);

  // The failure leaves nothing half open behind: a usable driver opens afterwards.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_NE(SdlAudioOutput::Open(&problem), nullptr) << problem;
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace vanguard
