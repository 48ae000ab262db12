// Rigid bodies: gravity, forces, impulses and the explosion falloff, teleporting by writing the
// transform, switching between kinematic and dynamic, colliders below a body joining it, swept
// detection against tunnelling, and the fixed step's accumulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

using eng::Vec3;
constexpr float kStep = eng::PhysicsModule::kFixedStep;

std::vector<std::string> Names(const std::vector<eng::Collider*>& colliders) {
  std::vector<std::string> names;
  for (const eng::Collider* c : colliders) names.push_back(c->GetEntity().Name());
  return names;
}

TEST_F(PhysicsTest, GravityImpulsesAndForcesChangeVelocityByTheirAmountOverMass) {
  eng::Entity* faller = Ball("Faller", {0, 100, 0}, 0.5f, BodyKind::Dynamic);
  eng::Entity* floater = Ball("Floater", {5, 100, 0}, 0.5f, BodyKind::Dynamic);
  eng::Entity* pushed = Ball("Pushed", {10, 100, 0}, 0.5f, BodyKind::Dynamic);
  BodyOf(floater)->SetUseGravity(false);
  BodyOf(pushed)->SetUseGravity(false);
  BodyOf(pushed)->SetMass(2);

  BodyOf(pushed)->AddImpulse({4, 0, 0});
  EXPECT_TRUE(ApproxEqual(BodyOf(pushed)->Velocity(), Vec3{2, 0, 0}));
  BodyOf(pushed)->AddForce({0, 0, 120});  // acts during the next step only: +1 in z
  Frames(60);

  // Each step adds g * dt to the velocity and then moves by it.
  const float fallen = 9.81f * kStep * kStep * 60 * 61 / 2;
  EXPECT_NEAR(faller->GetTransform().Position().y, 100 - fallen, 1e-3f);
  EXPECT_NEAR(BodyOf(faller)->Velocity().y, -9.81f, 1e-3f);
  EXPECT_TRUE(ApproxEqual(floater->GetTransform().Position(), Vec3{5, 100, 0}));
  EXPECT_TRUE(ApproxEqual(BodyOf(pushed)->Velocity(), Vec3{2, 0, 1}));
  EXPECT_TRUE(ApproxEqual(pushed->GetTransform().Position(), Vec3{12, 100, 1}, 1e-3f));
}

struct ExplosionCase {
  const char* name;
  Vec3 position;
  float upwards;
  eng::ForceMode mode;
  bool kinematic;
  Vec3 velocity;  // after the explosion and, for a force, one step
};

// Force 300 at the origin, radius 2, on bodies of mass 1 without gravity.
const ExplosionCase kExplosionCases[] = {
    {"ImpulseAtAQuarterOfTheRadius", {0.5f, 0, 0}, 0, eng::ForceMode::Impulse, false, {225, 0, 0}},
    {"ImpulseAtThreeQuartersOfTheRadius", {0, 0, -1.5f}, 0, eng::ForceMode::Impulse, false, {0, 0, -75}},
    {"ImpulseAtTheEdge", {2, 0, 0}, 0, eng::ForceMode::Impulse, false, {0, 0, 0}},
    {"ImpulseBeyondTheRadius", {2.5f, 0, 0}, 0, eng::ForceMode::Impulse, false, {0, 0, 0}},
    {"ImpulseAtTheCentreGoesUp", {0, 0, 0}, 0, eng::ForceMode::Impulse, false, {0, 300, 0}},
    {"UpwardsModifierLiftsThePush", {1, 0, 0}, 1, eng::ForceMode::Impulse, false, {106.066f, 106.066f, 0}},
    {"ForceActsOverOneStep", {1, 0, 0}, 0, eng::ForceMode::Force, false, {150 * kStep, 0, 0}},
    {"KinematicBodyIsNotPushed", {1, 0, 0}, 0, eng::ForceMode::Impulse, true, {0, 0, 0}},
};

class ExplosionTest : public PhysicsTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, PushFallsOffLinearlyFromTheCentreToTheRadius) {
  const ExplosionCase& c = GetParam();
  physics->SetGravity({0, 0, 0});
  eng::Entity* e = Ball("Piece", c.position, 0.1f, c.kinematic ? BodyKind::Kinematic : BodyKind::Dynamic);
  BodyOf(e)->AddExplosionForce(300, {0, 0, 0}, 2, c.upwards, c.mode);
  if (c.mode == eng::ForceMode::Force) Frames(1);
  EXPECT_TRUE(ApproxEqual(BodyOf(e)->Velocity(), c.velocity, 1e-2f)) << BodyOf(e)->Velocity();
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplosionTest, ::testing::ValuesIn(kExplosionCases),
                         [](const ::testing::TestParamInfo<ExplosionCase>& info) { return info.param.name; });

