#include <benchmark/benchmark.h>

#include <vector>

#include "battle/pool_manager.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// A warm pool handing out and taking back a battle's worth of copies: the cost of one
// spawn and one return through the registry, with several other pools registered beside it.
void BM_PoolSpawnDespawn(benchmark::State& state) {
  World world;
  GameObject& field = GameObject::Create("Field");
  std::vector<GameObject*> templates;
  for (int i = 0; i < 8; ++i) {
    GameObject& templateObject = GameObject::Create("Template");
    templateObject.SetActive(false);
    GameObject::Create("Child", &templateObject);
    templates.push_back(&templateObject);
    PoolManager::CreatePool(&templateObject, 32, false, 0, &field);
  }
  const auto out = static_cast<size_t>(state.range(0));
  std::vector<GameObject*> copies(out, nullptr);
  size_t next = 0;
  for (size_t i = 0; i < out; ++i) copies[i] = PoolManager::Spawn(templates[i % templates.size()]);
  for (auto _ : state) {
    PoolManager::Despawn(copies[next]);
    copies[next] = PoolManager::Spawn(templates[next % templates.size()]);
    benchmark::DoNotOptimize(copies[next]);
    next = (next + 1) % out;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolSpawnDespawn)->Arg(8)->Arg(64);

}  // namespace
}  // namespace vanguard
