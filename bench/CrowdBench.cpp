// The running crowd: a level with 200 and with 1,000 soldiers in formation running down the track
// through 20 trigger volumes, with physics, animators and tweens live (the formation glides start
// again every second, as gates do). Reports the frame time, the heap allocations of a frame, and,
// in the same run, the time of a raw loop that steps the same Bullet world (one body carrying the
// soldiers' capsules, the triggers) and moves the same transforms with no engine around it.
// Beside it: steady and gliding frames of 100 to 2,000 soldiers against that raw loop, frame by
// frame in turn; the physics stage alone against the raw step; and making 1,000 and 2,000 soldiers.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchLevel.h"
#include "game/GameTypes.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/PlayerSoldier.h"
#include "platform/EngineModules.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/physics/Bodies.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/tween/Tween.h"

extern std::atomic<long> g_mallocs;  // PhysicsBench.cpp

namespace {

using bench::kFrame;
using bench::SlotOffset;
using Level = bench::CrowdLevel;
constexpr int kTriggers = 20;

eng::Vec3 TriggerAt(int i) { return {i % 2 ? 2.5f : -2.5f, 1, 5.0f + i * 10}; }

// The crowd on its track, running through the trigger volumes.
Level MakeLevel(int soldiers) {
  return bench::MakeCrowdLevel(soldiers, [](eng::Engine& engine) {
    for (int i = 0; i < kTriggers; ++i) {
      eng::Entity* gate = engine.CreateEntity("Gate" + std::to_string(i));
      gate->GetTransform().SetLocalPosition(TriggerAt(i));
      auto* box = gate->AddComponent<eng::BoxCollider>();
      box->SetSize({5, 2, 0.5f});
      box->SetTrigger(true);
    }
  });
}

// One frame of the level: the track wraps at z 200; the formation glides start again each second.
void LevelFrame(Level& level, long frame) {
  if (level.root->GetTransform().Position().z > 200) level.root->GetTransform().SetPosition({0, 0, 0});
  if (frame % 60 == 0) level.crowd->InstantiateSoldiers(0);
  level.engine->Step(kFrame);
}

// The same world in Bullet alone: one dynamic body whose compound holds the root's box and every
// soldier's capsule, the static triggers, and plain transforms moved with the root.
struct RawWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> triggers;
  btCompoundShape compound;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  std::vector<eng::Vec3> offsets, positions;
  float z = 0;

  explicit RawWorld(int soldiers) {
    world.setGravity(btVector3(0, 0, 0));
    for (int i = 0; i < kTriggers; ++i) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(2.5f, 1, 0.25f)));
      auto t = std::make_unique<btCollisionObject>();
      t->setCollisionShape(shapes.back().get());
      const eng::Vec3 p = TriggerAt(i);
      t->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      t->setCollisionFlags(t->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addCollisionObject(t.get());
      triggers.push_back(std::move(t));
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.6f, 0.5f, 0.6f)));
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)), shapes.back().get());
    for (int i = 0; i < soldiers; ++i) {
      shapes.push_back(std::make_unique<btCapsuleShape>(0.15f, 0.5f));
      const eng::Vec3 o = SlotOffset(i);
      compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(o.x, o.y + 0.4f, o.z)), shapes.back().get());
      offsets.push_back(o);
    }
    positions.resize(offsets.size());
    btVector3 inertia(0, 0, 0);
    compound.calculateLocalInertia(1, inertia);
    motion = std::make_unique<btDefaultMotionState>();
    body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, motion.get(), &compound, inertia));
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
  }
  ~RawWorld() {
    world.removeRigidBody(body.get());
    for (auto& t : triggers) world.removeCollisionObject(t.get());
  }
  long Frame() {
    z = z > 200 ? 0 : z + 13 * kFrame;
    const btTransform placed(btQuaternion::getIdentity(), btVector3(0, 0, z));
    body->setWorldTransform(placed);
    body->setInterpolationWorldTransform(placed);
    world.stepSimulation(kFrame, 0, kFrame);
    long touching = 0;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) touching += dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
    for (size_t i = 0; i < offsets.size(); ++i) positions[i] = eng::Vec3{offsets[i].x, offsets[i].y, offsets[i].z + z};
    return touching;
  }
};

