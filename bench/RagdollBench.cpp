// A crowd of 200 soldiers failing a stage: the soldiers start their ragdolls (six limb bodies, five
// joints and their pieces each, made then) over the first frames, 40 a frame. Reports that frame's time and the
// worst and mean of the next second's frames; beside them, in the same run, a raw Bullet world of the
// same 200 x 6 boxes and 200 x 5 cone-twist joints over a floor, made and stepped with no engine
// around it (fail_over_raw, worst_after_over_raw).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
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

namespace {

using bench::kFrame;

// The soldiers' limbs in Bullet alone: a box per limb (sizes and places as the Soldier template's,
// all weighing 1) at each slot, joined to the torso at the neck, shoulders and hips, given the same
// forward push, over one static floor.
struct RawRagdolls {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  btRigidBody* Add(btVector3 half, btVector3 at, float mass) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }

  explicit RawRagdolls(int soldiers) {
    Add({20, 0.5f, 20}, {0, -0.5f, 0}, 0);
    struct Limb {
      btVector3 half, at, joint;  // joint: where it hangs from the torso (unused for the torso)
    };
    const Limb limbs[] = {{{0.1275f, 0.136f, 0.0765f}, {0, 0.4845f, 0}, {}},
                          {{0.119f, 0.119f, 0.119f}, {0, 0.731f, 0}, {0, 0.612f, 0}},
                          {{0.036f, 0.1275f, 0.040f}, {-0.174f, 0.4505f, 0}, {-0.174f, 0.561f, 0}},
                          {{0.036f, 0.1275f, 0.040f}, {0.174f, 0.4505f, 0}, {0.174f, 0.561f, 0}},
                          {{0.051f, 0.1785f, 0.055f}, {-0.064f, 0.1785f, 0}, {-0.064f, 0.357f, 0}},
                          {{0.051f, 0.1785f, 0.055f}, {0.064f, 0.1785f, 0}, {0.064f, 0.357f, 0}}};
    for (int i = 0; i < soldiers; ++i) {
      const eng::Vec3 o = bench::SlotOffset(i);
      const btVector3 slot(o.x, o.y, o.z);
      btRigidBody* torso = nullptr;
      for (const Limb& l : limbs) {
        btRigidBody* b = Add(l.half, slot + l.at, 1);
        b->setLinearVelocity({0, 0, 8});
        if (!torso) {
          torso = b;
          continue;
        }
        const btTransform frame(btQuaternion(btVector3(0, 0, 1), -SIMD_HALF_PI), slot + l.joint);
        auto j = std::make_unique<btConeTwistConstraint>(*torso, *b, torso->getWorldTransform().inverse() * frame,
                                                          b->getWorldTransform().inverse() * frame);
        j->setLimit(0.8f, 0.8f, 0.35f);
        world.addConstraint(j.get(), true);
        joints.push_back(std::move(j));
      }
    }
  }
};

void BM_CrowdFailsAStage(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double running = 0, fail = 0, build = 0, worstAfter = 0, after = 0, rawFail = 0, rawWorst = 0;
  double soldiers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::CrowdLevel c = bench::MakeCrowdLevel(static_cast<int>(state.range(0)));
    soldiers = c.crowd->SoldierCount();
    auto t0 = Clock::now();
    for (int i = 0; i < 10; ++i) c.engine->Step(kFrame);
    running += ms(Clock::now() - t0) / 10;
    state.ResumeTiming();
    t0 = Clock::now();
    c.game->CompleteStage(false);
    build += ms(Clock::now() - t0);
    c.engine->Step(kFrame);
    fail += ms(Clock::now() - t0);
    state.PauseTiming();
    for (int i = 0; i < 60; ++i) {
      const auto f = Clock::now();
      c.engine->Step(kFrame);
      const double one = ms(Clock::now() - f);
      worstAfter = std::max(worstAfter, one);
      after += one / 60;
    }
    c = bench::CrowdLevel{};
    // The same in Bullet alone.
    t0 = Clock::now();
    auto raw = std::make_unique<RawRagdolls>(static_cast<int>(state.range(0)));
    raw->world.stepSimulation(kFrame, 0, kFrame);
    rawFail += ms(Clock::now() - t0);
    for (int i = 0; i < 60; ++i) {
      const auto f = Clock::now();
      raw->world.stepSimulation(kFrame, 0, kFrame);
      rawWorst = std::max(rawWorst, ms(Clock::now() - f));
    }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["soldiers"] = soldiers;
  state.counters["running_ms"] = running / n;
  state.counters["fail_frame_ms"] = fail / n;
  state.counters["worst_after_ms"] = worstAfter;
  state.counters["ragdolls_made_ms"] = build / n;
  state.counters["mean_after_ms"] = after / n;
  state.counters["raw_fail_ms"] = rawFail / n;
  state.counters["raw_worst_after_ms"] = rawWorst;
  state.counters["fail_over_raw"] = fail / rawFail;
  state.counters["worst_after_over_raw"] = worstAfter / rawWorst;
}
BENCHMARK(BM_CrowdFailsAStage)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