TEST_F(PhysicsTest, WritingTheTransformTeleportsABodyAndKeepsItsVelocity) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* ball = Ball("Ball", {0, 0, 0}, 0.5f, BodyKind::Dynamic);
  BodyOf(ball)->SetVelocity({6, 0, 0});
  Frames(1);
  EXPECT_TRUE(ApproxEqual(ball->GetTransform().Position(), Vec3{0.1f, 0, 0}));
  ball->GetTransform().SetPosition({50, 2, 0});
  Frames(1);
  EXPECT_TRUE(ApproxEqual(ball->GetTransform().Position(), Vec3{50.1f, 2, 0}));
  EXPECT_TRUE(ApproxEqual(BodyOf(ball)->Velocity(), Vec3{6, 0, 0}));

  // A kinematic body that jumps gains no speed from the jump: a ball it now grazes is only eased
  // out of the overlap, not hit at the speed of a two-unit jump in one step.
  eng::Entity* pusher = Block("Pusher", {0, 10, 0}, {1, 1, 1}, BodyKind::Kinematic);
  eng::Entity* resting = Ball("Resting", {3, 10, 0}, 0.5f, BodyKind::Dynamic);
  Frames(1);
  pusher->GetTransform().SetPosition({2.05f, 10, 0});  // 0.05 into the ball
  Frames(5);
  EXPECT_EQ(BodyOf(pusher)->Velocity(), Vec3{});
  EXPECT_LT(BodyOf(resting)->Velocity().Length(), 5.0f);
  EXPECT_LT(resting->GetTransform().Position().x, 3.2f);
}

TEST_F(PhysicsTest, TeleportingAStaticTriggerOntoABodyGivesAnEnter) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* zone = Block("Zone", {0, 0, 20}, {2, 2, 2}, BodyKind::None, true);
  Ball("Ball", {0, 0, 0}, 0.5f, BodyKind::Dynamic);
  Frames(2);
  EXPECT_TRUE(Journal().empty());
  zone->GetTransform().SetPosition({0, 0, 0});
  Frames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"3 Zone trigger enter Ball", "3 Ball trigger enter Zone"}));
}

TEST_F(PhysicsTest, AKinematicBodyHoldsItsPlaceAndTurningItDynamicLetsImpulsesAndGravityAct) {
  eng::Entity* ball = Ball("Ball", {0, 5, 0}, 0.5f, BodyKind::Kinematic);
  BodyOf(ball)->AddImpulse({0, 0, 3});  // ignored while kinematic
  Frames(30);
  EXPECT_TRUE(ApproxEqual(ball->GetTransform().Position(), Vec3{0, 5, 0}));

  BodyOf(ball)->SetKinematic(false);
  BodyOf(ball)->AddImpulse({0, 0, 3});
  EXPECT_TRUE(ApproxEqual(BodyOf(ball)->Velocity(), Vec3{0, 0, 3}));
  Frames(30);
  EXPECT_LT(ball->GetTransform().Position().y, 4);
  EXPECT_NEAR(ball->GetTransform().Position().z, 1.5f, 1e-3f);

  BodyOf(ball)->SetKinematic(true);
  const Vec3 held = ball->GetTransform().Position();
  Frames(30);
  EXPECT_EQ(ball->GetTransform().Position(), held);
  EXPECT_EQ(BodyOf(ball)->Velocity(), Vec3{});
}

