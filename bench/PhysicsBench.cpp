// Physics benchmarks: one frame (one fixed step with its contact pass) of 200 capsules and 20
// triggers, either dynamic capsules standing in formation on a floor or kinematic capsules
// carried through the triggers by writing their transforms, as a running crowd is. Each reports
// the heap allocations of a frame, counted at malloc because Bullet allocates through malloc, not
// through operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/physics/Bodies.h"
#include "platform/physics/PhysicsModule.h"

// Every heap allocation of the program; the frame and crowd benchmarks read it too.
std::atomic<long> g_mallocs{0};

// Every allocation of the program passes through here: malloc, calloc, realloc and the aligned
// ones (operator new included, plain and aligned, since the frame benchmark's replacements call
// malloc and aligned_alloc); glibc's own allocator does the work.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

namespace {

// Counts the contact hooks it hears, so the benchmark can show the events are live.
class HookCounter : public eng::Component, public eng::ContactReceiver {
 public:
  static inline long heard = 0;
  void OnTriggerEnter(eng::Collider&) override { ++heard; }
  void OnTriggerExit(eng::Collider&) override { ++heard; }
  void OnCollisionEnter(const eng::Collision&) override { ++heard; }
};

struct Crowd {
  std::unique_ptr<eng::Engine> engine;
  eng::Entity* root = nullptr;
};

Crowd MakeCrowd(bool kinematic) {
  eng::EngineConfig config;
  config.dataDir.clear();
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  Crowd crowd;
  crowd.engine = std::make_unique<eng::Engine>(config);
  eng::Engine& engine = *crowd.engine;
  eng::Entity* floor = engine.CreateEntity("Floor");
  floor->GetTransform().SetLocalPosition({0, -0.5f, 100});
  floor->AddComponent<eng::BoxCollider>()->SetSize({10, 1, 220});
  for (int i = 0; i < 20; ++i) {
    eng::Entity* gate = engine.CreateEntity("Gate" + std::to_string(i));
    gate->GetTransform().SetLocalPosition({i % 2 ? 2.5f : -2.5f, 1, 5.0f + i * 10});
    auto* box = gate->AddComponent<eng::BoxCollider>();
    box->SetSize({5, 2, 0.5f});
    box->SetTrigger(true);
    gate->AddComponent<HookCounter>();
  }
  crowd.root = engine.CreateEntity("Crowd");
  for (int i = 0; i < 200; ++i) {
    eng::Entity* soldier = engine.CreateEntity("Soldier" + std::to_string(i), crowd.root);
    soldier->GetTransform().SetLocalPosition({(i % 10) * 0.8f - 3.6f, 0.02f, (i / 10) * 0.8f - 16});
    auto* capsule = soldier->AddComponent<eng::CapsuleCollider>();
    capsule->SetRadius(0.25f);
    capsule->SetHeight(1.2f);
    capsule->SetCenter({0, 0.6f, 0});
    soldier->AddComponent<eng::RigidBody>()->SetKinematic(kinematic);
    soldier->AddComponent<HookCounter>();
  }
  for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60);  // settle
  return crowd;
}

void BM_FormationStanding(benchmark::State& state) {
  Crowd crowd = MakeCrowd(false);
  const long before = g_mallocs.load();
  for (auto _ : state) crowd.engine->Step(1.0f / 60);
  state.counters["allocs_per_frame"] = double(g_mallocs.load() - before) / double(state.iterations());
}
BENCHMARK(BM_FormationStanding)->Unit(benchmark::kMillisecond);

void BM_CrowdRunningThroughTriggers(benchmark::State& state) {
  Crowd crowd = MakeCrowd(true);
  float z = 0;
  auto frame = [&] {
    z = z > 200 ? 0 : z + 0.1f;
    crowd.root->GetTransform().SetLocalPosition({0, 0, z});
    crowd.engine->Step(1.0f / 60);
  };
  for (int i = 0; i < 2100; ++i) frame();  // one lap first: every buffer reaches its size
  HookCounter::heard = 0;
  const long before = g_mallocs.load();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] = double(g_mallocs.load() - before) / double(state.iterations());
  state.counters["hooks_per_step"] = double(HookCounter::heard) / double(state.iterations());
}
BENCHMARK(BM_CrowdRunningThroughTriggers)->Unit(benchmark::kMillisecond);

}  // namespace
