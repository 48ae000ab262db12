// Ball joints: a body held to another at a point swings about it instead of falling, within its
// swing limit; the two do not collide; the joint lets go when either body leaves the world and
// holds again (at the rest it first took) when both are back or a body is remade.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicsTestSupport.h"

namespace {

using eng::Vec3;
using physics_test::BodyKind;
using physics_test::PhysicsTest;

class BallJointTest : public PhysicsTest {
 protected:
  // A kinematic hook at y 5 and a dynamic bob hanging 1 below it, joined at the hook's centre.
  void Hang(float swingLimit) {
    hook = Block("Hook", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, BodyKind::Kinematic);
    bob = Block("Bob", {0, 4, 0}, {0.3f, 0.3f, 0.3f}, BodyKind::Dynamic);
    joint = bob->AddComponent<eng::BallJoint>();
    joint->connectedBody = BodyOf(hook);
    joint->anchor = {0, 1, 0};  // the hook's centre, in the bob's own space
    joint->swingLimit = swingLimit;
    joint->twistLimit = 0;
  }
  float FromHook() const { return Length(bob->GetTransform().Position() - hook->GetTransform().Position()); }
  static float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

  eng::Entity* hook = nullptr;
  eng::Entity* bob = nullptr;
  eng::BallJoint* joint = nullptr;
};

TEST_F(BallJointTest, AJoinedBodySwingsAboutTheAnchorInsteadOfFalling) {
  Hang(0);
  Frames(1);
  EXPECT_TRUE(joint->IsHolding());
  BodyOf(bob)->SetVelocity({3, 0, 0});
  float lowest = 10, highest = -10, farthest = 0;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    const Vec3 at = bob->GetTransform().Position();
    lowest = std::min(lowest, at.y);
    highest = std::max(highest, at.y);
    farthest = std::max(farthest, std::fabs(at.x));
    EXPECT_NEAR(FromHook(), 1.0f, 0.05f) << "frame " << i;
  }
  EXPECT_GT(lowest, 3.9f) << "held up";
  EXPECT_GT(highest, 4.2f) << "swung up";
  EXPECT_GT(farthest, 0.4f) << "swung out";
}

TEST_F(BallJointTest, TheSwingLimitKeepsTheBodyNearItsRestDirection) {
  // The swing is measured from the joint's axis, which runs from the anchor down through the bob;
  // the same push swings a free bob far past the limit.
  struct Case {
    float limit;
    float atLeast, atMost;
  };
  for (const Case c : {Case{0, 45, 90}, Case{20, 10, 30}}) {
    SCOPED_TRACE(c.limit);
    Hang(c.limit);
    joint->axis = {0, -1, 0};
    Frames(1);
    BodyOf(bob)->SetVelocity({3, 0, 0});
    float widest = 0;
    for (int i = 0; i < 90; ++i) {
      Frames(1);
      const Vec3 d = bob->GetTransform().Position() - hook->GetTransform().Position();
      widest = std::max(widest, std::atan2(std::fabs(d.x), -d.y) * 180 / 3.14159265f);
    }
    EXPECT_GT(widest, c.atLeast);
    EXPECT_LT(widest, c.atMost);
    engine->Destroy(hook);
    engine->Destroy(bob);
    Frames(1);
  }
}

TEST_F(BallJointTest, JoinedBodiesDoNotCollideWithEachOther) {
  // Two dynamic boxes overlapping at rest, joined: no collision event and they stay where they are.
  physics->SetGravity({0, 0, 0});
  eng::Entity* a = Block("A", {0, 0, 0}, {1, 1, 1}, BodyKind::Dynamic);
  eng::Entity* b = Block("B", {0.6f, 0, 0}, {1, 1, 1}, BodyKind::Dynamic);
  auto* j = b->AddComponent<eng::BallJoint>();
  j->connectedBody = BodyOf(a);
  Frames(10);
  EXPECT_TRUE(physics_test::Journal().empty());
  EXPECT_NEAR(b->GetTransform().Position().x, 0.6f, 1e-3f);
}

TEST_F(BallJointTest, TheJointLetsGoWhenABodyLeavesAndHoldsAgainAtItsRestWhenItIsBack) {
  Hang(0);
  Frames(1);
  // Remade bodies (kinematic and back) keep the joint and its rest.
  BodyOf(bob)->SetKinematic(true);
  BodyOf(bob)->SetKinematic(false);
  Frames(1);
  EXPECT_TRUE(joint->IsHolding());
  // The hook leaves the world: the bob falls free, and nothing points at the removed body.
  hook->SetActiveSelf(false);
  Frames(1);
  EXPECT_FALSE(joint->IsHolding());
  Frames(30);
  EXPECT_LT(bob->GetTransform().Position().y, 3.5f) << "falls once let go";
  // Back in the world: the joint pulls the bob back to one unit under the hook.
  hook->SetActiveSelf(true);
  BodyOf(bob)->SetVelocity({});
  Frames(1);
  EXPECT_TRUE(joint->IsHolding());
  Frames(120);
  EXPECT_NEAR(FromHook(), 1.0f, 0.1f);
  // The connected body destroyed: the joint lets go, and the world steps on.
  engine->Destroy(hook);
  Frames(2);
  EXPECT_FALSE(joint->IsHolding());
  engine->Destroy(bob);
  Frames(2);
}

}  // namespace