TEST_F(PhysicsTest, CollidersOnChildrenWithoutABodyBecomePartsOfTheNearestBodyAbove) {
  eng::Entity* floor = Floor();
  eng::Entity* cart = Make("Cart", {0, 3, 0});
  eng::RigidBody* body = cart->AddComponent<eng::RigidBody>();
  std::vector<eng::BoxCollider*> wheels;
  for (float x : {-1.0f, 1.0f}) {
    eng::Entity* wheel = Make(x < 0 ? "Left" : "Right", {x, -0.5f, 0}, cart);
    wheels.push_back(wheel->AddComponent<eng::BoxCollider>());
    wheels.back()->SetSize({0.5f, 0.5f, 0.5f});
  }
  Frames(1);
  for (auto* w : wheels) EXPECT_EQ(w->AttachedBody(), body);
  Frames(120);
  // The cart fell as one body and rests on its two wheels (their bottoms at the floor's top).
  EXPECT_NEAR(cart->GetTransform().Position().y, 0.75f, 0.02f);
  EXPECT_NEAR(cart->FindChild("Left")->GetTransform().Position().x, -1, 0.02f);
  // The floor hears of each wheel as a collider of the cart's body.
  std::vector<std::string> seen;
  for (const eng::Collision& c : NotesOf(floor)->collisions) {
    EXPECT_EQ(c.body, body);
    EXPECT_EQ(&c.OtherEntity(), cart);
    seen.push_back(c.collider->GetEntity().Name());
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Left"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Right"), seen.end());
}

TEST_F(PhysicsTest, AColliderMovedUnderAnotherEntityJoinsTheBodyAboveItThereOrBecomesStatic) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* first = Make("First", {0, 0, 0});
  eng::RigidBody* firstBody = first->AddComponent<eng::RigidBody>();
  eng::Entity* second = Make("Second", {10, 0, 0});
  eng::RigidBody* secondBody = second->AddComponent<eng::RigidBody>();
  eng::Entity* bumper = Make("Bumper", {0, 1, 0}, first);
  auto* sphere = bumper->AddComponent<eng::SphereCollider>();
  Frames(1);
  EXPECT_EQ(sphere->AttachedBody(), firstBody);

  bumper->SetParent(second, false);  // now at (10, 1, 0)
  Frames(1);
  EXPECT_EQ(sphere->AttachedBody(), secondBody);
  EXPECT_EQ(Names(physics->OverlapSphere({10, 1, 0}, 0.1f)), std::vector<std::string>{"Bumper"});
  secondBody->SetVelocity({0, 0, 6});
  Frames(1);
  EXPECT_EQ(Names(physics->OverlapSphere({10, 1, 0.1f}, 0.05f)), std::vector<std::string>{"Bumper"});

  bumper->SetParent(nullptr);
  Frames(1);
  EXPECT_EQ(sphere->AttachedBody(), nullptr);
}

struct SweepCase {
  const char* name;
  eng::CollisionDetectionMode mode;
  bool capsuleOffCentre;  // a capsule whose centre is off the body's origin instead of a ball
  bool passesThrough;
};

const SweepCase kSweepCases[] = {
    {"DiscreteTunnels", eng::CollisionDetectionMode::Discrete, false, true},
    {"ContinuousStops", eng::CollisionDetectionMode::Continuous, false, false},
    {"ContinuousSpeculativeStops", eng::CollisionDetectionMode::ContinuousSpeculative, false, false},
    {"DiscreteCapsuleOffCentreTunnels", eng::CollisionDetectionMode::Discrete, true, true},
    {"ContinuousCapsuleOffCentreStops", eng::CollisionDetectionMode::Continuous, true, false},
};

class SweepTest : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepTest, AFastSmallBallAgainstAThinWallTunnelsOnlyWithDiscreteDetection) {
  physics->SetGravity({0, 0, 0});
  Block("Wall", {0, 0, 5}, {4, 4, 0.1f}, BodyKind::None);
  eng::Entity* shot = Make("Shot", {0, 0, 0});
  if (GetParam().capsuleOffCentre) {
    auto* capsule = shot->AddComponent<eng::CapsuleCollider>();
    capsule->SetRadius(0.05f);
    capsule->SetHeight(0.3f);
    capsule->SetCenter({0, 0.5f, 0});
  } else {
    shot->AddComponent<eng::SphereCollider>()->SetRadius(0.05f);
  }
  shot->AddComponent<eng::RigidBody>()->SetDetectionMode(GetParam().mode);
  BodyOf(shot)->SetVelocity({0, 0, 200});  // 3.3 units a step
  Frames(10);
  EXPECT_EQ(shot->GetTransform().Position().z > 5, GetParam().passesThrough) << shot->GetTransform().Position();
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepTest, ::testing::ValuesIn(kSweepCases),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

TEST_F(PhysicsTest, AGrownColliderAndANewGravityReachABodyThatHasFallenAsleep) {
  Floor();
  eng::Entity* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, BodyKind::Dynamic);
  Seconds(4);  // long enough to fall asleep on the floor
  EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.02f);
  ball->Get<eng::SphereCollider>()->SetRadius(1);
  Seconds(2);
  EXPECT_NEAR(ball->GetTransform().Position().y, 1, 0.02f);
  Seconds(4);
  physics->SetGravity({0, 9.81f, 0});
  Seconds(1);
  EXPECT_GT(ball->GetTransform().Position().y, 3);
}

