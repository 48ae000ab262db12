// Contact events: which pairs give trigger or collision events, enter / stay / exit at the exact
// step the shapes start and stop touching, taking colliders out of the world and back (a new
// enter), and hooks that destroy, disable or create things while a delivery is under way.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

using eng::Vec3;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- which pairs report

struct PairCase {
  const char* name;
  BodyKind kindA;
  bool triggerA;
  BodyKind kindB;
  bool triggerB;
  const char* expected;  // "trigger", "collision" or "" for nothing
};

const PairCase kPairCases[] = {
    {"StaticTriggerAndStaticSolid", BodyKind::None, true, BodyKind::None, false, ""},
    {"TwoStaticTriggers", BodyKind::None, true, BodyKind::None, true, ""},
    {"StaticTriggerAndKinematicSolid", BodyKind::None, true, BodyKind::Kinematic, false, "trigger"},
    {"StaticTriggerAndDynamicSolid", BodyKind::None, true, BodyKind::Dynamic, false, "trigger"},
    {"KinematicTriggerAndStaticSolid", BodyKind::Kinematic, true, BodyKind::None, false, "trigger"},
    {"TwoKinematicTriggers", BodyKind::Kinematic, true, BodyKind::Kinematic, true, "trigger"},
    {"DynamicTriggerAndStaticSolid", BodyKind::Dynamic, true, BodyKind::None, false, "trigger"},
    {"StaticSolidAndKinematicSolid", BodyKind::None, false, BodyKind::Kinematic, false, ""},
    {"TwoKinematicSolids", BodyKind::Kinematic, false, BodyKind::Kinematic, false, ""},
    {"KinematicSolidAndDynamicSolid", BodyKind::Kinematic, false, BodyKind::Dynamic, false, "collision"},
    {"StaticSolidAndDynamicSolid", BodyKind::None, false, BodyKind::Dynamic, false, "collision"},
    {"TwoDynamicSolids", BodyKind::Dynamic, false, BodyKind::Dynamic, false, "collision"},
};

class PairKindTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairKindTest, OverlappingCollidersReportTheKindTheirBodiesAndTriggerFlagsCallFor) {
  const PairCase& c = GetParam();
  physics->SetGravity({0, 0, 0});
  Ball("A", {0, 0, 0}, 0.5f, c.kindA, c.triggerA);
  Ball("B", {0.7f, 0, 0}, 0.5f, c.kindB, c.triggerB);
  Frames(1);
  const std::string kind = c.expected;
  if (kind.empty()) {
    EXPECT_EQ(Journal(), Lines{});
  } else {
    EXPECT_EQ(Journal(), (Lines{"1 A " + kind + " enter B", "1 B " + kind + " enter A"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PairKindTest, ::testing::ValuesIn(kPairCases),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- exact enter and exit

TEST_F(PhysicsTest, AFallingBallEntersAndLeavesATriggerAtTheStepsItsShapeStartsAndStopsOverlapping) {
  Block("Zone", {0, 0, 0}, {2, 1, 2}, BodyKind::None, true);  // spans y -0.5 .. 0.5
  eng::Entity* ball = Ball("Ball", {0, 3, 0}, 0.5f, BodyKind::Dynamic);
  std::map<uint64_t, float> heightAt;  // the ball's y after each frame
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    heightAt[engine->FrameCount()] = ball->GetTransform().Position().y;
  }
  ASSERT_EQ(Journal().size(), 4u) << ::testing::PrintToString(Journal());
  const uint64_t enter = std::stoull(Journal()[0]);
  const uint64_t exit = std::stoull(Journal()[2]);
  // The zone has the lower serial, so its side hears each event first.
  EXPECT_EQ(Journal()[0], std::to_string(enter) + " Zone trigger enter Ball");
  EXPECT_EQ(Journal()[1], std::to_string(enter) + " Ball trigger enter Zone");
  EXPECT_EQ(Journal()[2], std::to_string(exit) + " Zone trigger exit Ball");
  EXPECT_EQ(Journal()[3], std::to_string(exit) + " Ball trigger exit Zone");
  // Enter: the ball's bottom is inside the zone's top at that step and was above it at the one before.
  EXPECT_LE(heightAt[enter] - 0.5f, 0.5f);
  EXPECT_GT(heightAt[enter - 1] - 0.5f, 0.5f);
  // Exit: the ball's top has passed the zone's bottom, and had not at the step before.
  EXPECT_LT(heightAt[exit] + 0.5f, -0.5f);
  EXPECT_GE(heightAt[exit - 1] + 0.5f, -0.5f);
}

TEST_F(PhysicsTest, AKinematicBodyMovedThroughItsTransformEntersAndLeavesAStaticTrigger) {
  Block("Gate", {0, 0, 0}, {1, 1, 1}, BodyKind::None, true);  // spans x -0.5 .. 0.5
  eng::Entity* runner = Ball("Runner", {-3.0625f, 0, 0}, 0.5f, BodyKind::Kinematic);
  for (int frame = 1; frame <= 40; ++frame) {
    runner->GetTransform().SetPosition({-3.0625f + 0.125f * frame, 0, 0});
    Frames(1);
  }
  // Overlap from x = -0.9375 (frame 17) to x = 0.9375 (frame 32).
  EXPECT_EQ(Journal(), (Lines{"17 Gate trigger enter Runner", "17 Runner trigger enter Gate",
                              "33 Gate trigger exit Runner", "33 Runner trigger exit Gate"}));
}

TEST_F(PhysicsTest, ABallRestingOnTheFloorEntersOnceAndStaysEveryStepWithoutFlicker) {
  eng::Entity* floor = Floor();
  eng::Entity* ball = Ball("Ball", {0, 1, 0}, 0.5f, BodyKind::Dynamic);
  NotesOf(ball)->withStays = true;
  Frames(300);
  ASSERT_FALSE(Journal().empty());
  const std::string enterFrame = Journal()[0].substr(0, Journal()[0].find(' '));
  EXPECT_EQ(Journal()[0], enterFrame + " Floor collision enter Ball");
  EXPECT_EQ(Journal()[1], enterFrame + " Ball collision enter Floor");
  int stays = 0;
  for (const std::string& line : Journal()) {
    EXPECT_EQ(line.find("exit"), std::string::npos) << line;
    if (line.find("Ball collision stay Floor") != std::string::npos) ++stays;
  }
  EXPECT_EQ(stays, 300 - std::stoi(enterFrame));
  EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.02f);

  // The ball hears of a static collider (no body); the floor hears of the ball's body.
  ContactNotes* ballNotes = NotesOf(ball);
  ContactNotes* floorNotes = NotesOf(floor);
  ASSERT_FALSE(ballNotes->collisions.empty());
  ASSERT_FALSE(floorNotes->collisions.empty());
  EXPECT_EQ(ballNotes->collisions[0].body, nullptr);
  EXPECT_EQ(&ballNotes->collisions[0].OtherEntity(), floor);
  EXPECT_EQ(floorNotes->collisions[0].body, BodyOf(ball));
  EXPECT_EQ(&floorNotes->collisions[0].OtherEntity(), ball);
}

// ---------------------------------------------------------------- leaving the world and coming back

TEST_F(PhysicsTest, DisablingAndDeactivatingTakeABodyOutOfATriggerAndBringingItBackGivesANewEnter) {
  physics->SetGravity({0, 0, 0});
  Block("Zone", {0, 0, 0}, {4, 4, 4}, BodyKind::None, true);
  eng::Entity* ball = Ball("Ball", {0, 0, 0}, 0.5f, BodyKind::Dynamic);
  auto* sphere = ball->Get<eng::SphereCollider>();
  Frames(1);
  EXPECT_EQ(Journal(), (Lines{"1 Zone trigger enter Ball", "1 Ball trigger enter Zone"}));

  Journal().clear();
  sphere->SetEnabled(false);
  EXPECT_FALSE(sphere->InWorld());
  Frames(2);
  sphere->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(Journal(), (Lines{"2 Zone trigger exit Ball", "2 Ball trigger exit Zone", "4 Zone trigger enter Ball",
                              "4 Ball trigger enter Zone"}));

  // A deactivated entity's receivers are disabled too: only the zone hears the exit.
  Journal().clear();
  ball->SetActiveSelf(false);
  Frames(1);
  ball->SetActiveSelf(true);
  Frames(1);
  EXPECT_EQ(Journal(), (Lines{"5 Zone trigger exit Ball", "6 Zone trigger enter Ball", "6 Ball trigger enter Zone"}));

  // Without its body the ball's collider is static, and a static pair reports nothing.
  Journal().clear();
  BodyOf(ball)->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(sphere->AttachedBody(), nullptr);
  BodyOf(ball)->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(sphere->AttachedBody(), BodyOf(ball));
  EXPECT_EQ(Journal(), (Lines{"7 Zone trigger exit Ball", "7 Ball trigger exit Zone", "8 Zone trigger enter Ball",
                              "8 Ball trigger enter Zone"}));
}

// ---------------------------------------------------------------- changes made from hooks

TEST_F(PhysicsTest, AReceiverDestroyedOrDisabledByAnEarlierDeliveryIsSkippedAndADestroyedColliderSendsNoExit) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* zone = Block("Zone", {0, 0, 0}, {4, 4, 4}, BodyKind::None, true);
  eng::Entity* a = Ball("A", {-1, 0, 0}, 0.5f, BodyKind::Dynamic);
  eng::Entity* b = Ball("B", {1, 0, 0}, 0.5f, BodyKind::Dynamic);
  auto* second = a->AddComponent<ContactNotes>();  // a second receiver on A, after the first
  NotesOf(a)->action = [&](const std::string& what, eng::Collider&) {
    if (what == "trigger enter") second->SetEnabled(false);
  };
  NotesOf(zone)->action = [&](const std::string& what, eng::Collider& other) {
    if (what == "trigger enter" && &other.GetEntity() == a) engine->Destroy(b);
  };
  Frames(1);
  EXPECT_EQ(Journal(), (Lines{"1 Zone trigger enter A", "1 A trigger enter Zone", "1 Zone trigger enter B"}));

  Journal().clear();
  Frames(3);
  EXPECT_EQ(Journal(), Lines{});  // B is gone: no exit for it
}

TEST_F(PhysicsTest, CollidersCreatedOrDisabledFromAHookJoinOrLeaveTheWorldAfterTheDelivery) {
  physics->SetGravity({0, 0, 0});
  eng::Entity* zone = Block("Zone", {0, 0, 0}, {4, 4, 4}, BodyKind::None, true);
  eng::Entity* a = Ball("A", {0, 0, 0}, 0.5f, BodyKind::Dynamic);
  eng::Collider* made = nullptr;
  bool madeInWorldDuringHook = true, disabledStillInWorldDuringHook = false;
  NotesOf(zone)->action = [&](const std::string& what, eng::Collider& other) {
    if (what != "trigger enter" || made) return;
    eng::Entity* c = Ball("C", {1, 0, 0}, 0.5f, BodyKind::Dynamic);
    made = c->Get<eng::SphereCollider>();
    madeInWorldDuringHook = made->InWorld();
    other.SetEnabled(false);
    disabledStillInWorldDuringHook = other.InWorld();
  };
  Frames(1);
  EXPECT_FALSE(madeInWorldDuringHook);
  EXPECT_TRUE(disabledStillInWorldDuringHook);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->InWorld());
  EXPECT_FALSE(a->Get<eng::SphereCollider>()->InWorld());
  // A's own side was still delivered in the step it entered; C enters at the next step.
  Frames(1);
  EXPECT_EQ(Journal(), (Lines{"1 Zone trigger enter A", "1 A trigger enter Zone", "2 Zone trigger exit A",
                              "2 A trigger exit Zone", "2 Zone trigger enter C", "2 C trigger enter Zone"}));
}

}  // namespace
}  // namespace physics_test
