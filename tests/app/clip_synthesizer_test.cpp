/*
 * Synthesizes the game's whole set of sounds and checks the samples for loudness, length, smooth
 * ends, repeatability and difference from one another. The fixture makes a fresh set for each test
 * and puts the shared clip lengths back afterwards. The tests then read that set, and the last
 * compares it with the lengths registered in the engine's library.
 */
#include "app/clip_synthesizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/clip_length_guard.h"
#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"

namespace vanguard {
namespace {

using ::testing::UnorderedElementsAre;

// Widening to int first matters for -32768, whose absolute value does not fit in 16 bits. An empty
// clip gives 0.
int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// The step between neighbouring samples that only one step in a hundred exceeds.
int TypicalLargeStep(const std::vector<int16_t>& samples) {
  std::vector<int> steps;
  for (size_t i = 1; i < samples.size(); ++i)
    steps.push_back(std::abs(samples[i] - samples[i - 1]));
  // Only the element at the 99% position has to be in its sorted place, so a full sort is not
  // needed. With 1001 samples there are 1000 steps and index 990 is read. At least two samples are
  // required, or there is no step to read.
  std::nth_element(steps.begin(), steps.begin() + static_cast<ptrdiff_t>(steps.size() * 99 / 100),
                   steps.end());
  return steps[steps.size() * 99 / 100];
}

class ClipSynthesizerTest : public ::testing::Test {
 protected:
  // Must stay declared before `clips`: the guard has to record the lengths before SynthesizeAll
  // changes them.
  ClipLengthGuard lengths;
  std::vector<ClipSynthesizer::Clip> clips = ClipSynthesizer::SynthesizeAll();
};

TEST_F(ClipSynthesizerTest, EverySoundTypeButNothingGetsAnAudibleClipOfItsKind) {
  std::vector<std::string> names;
  std::vector<std::string> music;
  for (const std::string_view name : EnumNames(SoundType{})) {
    if (name != "nothing") names.emplace_back(name);
  }
  std::vector<std::string> made;
  for (const ClipSynthesizer::Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    made.push_back(clip.name);
    EXPECT_EQ(clip.name, ToString(clip.type));
    EXPECT_EQ(clip.music, ClipSynthesizer::IsMusic(clip.type));
    // About half of the 16-bit full scale of 32767, so a nearly silent clip fails.
    EXPECT_GT(Peak(clip.samples), 16000);
    if (clip.music) {
      music.push_back(clip.name);
      EXPECT_GE(clip.Seconds(), 4.0f);
      EXPECT_LE(clip.Seconds(), 15.0f);
    } else {
      EXPECT_GE(clip.Seconds(), 0.04f);
      EXPECT_LT(clip.Seconds(), 2.0f);
    }
  }
  // Comparing the vectors also fixes the order: one clip for each type, as the enum lists them.
  EXPECT_EQ(made, names);
  EXPECT_THAT(music, UnorderedElementsAre("stagebgm", "stage20", "stage50", "stage100"));
  EXPECT_TRUE(ClipSynthesizer::Synthesize(SoundType::nothing).samples.empty());
  EXPECT_TRUE(ClipSynthesizer::Synthesize(static_cast<SoundType>(99)).samples.empty());
}

TEST_F(ClipSynthesizerTest, EffectsFadeInAndOutAndTunesLoopWithoutAJump) {
  for (const ClipSynthesizer::Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const int first = clip.samples.front();
    const int last = clip.samples.back();
    if (clip.music) {
      // The loop point must be no rougher than the tune's own sample-to-sample motion.
      EXPECT_LE(std::abs(last - first), TypicalLargeStep(clip.samples));
    } else {
      // Roughly one percent of full scale, low enough that an effect starts and stops without a
      // click.
      EXPECT_LT(std::abs(first), 330);
      EXPECT_LT(std::abs(last), 330);
    }
  }
}

TEST_F(ClipSynthesizerTest, TheSameSamplesEveryTimeAndNoTwoSoundsAlike) {
  const std::vector<ClipSynthesizer::Clip> again = ClipSynthesizer::SynthesizeAll();
  ASSERT_EQ(again.size(), clips.size());
  for (size_t i = 0; i < clips.size(); ++i) {
    SCOPED_TRACE(clips[i].name);
    EXPECT_EQ(again[i].samples, clips[i].samples);
    // Starting at i + 1 compares each pair once and never a clip with itself.
    for (size_t j = i + 1; j < clips.size(); ++j) EXPECT_NE(clips[i].samples, clips[j].samples);
  }
}

TEST_F(ClipSynthesizerTest, TheEnginesClipLengthsAreTheSynthesizedOnes) {
  for (const ClipSynthesizer::Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const AudioClip* registered = AudioClipLibrary::Load(clip.name);
    ASSERT_NE(registered, nullptr);
    EXPECT_FLOAT_EQ(registered->length(),
                    static_cast<float>(clip.samples.size()) / ClipSynthesizer::sampleRate);
  }
}

}  // namespace
}  // namespace vanguard