TEST_F(PhysicsTest, TheFixedStepRunsOncePerSixtiethOfASecondAndDropsTimeBeyondTheSubstepBound) {
  EXPECT_EQ(physics->StepCount(), 0u);
  engine->Step(1.0f / 30);
  EXPECT_EQ(physics->StepCount(), 2u);
  engine->Step(1.0f / 120);
  EXPECT_EQ(physics->StepCount(), 2u);
  engine->Step(1.0f / 120);
  EXPECT_EQ(physics->StepCount(), 3u);
  engine->Step(1.0f);
  EXPECT_EQ(physics->StepCount(), 3u + eng::PhysicsModule::kMaxSubsteps);
  Frames(60);
  EXPECT_EQ(physics->StepCount(), 63u + eng::PhysicsModule::kMaxSubsteps);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A runner that glances off a wall's corner is pushed sideways and turned, unless its body locks
// those axes: then only the free axes move, whatever the contact does.
TEST_F(PhysicsTest, LockedAxesStayPutWhenAContactPushesAndTurnsTheBody) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* free = Block("Free", {0, 0, 0}, {1, 1, 1}, BodyKind::None);
  eng::Entity* locked = Block("Locked", {10, 0, 0}, {1, 1, 1}, BodyKind::None);
  Block("WallA", {0.8f, 0.3f, 2}, {1, 1, 1}, BodyKind::None);
  Block("WallB", {10.8f, 0.3f, 2}, {1, 1, 1}, BodyKind::None);
  for (eng::Entity* e : {free, locked}) {
    auto* body = e->AddComponent<eng::RigidBody>();
    body->SetUseGravity(false);
    if (e == locked) {
      body->SetFreezePosition({true, true, false});
      body->SetFreezeRotation({true, true, true});
    }
  }
  for (eng::Entity* e : {free, locked}) BodyOf(e)->SetVelocity({0, 0, 5});
  BodyOf(locked)->AddImpulse({3, 3, 0});  // locked axes take no impulse either
  Frames(40);

  const Vec3 f = free->GetTransform().Position(), l = locked->GetTransform().Position();
  EXPECT_GT(std::abs(f.x) + std::abs(f.y), 0.05f) << f;  // the corner shoved the free body aside
  EXPECT_FALSE(ApproxEqual(free->GetTransform().Rotation(), eng::Quat::Identity(), 1e-3f));
  EXPECT_NEAR(l.x, 10, 1e-4f);
  EXPECT_NEAR(l.y, 0, 1e-4f);
  EXPECT_TRUE(ApproxEqual(locked->GetTransform().Rotation(), eng::Quat::Identity(), 1e-4f));
  EXPECT_TRUE(ApproxEqual(BodyOf(locked)->AngularVelocity(), Vec3{0, 0, 0}, 1e-4f));
}

// A body that touches no other dynamic body falls through one onto the floor, still lands on the
// floor and on a kinematic box, and reports no collision with the dynamic one.
TEST_F(PhysicsTest, ABodyThatTouchesNoDynamicBodyPassesThroughThemButNotThroughTheWorld) {
  Floor();
  eng::Entity* below = Block("Below", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
  eng::Entity* lone = Block("Lone", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
  Block("Shelf", {3, 1, 0}, {1, 0.2f, 1}, BodyKind::Kinematic);
  eng::Entity* onShelf = Block("OnShelf", {3, 2, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
  for (eng::Entity* e : {lone, onShelf}) BodyOf(e)->SetTouchesDynamicBodies(false);
  Frames(90);
  EXPECT_NEAR(below->GetTransform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(lone->GetTransform().Position().y, 0.25f, 0.03f) << "through the box, onto the floor";
  EXPECT_NEAR(onShelf->GetTransform().Position().y, 1.35f, 0.03f) << "on the kinematic shelf";
  for (const std::string& line : Journal()) EXPECT_EQ(line.find("Lone collision enter Below"), std::string::npos) << line;
}

}  // namespace
}  // namespace physics_test
