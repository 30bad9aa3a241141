#include "app/clip_synthesizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <utility>

#include "engine/audio_clip_library.h"

namespace vanguard {
namespace {

constexpr float rate = static_cast<float>(ClipSynthesizer::sampleRate);

enum class Waveform : int32_t { Sine, Triangle, Square, Saw, Bell, Noise, Hiss };

// One enveloped voice of a sound. Tones glide exponentially from `from` to `to` Hz;
// Noise is low-passed and Hiss high-passed white noise whose cutoff glides the same way.
struct Layer {
  Waveform wave = Waveform::Sine;
  float start = 0.0f;
  float length = 0.1f;
  float from = 440.0f;
  float to = 440.0f;
  float gain = 1.0f;
  float decay = 0.0f;  // exponential fall per second
  float attack = 0.004f;
  float tremolo = 0.0f;  // Hz of a gentle amplitude wobble; 0 for none
};

Layer L(Waveform wave, float start, float length, float from, float to, float gain,
        float decay = 0.0f, float attack = 0.004f, float tremolo = 0.0f) {
  return Layer{wave, start, length, from, to, gain, decay, attack, tremolo};
}

// Thousands of voices are rendered at start-up: a table keeps sines cheap.
float Sine(float phase) {
  constexpr int size = 4096;
  static const auto table = [] {
    std::array<float, size + 1> values{};
    for (int i = 0; i <= size; ++i) {
      values[static_cast<size_t>(i)] =
          static_cast<float>(std::sin(2.0 * std::numbers::pi * i / size));
    }
    return values;
  }();
  const float position = phase * size;
  const auto index = static_cast<size_t>(position);
  const float fraction = position - static_cast<float>(index);
  return table[index] + (table[index + 1] - table[index]) * fraction;
}

struct Partials {
  std::array<float, 3> multiple;
  std::array<float, 3> weight;
};

// A few partials each: rich enough to tell the waves apart, band-limited so nothing
// folds back as whistling; the bell's partials are inharmonic on purpose.
Partials PartialsOf(Waveform wave) {
  switch (wave) {
    case Waveform::Square:
      return {{1.0f, 3.0f, 5.0f}, {1.0f, 1.0f / 3.0f, 1.0f / 5.0f}};
    case Waveform::Saw:
      return {{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f / 2.0f, 1.0f / 3.0f}};
    case Waveform::Bell:
      return {{1.0f, 2.76f, 5.4f}, {1.0f, 0.5f, 0.25f}};
    default:
      return {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
  }
}

// Deterministic white noise, seeded per layer so one sound's noise never depends on
// which sounds were made before it.
class Noise final {
 public:
  explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(static_cast<int32_t>(state_)) / 2147483648.0f;
  }
  float Between(float low, float high) { return low + (high - low) * (Next() * 0.5f + 0.5f); }

 private:
  uint32_t state_;
};

uint32_t NameHash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// Adds the layer into `mix`. A looping tune wraps what rings past its end onto its start,
// so the loop point sounds like any other moment of the tune.
void Render(const Layer& layer, std::vector<float>& mix, bool wrap, uint32_t seed) {
  const auto total = static_cast<int64_t>(mix.size());
  int64_t length = std::lround(layer.length * rate);
  int64_t at = std::lround(layer.start * rate);
  if (total == 0 || length <= 0) return;
  if (wrap) {
    at %= total;
  } else {
    length = std::min(length, total - at);
  }
  const Partials partials = PartialsOf(layer.wave);
  const bool noisy = layer.wave == Waveform::Noise || layer.wave == Waveform::Hiss;
  const float glide = std::pow(layer.to / layer.from, 1.0f / static_cast<float>(length));
  const float fall = std::exp(-layer.decay / rate);
  const float rise = 1.0f / std::max(layer.attack * rate, 1.0f);
  // Every voice fades to nothing before its end, so no voice ever ends on a click.
  const float releaseSamples =
      std::max(std::min(0.03f * rate, 0.3f * static_cast<float>(length)), 1.0f);
  const auto releaseFrom = length - static_cast<int64_t>(releaseSamples);
  Noise noise(seed);
  // Partials above the Nyquist frequency would fold back as whistles: they are left out.
  std::array<float, 3> steps{};
  std::array<float, 3> weights{};
  size_t count = 0;
  for (size_t k = 0; k < partials.multiple.size(); ++k) {
    const float step = layer.from * partials.multiple[k] / rate;
    const float highest = std::max(layer.from, layer.to) * partials.multiple[k] / rate;
    if (partials.weight[k] == 0.0f || highest >= 0.5f) continue;
    steps[count] = step;
    weights[count++] = partials.weight[k];
  }
  std::array<float, 3> phases{};
  float decayed = 1.0f;
  float attacked = 0.0f;
  float lowPassed = 0.0f;
  float cutoff = 2.0f * std::numbers::pi_v<float> * layer.from / rate;
  float tremoloPhase = 0.0f;
  float* out = mix.data();
  for (int64_t i = 0; i < length; ++i, ++at) {
    if (at == total) at = 0;
    float value = 0.0f;
    if (noisy) {
      const float white = noise.Next();
      lowPassed += (white - lowPassed) * (cutoff / (cutoff + 1.0f));
      value = layer.wave == Waveform::Noise ? lowPassed : white - lowPassed;
      cutoff *= glide;
    } else if (layer.wave == Waveform::Triangle) {
      value = 4.0f * std::abs(phases[0] - 0.5f) - 1.0f;
      phases[0] += steps[0];
      if (phases[0] >= 1.0f) phases[0] -= 1.0f;
      steps[0] *= glide;
    } else {
      for (size_t k = 0; k < count; ++k) {
        value += weights[k] * Sine(phases[k]);
        phases[k] += steps[k];
        if (phases[k] >= 1.0f) phases[k] -= 1.0f;
        steps[k] *= glide;
      }
    }
    float envelope = attacked * decayed;
    if (i >= releaseFrom) envelope *= static_cast<float>(length - i) / releaseSamples;
    if (layer.tremolo > 0.0f) {
      envelope *= 0.75f + 0.25f * Sine(tremoloPhase);
      tremoloPhase += layer.tremolo / rate;
      if (tremoloPhase >= 1.0f) tremoloPhase -= 1.0f;
    }
    out[at] += layer.gain * envelope * value;
    attacked = std::min(attacked + rise, 1.0f);
    decayed *= fall;
  }
}

float Midi(float note) {
  return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Notes of the C major chord an octave apart, for the chimes of rewards and level-ups.
constexpr float C5 = 523.25f, E5 = 659.26f, G5 = 783.99f, C6 = 1046.5f, E6 = 1318.5f, G6 = 1568.0f,
                C7 = 2093.0f;

// Several quick notes, each a little after the one before: a rising arpeggio.
void Arpeggio(std::vector<Layer>& layers, Waveform wave, float start, float spacing,
              std::initializer_list<float> notes, float length, float gain, float decay) {
  float at = start;
  for (const float note : notes) {
    layers.push_back(L(wave, at, length, note, note, gain, decay, 0.003f));
    at += spacing;
  }
}

// The interface's sounds: buttons, popups, the boss's call, rewards, summons.
std::vector<Layer> InterfaceLayers(SoundType type) {
  using enum Waveform;
  std::vector<Layer> layers;
  switch (type) {
    case SoundType::button:
      layers = {L(Sine, 0, 0.07f, 1200, 1800, 0.8f, 40),
                L(Triangle, 0, 0.05f, 2400, 2400, 0.2f, 60)};
      break;
    case SoundType::popup:
      layers = {L(Sine, 0, 0.12f, 520, 780, 0.7f, 12), L(Sine, 0.09f, 0.16f, 780, 1170, 0.6f, 14),
                L(Bell, 0.09f, 0.2f, 1560, 1560, 0.15f, 18)};
      break;
    case SoundType::boss:
      layers = {L(Saw, 0, 1.5f, 110, 98, 0.5f, 1.5f, 0.05f, 6),
                L(Saw, 0, 1.5f, 164.8f, 146.8f, 0.35f, 1.5f, 0.05f, 6),
                L(Noise, 0, 1.2f, 300, 80, 0.6f, 2.5f, 0.02f), L(Sine, 0, 0.4f, 90, 40, 0.8f, 6)};
      break;
    case SoundType::gradeup:
      Arpeggio(layers, Bell, 0, 0.09f, {C6, E6, G6, C7}, 0.5f, 0.45f, 6);
      layers.push_back(L(Sine, 0, 0.3f, 600, 2400, 0.2f, 4));
      break;
    case SoundType::levelup:
      Arpeggio(layers, Triangle, 0, 0.07f, {C5, E5, G5, C6}, 0.25f, 0.55f, 8);
      layers.push_back(L(Bell, 0.28f, 0.4f, C6, C6, 0.3f, 6));
      layers.push_back(L(Bell, 0.28f, 0.4f, E6, E6, 0.2f, 6));
      break;
    case SoundType::reset:
      layers = {L(Hiss, 0, 1.0f, 400, 6000, 0.45f, 0, 0.7f),
                L(Sine, 0, 1.0f, 200, 1200, 0.3f, 0, 0.1f), L(Bell, 0.9f, 0.5f, 440, 440, 0.45f, 5),
                L(Bell, 0.9f, 0.5f, 660, 660, 0.3f, 5)};
      break;
    case SoundType::reward:
      Arpeggio(layers, Bell, 0, 0.06f, {G5, C6, E6, G6, C7}, 0.45f, 0.4f, 7);
      layers.push_back(L(Triangle, 0, 0.5f, 261.6f, 261.6f, 0.35f, 4));
      layers.push_back(L(Hiss, 0.3f, 0.3f, 7000, 9000, 0.15f, 8));
      break;
    case SoundType::gachaopen:
      layers = {L(Saw, 0, 0.6f, 200, 800, 0.25f, 0, 0.4f),
                L(Hiss, 0, 0.6f, 1000, 8000, 0.3f, 0, 0.5f),
                L(Sine, 0.6f, 0.25f, 120, 50, 0.7f, 12)};
      Arpeggio(layers, Bell, 0.6f, 0.0f, {C6, E6, G6}, 0.7f, 0.3f, 4);
      break;
    case SoundType::gachaspawn:
      layers = {L(Sine, 0, 0.08f, 300, 900, 0.6f, 20), L(Bell, 0.05f, 0.5f, 1320, 1320, 0.4f, 6),
                L(Bell, 0.12f, 0.45f, 1980, 1980, 0.3f, 7)};
      break;
    default:
      break;
  }
  return layers;
}

// The heroes' attacks and hits; some scatter their crackles and bubbles at random.
std::vector<Layer> BattleLayers(SoundType type, Noise& random) {
  using enum Waveform;
  std::vector<Layer> layers;
  switch (type) {
    case SoundType::bowattack:
      layers = {L(Triangle, 0, 0.25f, 330, 300, 0.7f, 18, 0.001f),
                L(Saw, 0, 0.12f, 660, 600, 0.2f, 30, 0.001f),
                L(Hiss, 0.02f, 0.13f, 2000, 5000, 0.3f, 10, 0.02f)};
      break;
    case SoundType::bowhit:
      layers = {L(Noise, 0, 0.12f, 3000, 500, 0.8f, 30, 0.001f),
                L(Sine, 0, 0.12f, 220, 90, 0.6f, 25)};
      break;
    case SoundType::daggerattack:
      layers = {L(Hiss, 0, 0.12f, 3000, 9000, 0.7f, 20, 0.02f),
                L(Sine, 0, 0.05f, 2000, 3000, 0.1f, 40)};
      break;
    case SoundType::fighterhit:
      layers = {L(Sine, 0, 0.22f, 160, 50, 1.0f, 14, 0.001f),
                L(Noise, 0, 0.1f, 2500, 300, 0.7f, 35, 0.001f)};
      break;
    case SoundType::firehit:
      layers = {L(Noise, 0, 0.5f, 1200, 200, 0.6f, 5, 0.01f)};
      // Crackles at scattered moments over the roar.
      for (int i = 0; i < 14; ++i) {
        const float cutoff = random.Between(2000, 6000);
        layers.push_back(L(Hiss, random.Between(0, 0.45f), 0.012f, cutoff, cutoff,
                           random.Between(0.3f, 0.7f), 0, 0.001f));
      }
      break;
    case SoundType::lancerhit:
      layers = {L(Bell, 0, 0.45f, 520, 520, 0.6f, 8, 0.001f),
                L(Bell, 0, 0.35f, 788, 788, 0.3f, 10, 0.001f),
                L(Noise, 0, 0.06f, 6000, 1500, 0.6f, 50, 0.001f)};
      break;
    case SoundType::waterhit:
      layers = {L(Noise, 0, 0.3f, 1500, 600, 0.5f, 10, 0.005f)};
      // Bubbles: quick upward chirps at scattered moments.
      for (int i = 0; i < 5; ++i) {
        const float pitch = random.Between(300, 700);
        layers.push_back(L(Sine, random.Between(0.02f, 0.3f), random.Between(0.05f, 0.08f), pitch,
                           pitch * 2.5f, 0.35f, 10));
      }
      break;
    case SoundType::magicattackup:
      layers = {L(Sine, 0, 0.5f, 400, 1600, 0.5f, 3, 0.05f, 14),
                L(Bell, 0, 0.5f, 800, 3200, 0.2f, 4), L(Hiss, 0, 0.4f, 4000, 9000, 0.15f, 0, 0.2f)};
      break;
    case SoundType::magicattackdown:
      layers = {L(Sine, 0, 0.55f, 1600, 300, 0.5f, 3, 0.02f, 10),
                L(Bell, 0, 0.5f, 3200, 600, 0.2f, 4),
                L(Noise, 0, 0.45f, 3000, 300, 0.2f, 3, 0.05f)};
      break;
    case SoundType::swordattack:
      layers = {L(Hiss, 0, 0.2f, 800, 4500, 0.8f, 6, 0.06f)};
      break;
    case SoundType::swordhit:
      layers = {L(Noise, 0, 0.08f, 5000, 1000, 0.7f, 40, 0.001f),
                L(Bell, 0, 0.3f, 1400, 1400, 0.35f, 12, 0.001f),
                L(Bell, 0, 0.25f, 2150, 2150, 0.2f, 14, 0.001f)};
      break;
    case SoundType::punchattack:
      layers = {L(Noise, 0, 0.15f, 900, 300, 0.8f, 12, 0.03f),
                L(Sine, 0.05f, 0.12f, 120, 60, 0.5f, 20)};
      break;
    case SoundType::lancerattack:
      layers = {L(Hiss, 0, 0.22f, 1500, 6000, 0.6f, 4, 0.1f),
                L(Triangle, 0.05f, 0.15f, 220, 440, 0.25f, 10)};
      break;
    default:
      break;
  }
  return layers;
}

std::vector<Layer> EffectLayers(SoundType type, Noise& random) {
  std::vector<Layer> layers = InterfaceLayers(type);
  return layers.empty() ? BattleLayers(type, random) : layers;
}

constexpr std::array<int, 7> major{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> minor{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> harmonicMinor{0, 2, 3, 5, 7, 8, 11};

// A four-bar loop in eighth notes. The melody has 32 steps: '1'..'9' and 'a', 'b' are
// scale degrees from the tonic, '-' holds the note before, '.' rests. Bass and drums
// repeat one bar of 8 steps; the bass plays the chord's root 'r', its octave 'o' or its
// fifth 'f'; an open hat is 'o'.
struct Tune {
  SoundType type;
  float tonic;  // MIDI note of the melody's degree 1
  const std::array<int, 7>* scale;
  float bpm;
  std::array<int, 4> chords;  // scale degree of each bar's chord
  std::string_view melody;
  std::string_view bass;
  std::string_view kick;
  std::string_view snare;
  std::string_view hat;
  Waveform lead;
  Waveform bassWave;
};

constexpr std::array<Tune, 4> tunes{{
    {SoundType::stagebgm,
     72,
     &major,
     112,
     {1, 5, 6, 4},
     "3-5-8-5-7-6-5---6-8-a-8-8-6-4-5-",
     "r-.or-o.",
     "x...x...",
     "..x...x.",
     "x.x.x.x.",
     Waveform::Triangle,
     Waveform::Triangle},
    {SoundType::stage20,
     69,
     &minor,
     120,
     {1, 6, 3, 7},
     "5-4-3-1-3-4-6-5-5-3-5-8-7-6-5---",
     "r.rof.o.",
     "x...x...",
     "..x...x.",
     "xxxxxxxo",
     Waveform::Square,
     Waveform::Square},
    {SoundType::stage50,
     74,
     &minor,
     132,
     {1, 7, 6, 7},
     "5-4-5-8-7-5-4-2-3-4-5-6-7---5---",
     "roroforo",
     "x..xx...",
     "..x...x.",
     "xxxxxxxx",
     Waveform::Saw,
     Waveform::Saw},
    {SoundType::stage100,
     76,
     &harmonicMinor,
     144,
     {1, 4, 5, 1},
     "1-2-3-5-6-5-4-3-7-5-2-7-8---8-5-",
     "r.r.o.rf",
     "x.x.x.x.",
     "..x...x.",
     "xxxxxxxo",
     Waveform::Bell,
     Waveform::Square},
}};

float DegreeNote(const Tune& tune, int degree) {
  const int index = degree - 1;
  return tune.tonic +
         static_cast<float>((*tune.scale)[static_cast<size_t>(index % 7)] + 12 * (index / 7));
}

int MelodyDegree(char c) {
  return c >= '1' && c <= '9' ? c - '0' : c - 'a' + 10;
}

// How many steps the note at `step` lasts: itself and the holds after it.
int HeldSteps(std::string_view pattern, size_t step) {
  int steps = 1;
  while (step + static_cast<size_t>(steps) < pattern.size() &&
         pattern[step + static_cast<size_t>(steps)] == '-') {
    ++steps;
  }
  return steps;
}

std::vector<Layer> TuneLayers(const Tune& tune, float stepSeconds) {
  std::vector<Layer> layers;
  for (size_t step = 0; step < tune.melody.size(); ++step) {
    const char c = tune.melody[step];
    if (c == '-' || c == '.') continue;
    const float pitch = Midi(DegreeNote(tune, MelodyDegree(c)));
    const float length = static_cast<float>(HeldSteps(tune.melody, step)) * stepSeconds * 0.95f;
    layers.push_back(L(tune.lead, static_cast<float>(step) * stepSeconds, length, pitch, pitch,
                       0.35f, 2.5f, 0.01f));
  }
  const float barSeconds = 8.0f * stepSeconds;
  for (size_t bar = 0; bar < tune.chords.size(); ++bar) {
    const int chord = tune.chords[bar];
    const float barStart = static_cast<float>(bar) * barSeconds;
    // A soft pad that swells over the bar, the harmony under the melody.
    for (const int offset : {0, 2, 4}) {
      const float pitch = Midi(DegreeNote(tune, chord + offset) - 12.0f);
      layers.push_back(
          L(Waveform::Sine, barStart, barSeconds * 1.05f, pitch, pitch, 0.09f, 0.3f, 0.25f));
    }
    for (size_t step = 0; step < 8; ++step) {
      const float at = barStart + static_cast<float>(step) * stepSeconds;
      const char b = tune.bass[step];
      if (b != '-' && b != '.') {
        const float note =
            DegreeNote(tune, chord + (b == 'f' ? 4 : 0)) - 24.0f + (b == 'o' ? 12.0f : 0.0f);
        const float length = static_cast<float>(HeldSteps(tune.bass, step)) * stepSeconds * 0.9f;
        layers.push_back(L(tune.bassWave, at, length, Midi(note), Midi(note), 0.4f, 3, 0.006f));
      }
      if (tune.kick[step] == 'x')
        layers.push_back(L(Waveform::Sine, at, 0.2f, 140, 45, 0.8f, 14, 0.002f));
      if (tune.snare[step] == 'x') {
        layers.push_back(L(Waveform::Noise, at, 0.16f, 5000, 2500, 0.5f, 22, 0.001f));
        layers.push_back(L(Waveform::Triangle, at, 0.08f, 200, 170, 0.3f, 30, 0.001f));
      }
      if (tune.hat[step] != '.') {
        const bool open = tune.hat[step] == 'o';
        layers.push_back(L(Waveform::Hiss, at, open ? 0.15f : 0.04f, 8000, 8000, 0.14f,
                           open ? 20.0f : 70.0f, 0.001f));
      }
    }
  }
  return layers;
}

std::vector<int16_t> ToPcm(const std::vector<float>& mix, float peakLevel) {
  float peak = 0.0f;
  for (const float value : mix) peak = std::max(peak, std::abs(value));
  const float scale = peak > 0.0f ? peakLevel * 32767.0f / peak : 0.0f;
  std::vector<int16_t> pcm(mix.size());
  std::transform(mix.begin(), mix.end(), pcm.begin(),
                 [scale](float value) { return static_cast<int16_t>(std::lround(value * scale)); });
  return pcm;
}

const Tune* TuneOf(SoundType type) {
  const auto found = std::find_if(tunes.begin(), tunes.end(),
                                  [type](const Tune& tune) { return tune.type == type; });
  return found != tunes.end() ? &*found : nullptr;
}

}  // namespace

bool ClipSynthesizer::IsMusic(SoundType type) {
  return TuneOf(type) != nullptr;
}

ClipSynthesizer::Clip ClipSynthesizer::Synthesize(SoundType type) {
  Clip clip;
  clip.type = type;
  clip.name = std::string(ToString(type));
  if (type == SoundType::nothing || clip.name.empty()) return clip;
  const uint32_t seed = NameHash(clip.name);
  Noise random(seed);
  std::vector<Layer> layers;
  size_t total = 0;
  if (const Tune* tune = TuneOf(type)) {
    clip.music = true;
    // A whole number of samples per step keeps every bar, and so the loop, exactly even.
    const auto stepSamples = static_cast<size_t>(std::lround(rate * 30.0f / tune->bpm));
    total = stepSamples * tune->melody.size();
    layers = TuneLayers(*tune, static_cast<float>(stepSamples) / rate);
  } else {
    layers = EffectLayers(type, random);
    for (const Layer& layer : layers) {
      total =
          std::max(total, static_cast<size_t>(std::lround((layer.start + layer.length) * rate)));
    }
  }
  std::vector<float> mix(total, 0.0f);
  for (size_t i = 0; i < layers.size(); ++i) {
    Render(layers[i], mix, clip.music, seed + static_cast<uint32_t>(i) * 7919u);
  }
  // Music sits under the effects, so hits and chimes stay clear above it.
  clip.samples = ToPcm(mix, clip.music ? 0.6f : 0.8f);
  return clip;
}

std::vector<ClipSynthesizer::Clip> ClipSynthesizer::SynthesizeAll() {
  // The tunes are most of the work and each stands alone: they are made beside the
  // effects, so start-up waits for the longest tune rather than for all of them. Where no
  // thread can be had, a tune is simply made here when it is collected.
  std::vector<std::pair<size_t, std::future<Clip>>> tunesMade;
  std::vector<Clip> clips;
  for (const std::string_view name : EnumNames(SoundType{})) {
    const auto type = ParseEnum<SoundType>(name);
    if (!type || *type == SoundType::nothing) continue;
    if (IsMusic(*type)) {
      tunesMade.emplace_back(
          clips.size(), std::async(std::launch::async | std::launch::deferred, Synthesize, *type));
      clips.emplace_back();
    } else {
      clips.push_back(Synthesize(*type));
    }
  }
  for (auto& [index, made] : tunesMade) clips[index] = made.get();
  for (const Clip& clip : clips) AudioClipLibrary::Add(clip.name, clip.Seconds());
  return clips;
}

}  // namespace vanguard