void BM_CrowdLevel(benchmark::State& state) {
  const int soldiers = static_cast<int>(state.range(0));
  Level level = MakeLevel(soldiers);
  using Clock = std::chrono::steady_clock;
  long frame = 0;
  for (int i = 0; i < 240; ++i) LevelFrame(level, ++frame);  // every buffer reaches its size
  const long before = g_mallocs.load();
  const auto start = Clock::now();
  for (auto _ : state) LevelFrame(level, ++frame);
  const double engineSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long allocations = g_mallocs.load() - before;

  RawWorld raw(soldiers);
  long sink = 0;
  for (int i = 0; i < 240; ++i) sink += raw.Frame();
  const auto rawStart = Clock::now();
  for (long i = 0; i < static_cast<long>(state.iterations()); ++i) sink += raw.Frame();
  const double rawSeconds = std::chrono::duration<double>(Clock::now() - rawStart).count();
  benchmark::DoNotOptimize(sink);

  const double n = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
  state.counters["engine_ms"] = engineSeconds * 1e3 / n;
  state.counters["raw_ms"] = rawSeconds * 1e3 / n;
  state.counters["engine_over_raw"] = engineSeconds / rawSeconds;
  state.counters["soldiers"] = level.crowd->SoldierCount();
}
BENCHMARK(BM_CrowdLevel)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// A level whose soldiers are made straight from the template into their slots (the game's crowd
// caps itself at 1,000; the engine's work is the same): the root's kinematic body carries every
// soldier's capsule.
struct Formation {
  Level level;
  std::vector<eng::Entity*> soldiers;
  std::vector<eng::Entity*> slots;
};

Formation MakeFormation(int slots) {
  Formation f;
  f.level = MakeLevel(0);
  eng::Engine& engine = *f.level.engine;
  eng::Entity* formation = f.level.root->FindChild("Formation");
  for (int i = 0; i < slots; ++i) {
    eng::Entity* slot = i < static_cast<int>(formation->Children().size())
                            ? formation->Children()[static_cast<size_t>(i)].get()
                            : engine.CreateEntity("Slot" + std::to_string(i), formation);
    slot->GetTransform().SetLocalPosition(SlotOffset(i));
    f.slots.push_back(slot);
  }
  return f;
}

// Makes `count` soldiers in the next free slots.
void AddSoldiers(Formation& f, int count) {
  eng::Engine& engine = *f.level.engine;
  const eng::Template& soldier = *f.level.crowd->soldier;
  for (int i = 0; i < count; ++i) f.soldiers.push_back(engine.Instantiate(soldier, f.slots[f.soldiers.size()]));
}

// Every soldier starts a 1 s glide into its slot from a little off it, as a re-formed crowd does.
void StartGlide(Formation& f) {
  eng::TweenModule& tweens = eng::Tweens(*f.level.engine);
  for (eng::Entity* s : f.soldiers) {
    s->GetTransform().SetLocalPosition({0.3f, 0, 0.3f});
    tweens.LocalMove(*s, eng::Vec3{0, 0, 0}, 1.0f).SetEase(eng::Ease::OutBack);
  }
}

void RunFormation(Formation& f) {
  eng::Transform& root = f.level.root->GetTransform();
  root.SetLocalPosition(root.LocalPosition().z > 200 ? eng::Vec3{0, 0, 0} : root.LocalPosition() + eng::Vec3{0, 0, 13 * kFrame});
}

