// Frame-loop benchmarks: the cost of a steady frame (nothing changes) with many live components,
// also with events raised every frame or with running tweens, and the heap allocations such a
// frame makes (reported as a counter; it should be zero); and our tween layer against tweeny alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <tweeny/tweeny.h>

#include "game/GameTypes.h"
#include "game/core/Event.h"
#include "game/core/EventManager.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"

extern std::atomic<long> g_mallocs;  // PhysicsBench.cpp: every allocation of the program

// The replacements pair malloc with free on purpose; GCC cannot see that the pointer it frees
// came from malloc rather than from the standard operator new, so its mismatch warning is off here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Aligned new goes through aligned_alloc, which the counter sees too.
void* operator new(std::size_t size, std::align_val_t alignment) {
  const auto a = static_cast<std::size_t>(alignment);
  const std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

class Spinner : public eng::Component {
 protected:
  void OnFrame() override { GetTransform().SetLocalPosition(GetTransform().LocalPosition() + eng::Vec3{0, 0, 0.01f}); }
};

class Waiter : public eng::Component {
 protected:
  void OnStarted() override { StartSequence(Wait()); }

 private:
  eng::Sequence Wait() { co_await eng::WaitSeconds{1e6f}; }
};

// Raises its own event and a global one every frame; every Listener hears both.
class Announcer : public eng::Component {
 public:
  game::Event<int> OnTick{"Announcer.OnTick", {"frame"}};

 protected:
  void OnFrame() override {
    OnTick.Raise(static_cast<int>(GetEngine().FrameCount()));
    game::EventManager::OnFinish.Raise();
  }
};

class Listener : public eng::Component {
 public:
  Announcer* source = nullptr;
  long heard = 0;
  void Tick(int) { ++heard; }
  void Finish() { ++heard; }

 protected:
  void OnCreated() override {
    BindWhileEnabled([this] { return &source->OnTick; }, &Listener::Tick);
    BindWhileEnabled(&game::EventManager::OnFinish, &Listener::Finish);
  }
};

// An engine with the game's types and no data folder.
eng::EngineConfig BenchConfig() {
  eng::EngineConfig config;
  config.dataDir.clear();
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  return config;
}

// Settles the engine for three frames, then steps one frame per iteration and reports the heap
// allocations per frame.
void MeasureSteadyFrames(eng::Engine& engine, benchmark::State& state) {
  for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60);
  const long before = g_mallocs.load();
  long frames = 0;
  for (auto _ : state) {
    engine.Step(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(g_mallocs.load() - before) / double(frames);
}

void BM_SteadyFrame(benchmark::State& state) {
  eng::Engine engine(BenchConfig());
  for (int i = 0; i < state.range(0); ++i) {
    eng::Entity* e = engine.CreateEntity("E" + std::to_string(i));
    e->AddComponent<Spinner>();
    e->AddComponent<Waiter>();
  }
  MeasureSteadyFrames(engine, state);
}
BENCHMARK(BM_SteadyFrame)->Arg(100)->Arg(1000);

// Ten announcers with `range` listeners each. Per frame 20 raises: each announcer's own event
// reaches its `range` listeners, and the global event, raised ten times, reaches all 10 x range
// of them each time: 10 x range + 100 x range = 110 x range deliveries.
void BM_SteadyFrameWithEvents(benchmark::State& state) {
  eng::Engine engine(BenchConfig());
  for (int a = 0; a < 10; ++a) {
    auto* announcer = engine.CreateEntity("A" + std::to_string(a))->AddComponent<Announcer>();
    for (int i = 0; i < state.range(0); ++i) {
      eng::Entity* e = engine.CreateEntity("L");
      e->SetActiveSelf(false);
      e->AddComponent<Listener>()->source = announcer;
      e->SetActiveSelf(true);
    }
  }
  MeasureSteadyFrames(engine, state);
}
BENCHMARK(BM_SteadyFrameWithEvents)->Arg(10)->Arg(100);

// A steady frame with running tweens: endless moves, rotations, scales and value tweens, each
// with an update callback, so every frame steps every one of them.
void BM_RunningTweens(benchmark::State& state) {
  eng::Engine engine(BenchConfig());
  eng::TweenModule& tweens = eng::Tweens(engine);
  static float value = 0;
  long updates = 0;
  for (int i = 0; i < state.range(0); ++i) {
    eng::Entity* e = engine.CreateEntity("T" + std::to_string(i));
    eng::Tween t;
    switch (i % 4) {
      case 0: t = tweens.LocalMoveAxis(*e, eng::Axis::Y, 2, 1); break;
      case 1: t = tweens.LocalRotate(*e, {0, 360, 0}, 1, eng::RotateMode::FastBeyond360); break;
      case 2: t = tweens.Scale(*e, 2.0f, 0.7f); break;
      default: t = tweens.Value([] { return value; }, [](float v) { value = v; }, 1, 0.5f, e); break;
    }
    t.SetLoops(eng::kEndlessLoops, i % 2 ? eng::LoopKind::Yoyo : eng::LoopKind::Restart).OnUpdate([&updates] { ++updates; });
  }
  MeasureSteadyFrames(engine, state);
  if (updates == 0 || tweens.AliveCount() != state.range(0)) state.SkipWithError("the tweens did not run");
}
BENCHMARK(BM_RunningTweens)->Arg(100);

// Our tween layer against tweeny alone, frame by frame in turn: `range` endless one-axis moves with
// an easing curve, each frame stepping every one of them and writing its value (the engine into
// the entities' transforms, the raw loop into a plain array).
void BM_TweensAgainstRawTweeny(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int count = static_cast<int>(state.range(0));
  eng::Engine engine(BenchConfig());
  eng::TweenModule& tweens = eng::Tweens(engine);
  for (int i = 0; i < count; ++i) {
    eng::Entity* e = engine.CreateEntity("T" + std::to_string(i));
    tweens.LocalMoveAxis(*e, eng::Axis::Y, 2, 1).SetEase(eng::Ease::OutQuad).SetLoops(eng::kEndlessLoops, eng::LoopKind::Restart);
  }
  std::vector<tweeny::tween<float>> raw;
  std::vector<float> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) raw.push_back(tweeny::from(0.0f).to(2.0f).during(1000).via(tweeny::easing::quadraticOut));
  auto rawFrame = [&] {
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].progress() >= 1.0f) raw[i].seek(0);
      values[i] = raw[i].step(16);
    }
  };
  for (int i = 0; i < 3; ++i) {
    engine.Step(1.0f / 60);
    rawFrame();
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    engine.Step(1.0f / 60);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    rawFrame();
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
  }
  benchmark::DoNotOptimize(values.data());
  const double n = static_cast<double>(state.iterations()) * count;
  state.counters["ours_ns_per_tween"] = ours * 1e9 / n;
  state.counters["tweeny_ns_per_tween"] = theirs * 1e9 / n;
  state.counters["ours_over_tweeny"] = ours / theirs;
}
BENCHMARK(BM_TweensAgainstRawTweeny)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
