// The physics module: a Bullet world stepped at a fixed 1/60 s in the engine's physics stage, the
// contact events derived from it, and the sphere overlap query. Bullet stays inside
// PhysicsModule.cpp; the components are in Bodies.h.
//
// One physics stage:
//   1. the frame time goes into an accumulator; each whole fixed step in it runs 2-6, at most
//      kMaxSubsteps per frame (time beyond that is dropped, so a long frame never snowballs)
//   2. sync: colliders and bodies joined or left the world as they started or stopped being
//      live (told by their live lists);
//      a collider whose entity moved (its transform's change count went up; a new parent counts)
//      looks for its body again; changed shapes are rebuilt; every entity whose world placement
//      changed since it was last pushed or written back teleports its body or collider (velocity
//      is kept)
//   3. one Bullet step of kFixedStep
//   4. dynamic bodies write their placement back to their entities
//   5. contacts: every pair of colliders touching now (triggers: overlapping; solid colliders:
//      within kContactSlop) is found exactly for the placements after the step, and compared
//      with the pairs of the step before
//   6. delivery: one event per pair, pairs in order of the colliders' serial numbers (given in the
//      order colliders first join the world), within a pair to the lower serial's entity first;
//      on each entity to its live ContactReceiver components in component order. A receiver that
//      an earlier delivery disabled or destroyed is skipped; colliders and bodies enabled,
//      disabled or destroyed by a hook join or leave the world after the delivery.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Module.h"
#include "platform/math/Vec.h"
#include "platform/physics/Bodies.h"

namespace eng {

// One contact event as an observer sees it: its phase, whether it is a trigger or a collision
// event, and the two colliders (the lower serial first, as they are delivered).
struct ContactNote {
  enum class Phase { Enter, Stay, Exit };
  Phase phase;
  bool trigger;
  Collider& a;
  Collider& b;
};

class PhysicsModule : public EngineModule {
 public:
  static constexpr float kFixedStep = 1.0f / 60.0f;
  static constexpr int kMaxSubsteps = 4;
  // Solid colliders closer than this count as touching (a resting contact hovers around zero).
  static constexpr float kContactSlop = 0.01f;

  PhysicsModule();
  ~PhysicsModule() override;

  void RegisterTypes(TypeRegistry& types) override;
  // Bodies and colliders join and leave the world as they start and stop being live.
  void Attach(Engine& engine) override;
  void PhysicsStage(Engine& engine, float dt) override;
  void Shutdown(Engine& engine) override;

  // The colliders in the world that overlap a sphere, in order of their serial numbers (the order
  // they first joined the world); each collider once. Triggers are left out unless
  // includeTriggers. Placements written since the last step are taken into account.
  std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, bool includeTriggers = false);

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);
  // Fixed steps run since the engine started.
  uint64_t StepCount() const;

  // Told of every contact event just before it is delivered to the two entities (the headless
  // trace); nullptr removes it. It must not change the world.
  void SetContactObserver(std::function<void(const ContactNote&)> observer);

 private:
  friend class RigidBody;
  friend class Collider;
  static PhysicsWorld* WorldOf(const Component& c);
  std::unique_ptr<PhysicsWorld> world_;
};

}  // namespace eng