// Steady frames (the crowd runs, nothing glides) and glide frames (every soldier glides), each
// second of one kind followed by a second of the other, with a raw Bullet frame after every frame.
void BM_CrowdSteadyAndGlide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int soldiers = static_cast<int>(state.range(0));
  Formation f = MakeFormation(soldiers);
  AddSoldiers(f, soldiers);
  RawWorld raw(soldiers);
  long sink = 0;
  // Wall-clock time, and this thread's CPU time (on a shared machine the wall clock also counts
  // the waits for a core).
  double cpuTook = 0;
  auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  auto timed = [&](auto&& work) {
    const double cpuStart = cpuNow();
    const auto start = Clock::now();
    work();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    cpuTook = cpuNow() - cpuStart;
    return took;
  };
  for (int i = 0; i < 180; ++i) {  // every buffer reaches its size, glides included
    if (i % 120 == 60) StartGlide(f);
    RunFormation(f);
    f.level.engine->Step(kFrame);
    sink += raw.Frame();
  }
  double steady = 0, glide = 0, rawTime = 0, steadyCpu = 0, glideCpu = 0, rawCpu = 0;
  long steadyFrames = 0, glideFrames = 0, frame = 0;
  long steadyAllocations = 0;
  for (auto _ : state) {
    const long phase = frame++ % 120;
    if (phase == 60) StartGlide(f);
    RunFormation(f);
    const long allocationsBefore = g_mallocs.load();
    const double took = timed([&] { f.level.engine->Step(kFrame); });
    if (phase < 60) {
      steady += took;
      steadyCpu += cpuTook;
      ++steadyFrames;
      steadyAllocations += g_mallocs.load() - allocationsBefore;
    } else {
      glide += took;
      glideCpu += cpuTook;
      ++glideFrames;
    }
    rawTime += timed([&] { sink += raw.Frame(); });
    rawCpu += cpuTook;
  }
  benchmark::DoNotOptimize(sink);
  const double n = static_cast<double>(state.iterations());
  const double steadyMs = steadyFrames ? steady * 1e3 / static_cast<double>(steadyFrames) : 0;
  const double glideMs = glideFrames ? glide * 1e3 / static_cast<double>(glideFrames) : 0;
  const double rawMs = rawTime * 1e3 / n;
  state.counters["steady_ms"] = steadyMs;
  state.counters["glide_ms"] = glideMs;
  state.counters["raw_ms"] = rawMs;
  state.counters["steady_over_raw"] = rawMs > 0 ? steadyMs / rawMs : 0;
  state.counters["glide_over_steady"] = steadyMs > 0 ? glideMs / steadyMs : 0;
  // The same ratios in CPU time.
  const double steadyCpuMs = steadyFrames ? steadyCpu * 1e3 / static_cast<double>(steadyFrames) : 0;
  const double glideCpuMs = glideFrames ? glideCpu * 1e3 / static_cast<double>(glideFrames) : 0;
  state.counters["steady_over_raw_cpu"] = rawCpu > 0 ? steadyCpuMs / (rawCpu * 1e3 / n) : 0;
  state.counters["glide_over_steady_cpu"] = steadyCpuMs > 0 ? glideCpuMs / steadyCpuMs : 0;
  state.counters["allocs_per_frame"] = steadyFrames ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0;
}
BENCHMARK(BM_CrowdSteadyAndGlide)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The physics stage alone (placements pushed, one fixed step, contacts found and delivered) for a
// running crowd of 1,000, against the raw Bullet frame of the same world, step by step in turn.
void BM_PhysicsStageAgainstRawStep(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int soldiers = static_cast<int>(state.range(0));
  Formation f = MakeFormation(soldiers);
  AddSoldiers(f, soldiers);
  for (int i = 0; i < 60; ++i) {
    RunFormation(f);
    f.level.engine->Step(kFrame);
  }
  eng::Engine& engine = *f.level.engine;
  eng::PhysicsModule& physics = engine.GetModule<eng::PhysicsModule>();
  RawWorld raw(soldiers);
  long sink = 0;
  double stage = 0, rawTime = 0;
  for (auto _ : state) {
    RunFormation(f);
    auto start = Clock::now();
    physics.PhysicsStage(engine, kFrame);
    stage += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    sink += raw.Frame();
    rawTime += std::chrono::duration<double>(Clock::now() - start).count();
  }
  benchmark::DoNotOptimize(sink);
  const double n = static_cast<double>(state.iterations());
  state.counters["stage_ms"] = stage * 1e3 / n;
  state.counters["raw_ms"] = rawTime * 1e3 / n;
  state.counters["stage_over_raw"] = stage / rawTime;
}
BENCHMARK(BM_PhysicsStageAgainstRawStep)->Arg(1000)->Unit(benchmark::kMillisecond);

// Making 1,000 and making 2,000 soldiers (the copies, and the frame in which they join physics,
// navigation and the animators), in turn, each into a fresh level.
void BM_MakeSoldiers(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double took[2] = {0, 0};
  long runs = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const int count = k == 0 ? 1000 : 2000;
      state.PauseTiming();
      Formation f = MakeFormation(count);
      state.ResumeTiming();
      const auto start = Clock::now();
      AddSoldiers(f, count);
      f.level.engine->Step(kFrame);
      took[k] += std::chrono::duration<double>(Clock::now() - start).count();
      state.PauseTiming();
      f = Formation{};
      state.ResumeTiming();
    }
    ++runs;
  }
  state.counters["ms_1000"] = took[0] * 1e3 / static_cast<double>(runs);
  state.counters["ms_2000"] = took[1] * 1e3 / static_cast<double>(runs);
  state.counters["ratio_2000_over_1000"] = took[1] / took[0];
}
BENCHMARK(BM_MakeSoldiers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
