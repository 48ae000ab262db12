// The snapshot's "runtime" objects: the running state that no registered field holds, written
// for the types that register it (bodies: kinematic flag and velocities; animators: state,
// normalized time and parameter values) and left out for the others.
#include <gtest/gtest.h>

#include "app/Snapshot.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/physics/Bodies.h"
#include "support/EngineFixture.h"

namespace {

class SnapshotTest : public testing_support::EngineTest {};

// The snapshot entry of the first component of type `type` on the entity at `path`.
nlohmann::ordered_json ComponentAt(const nlohmann::ordered_json& world, const std::string& path, const std::string& type) {
  for (const auto& scene : world["scenes"])
    for (const auto& e : scene["entities"])
      if (e["path"] == path)
        for (const auto& c : e["components"])
          if (c["type"] == type) return c;
  return nullptr;
}

TEST_F(SnapshotTest, BodiesAndAnimatorsShowTheirRunningStateAndOtherComponentsNone) {
  Start();
  eng::Entity* runner = engine->CreateEntity("Runner");
  auto* body = runner->AddComponent<eng::RigidBody>();
  body->SetUseGravity(false);
  auto* animator = runner->AddComponent<eng::Animator>();
  auto controller = std::make_shared<eng::AnimatorController>();
  controller->parameters = {{"Move", eng::AnimatorParameterType::Bool, false, 0},
                            {"WalkSpeed", eng::AnimatorParameterType::Float, false, 0}};
  controller->states = {{"Idle", 1, true, eng::AnimatorPose::Idle, "", {}}, {"Run", 1, true, eng::AnimatorPose::Run, "", {}}};
  controller->transitions = {{"Idle", "Run", {{"Move", eng::AnimatorConditionMode::Equals, true, 0}}, false, 1}};
  animator->controller = controller;
  eng::Entity* wall = engine->CreateEntity("Wall");
  wall->AddComponent<eng::RigidBody>()->SetKinematic(true);
  Frames(1);
  body->SetVelocity({0, 0, 4});
  animator->SetBool("Move", true);
  animator->SetFloat("WalkSpeed", 0.75f);
  Frames(16);

  const nlohmann::ordered_json world = app::SnapshotWorld(*engine);
  const auto runnerBody = ComponentAt(world, "/Runner", "RigidBody");
  ASSERT_TRUE(runnerBody.contains("runtime")) << runnerBody.dump();
  EXPECT_EQ(runnerBody["runtime"]["kinematic"], false);
  EXPECT_NEAR(runnerBody["runtime"]["velocity"][2].get<double>(), 4, 1e-4);
  EXPECT_EQ(ComponentAt(world, "/Wall", "RigidBody")["runtime"]["kinematic"], true);

  const auto anim = ComponentAt(world, "/Runner", "Animator");
  ASSERT_TRUE(anim.contains("runtime")) << anim.dump();
  EXPECT_EQ(anim["runtime"]["state"], "Run");
  EXPECT_NEAR(anim["runtime"]["normalizedTime"].get<double>(), 15.0 / 60, 1e-3);
  EXPECT_EQ(anim["runtime"]["parameters"]["Move"], true);
  EXPECT_NEAR(anim["runtime"]["parameters"]["WalkSpeed"].get<double>(), 0.75, 1e-6);

  // A type that registers no running state has no "runtime" entry.
  runner->AddComponent<eng::BoxCollider>();
  EXPECT_FALSE(ComponentAt(app::SnapshotWorld(*engine), "/Runner", "BoxCollider").contains("runtime"));
}

}  // namespace
