#include <benchmark/benchmark.h>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// A fighter-like component: a little arithmetic every frame and a routine that ticks.
class Ticker final : public Component {
 public:
  float accumulated = 0.0f;

  Routine Tick() {
    while (true) {
      co_await WaitForSeconds(0.1f);
      accumulated += 1.0f;
    }
  }

 protected:
  void Start() override { StartRoutine(Tick()); }
  void Update() override { accumulated += Time::deltaTime(); }
};

// One frame of a world with N objects, each with a component, a ticking routine and a
// looping move tween: the engine's share of the frame cost.
void BM_WorldStep(benchmark::State& state) {
  World world;
  const int count = static_cast<int>(state.range(0));
  std::vector<GameObject*> objects;
  for (int i = 0; i < count; ++i) {
    GameObject& object = GameObject::Create("Object", i % 2 ? objects.back() : nullptr);
    object.AddComponent<Ticker>();
    objects.push_back(&object);
  }
  for (auto _ : state) {
    world.Step(1.0f / 60.0f);
    if (Time::frameCount() % 30 == 1) {
      for (GameObject* object : objects) Tween::LocalMove(*object, {1, 0, 0}, 0.4f);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WorldStep)->Arg(100)->Arg(1000);

// Game seconds simulated per CPU second in a headless run of a small battle-sized world.
void BM_HeadlessGameTime(benchmark::State& state) {
  World world;
  for (int i = 0; i < 200; ++i) GameObject::Create("Object").AddComponent<Ticker>();
  for (auto _ : state) world.Step(1.0f / 60.0f);
  state.counters["game_s_per_cpu_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessGameTime);

}  // namespace
}  // namespace vanguard
