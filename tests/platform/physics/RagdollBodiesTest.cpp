// Limb bodies nested in a character's hierarchy, as a ragdoll has them: kinematic limbs with their
// colliders off follow their animated transforms; switched to dynamic with colliders on, a push
// given at once is kept and they fall freely, each on its own, whatever order their bodies joined
// the world in, onto the floor; switched back they hold where they are and follow again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "platform/physics/PhysicsTestSupport.h"

namespace {

using eng::Vec3;
using physics_test::BodyKind;
using physics_test::PhysicsTest;

class RagdollBodiesTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // hips > spine > head, 1 unit apart, each with a sphere and a kinematic body; the bodies join
  // the world from the hips down, or from the head up.
  void BuildLimbs(bool headFirst) {
    hips = Make("Hips", {0, 3, 0});
    spine = Make("Spine", {0, 1, 0}, hips);
    head = Make("Head", {0, 1, 0}, spine);
    limbs = {hips, spine, head};
    for (eng::Entity* e : limbs) {
      auto* sphere = e->AddComponent<eng::SphereCollider>();
      sphere->SetRadius(0.25f);
      sphere->SetEnabled(false);
    }
    std::vector<eng::Entity*> order = limbs;
    if (headFirst) order = {head, spine, hips};
    for (eng::Entity* e : order) e->AddComponent<eng::RigidBody>()->SetKinematic(true);
    Frames(1);
  }
  // The ragdoll switch: bodies dynamic and colliders on, or kinematic and colliders off.
  void SetDynamic(bool dynamic) {
    for (eng::Entity* e : limbs) BodyOf(e)->SetKinematic(!dynamic);
    for (eng::Entity* e : limbs) e->Get<eng::SphereCollider>()->SetEnabled(dynamic);
  }

  eng::Entity *hips = nullptr, *spine = nullptr, *head = nullptr;
  std::vector<eng::Entity*> limbs;
};

TEST_P(RagdollBodiesTest, DynamicLimbsFallFreelyEachOnItsOwnAndKinematicOnesFollowTheirTransforms) {
  Floor();
  BuildLimbs(GetParam());
  // Animated: moving the hips carries the kinematic limbs along and nothing falls.
  hips->GetTransform().SetPosition({1, 3, 0});
  Frames(30);
  EXPECT_TRUE(eng::ApproxEqual(head->GetTransform().Position(), Vec3{1, 5, 0}));

  SetDynamic(true);
  for (eng::Entity* e : limbs) BodyOf(e)->AddImpulse({0, 0, 2});  // mass 1: 2 units per second
  for (eng::Entity* e : limbs) EXPECT_NEAR(BodyOf(e)->Velocity().z, 2, 1e-3f);
  const int frames = 30;  // 0.5 s: each falls g t^2 / 2 = 1.23 units, none reaches the floor
  Frames(frames);
  const float t = frames * testing_support::kFrame;
  const float fall = 0.5f * 9.81f * t * t;
  for (eng::Entity* e : limbs) {
    SCOPED_TRACE(e->Name());
    const Vec3 at = e->GetTransform().Position();
    EXPECT_NEAR(at.y, (e == hips ? 3 : e == spine ? 4 : 5) - fall, 0.05f);
    EXPECT_NEAR(at.x, 1, 1e-3f);
    EXPECT_NEAR(at.z, 2 * t, 0.01f);
  }
  Seconds(3);  // landed: the colliders are in the world
  for (eng::Entity* e : limbs) EXPECT_GT(e->GetTransform().Position().y, 0.2f) << e->Name();

  // Back to animated: they stay where they are and follow the hips again.
  SetDynamic(false);
  const Vec3 headAt = head->GetTransform().Position();
  Frames(30);
  EXPECT_EQ(head->GetTransform().Position(), headAt);
  EXPECT_EQ(BodyOf(head)->Velocity(), Vec3{});
  const Vec3 step{0, 0, 1};
  hips->GetTransform().SetPosition(hips->GetTransform().Position() + step);
  Frames(2);
  EXPECT_TRUE(eng::ApproxEqual(head->GetTransform().Position(), headAt + step));
  EXPECT_TRUE(log.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(BodyOrder, RagdollBodiesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HeadJoinsFirst" : "HipsJoinFirst"; });

}  // namespace
