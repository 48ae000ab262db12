// The characters' own parts used at the end of a level: the walk to the boss (reach, facing,
// attack, chasing a boss that moves away, missing parts found later, the body made kinematic),
// the ragdoll's two modes and the walk-speed parameter.
#include <gtest/gtest.h>

#include "game/crowd/NavMeshController.h"
#include "game/crowd/PlayerAnimatorController.h"
#include "game/crowd/RagdolController.h"
#include "game/track/Boss.h"
#include "platform/animator/Animator.h"
#include "platform/animator/Walker.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Bodies.h"
#include "tests/game/track/TrackTestSupport.h"

namespace track_test {
namespace {

// Checks how characters behave once a level ends, first walking and attacking under navigation,
// then collapsing as ragdolls. Walking cases lay a floor, place a boss and a walker, enable the
// walker's controller and step frames until its animator and agent show the expected state.
// Ragdoll cases build a body with limbs, fail the stage or switch the mode directly, and inspect
// the limbs' bodies and colliders. The fixtures remember parts of the character made last, so
// helpers that read them apply to that one. One animator controller asset, written in SetUp,
// serves both groups.
class CharacterTest : public TrackTest {
 protected:
  // The asset has to be on disk before AddAnimator loads it by the name Char. It declares the
  // parameters the tests read back, such as Attack and WalkSpeed; its single state is enough
  // because no case looks at poses.
  void SetUp() override {
    TrackTest::SetUp();
    data.Write("assets/Char.json", R"({"type": "AnimatorController", "parameters": [{"name": "Attack", "type": "Bool"},
        {"name": "WalkSpeed", "type": "Float"}, {"name": "Die", "type": "Trigger"}], "states": [{"name": "Idle"}]})");
  }
  // A slab 0.2 thick centred at -0.1, so its top is at height 0; it spans z from 0 to 100. The two
  // frames let the navigation surface get ready before a character is put on it.
  void Floor() {
    eng::Entity* e = engine->CreateEntity("Floor");
    e->GetTransform().SetLocalPosition({0, -0.1f, 50});
    e->GetTransform().SetLocalScale({10, 0.2f, 100});
    e->AddComponent<eng::NavSurface>();
    Frames(2);
  }
  game::BossCharacter* Boss(Vec3 at) {
    eng::Entity* e = engine->CreateEntity("Boss");
    e->GetTransform().SetPosition(at);
    return e->AddComponent<game::BossCharacter>();
  }
  eng::Animator* AddAnimator(eng::Entity& e) {
    std::string error;
    auto* a = e.AddComponent<eng::Animator>();
    a->controller = engine->Assets().Load<eng::AnimatorController>("Char", error);
    EXPECT_TRUE(a->controller) << error;
    return a;
  }
  // A character at `at` with a dynamic body, an agent and a disabled controller.
  game::NavMeshController* Walker(Vec3 at) {
    // Agent and controller start disabled so that a test chooses when the walk begins. Gravity is
    // off because the body is dynamic until the controller takes over and would otherwise sink
    // during the first frame. A second call replaces the animator the fixture remembers.
    eng::Entity* e = engine->CreateEntity("Walker");
    e->GetTransform().SetPosition(at);
    e->AddComponent<eng::RigidBody>()->SetUseGravity(false);
    auto* agent = e->AddComponent<eng::NavAgent>();
    agent->SetEnabled(false);
    agent->speed = 6;
    animator = AddAnimator(*e);
    auto* c = e->AddComponent<game::NavMeshController>();
    c->SetEnabled(false);
    return c;
  }
  // Belongs to the walker made last; null until Walker has been called.
  eng::Animator* animator = nullptr;
};

TEST_F(CharacterTest, ACharacterWalksToTheBossStopsWithinTwoUnitsFacesItAttacksAndChasesItWhenItMovesAway) {
  Floor();
  game::BossCharacter* boss = Boss({0, 0, 40});
  game::NavMeshController* c = Walker({0, 0, 5});
  Frames(1);
  c->SetEnabled(true);
  EXPECT_TRUE(c->GetEntity().Get<eng::RigidBody>()->IsKinematic()) << "navigation moves the body";
  eng::NavAgent* agent = c->GetEntity().Get<eng::NavAgent>();
  // From z = 5 to within 2 of z = 40 is 33 units, about 5.5 seconds or 330 frames at speed 6. The
  // limit of 600 leaves room for speeding up and turning, and ends the loop if the attack never
  // starts.
  int frames = 0;
  while (!animator->GetBool("Attack") && frames++ < 600) Frames(1);
  ASSERT_TRUE(animator->GetBool("Attack"));
  const Vec3 at = c->GetTransform().Position();
  EXPECT_LE(eng::Distance(at, boss->GetTransform().Position()), 2.0f + 1e-4f);
  // A dot product above 0.99 allows the character to be about 8 degrees off the direction of the
  // boss.
  EXPECT_GT(eng::Dot(c->GetTransform().Forward(), Vec3{0, 0, 1}), 0.99f);
  Frames(60);
  EXPECT_TRUE(agent->IsStopped());
  EXPECT_TRUE(eng::ApproxEqual(c->GetTransform().Position(), at, 1e-3f)) << "it stays put while fighting";
  // The character stands near z = 38, so the boss is suddenly some 22 units away. A single frame
  // has to end the attack and release the agent, or the character would go on striking at nothing.
  boss->GetTransform().SetPosition({0, 0, 60});
  Frames(1);
  EXPECT_FALSE(animator->GetBool("Attack"));
  EXPECT_FALSE(agent->IsStopped());
  // Half a second at speed 6 covers up to 3 units; asking for more than 1 leaves room for the
  // agent to pick up speed.
  Frames(30);
  EXPECT_GT(c->GetTransform().Position().z, at.z + 1) << "the chase goes on";
}

TEST_F(CharacterTest, ACharacterExactlyTwoUnitsFromTheBossIsInReach) {
  Floor();
  Boss({0, 0.2f, 12.0f});  // the mesh lies 0.2 above the floor's top
  // Both stand at the height of the mesh, so placing the agent on it does not change the distance.
  // With only one of them 0.2 higher the distance would be about 2.01, just out of reach.
  game::NavMeshController* c = Walker({0, 0.2f, 10});
  Frames(1);
  c->SetEnabled(true);
  Frames(1);
  EXPECT_TRUE(animator->GetBool("Attack")) << c->GetTransform().Position();
}

TEST_F(CharacterTest, WithoutABossTheControllerDoesNothingUntilOneIsFound) {
  Floor();
  game::NavMeshController* c = Walker({0, 0, 5});
  Frames(1);
  c->SetEnabled(true);
  Frames(30);
  EXPECT_FLOAT_EQ(c->GetTransform().Position().z, 5) << "no walk";
  // The agent is switched on by the controller when it has a boss to walk to, so without one it
  // stays disabled and the character keeps its place.
  EXPECT_FALSE(c->GetEntity().Get<eng::NavAgent>()->Enabled());
  EXPECT_FALSE(animator->GetBool("Attack"));
  // Added long after the controller was enabled, so the controller has to keep looking for a boss
  // instead of searching once at the start.
  Boss({0, 0, 30});
  Frames(60);
  EXPECT_GT(c->GetTransform().Position().z, 6.0f);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(CharacterTest, TheWalkSpeedIsTheHorizontalSpeedOverTheWalkersSpeedAndZeroForAWalkerSpeedOfZero) {
  struct Case {
    float walker;
    Vec3 velocity;
    float expected;
  };
  // The first case falls or rises at 4 while moving at 3: 3 / 6 = 0.5, where counting the height
  // would give 5 / 6. The second has a horizontal speed of 5. The last two would divide by zero or
  // turn negative, and must give 0.
  for (const Case& k : {Case{6, {0, 4, 3}, 0.5f}, Case{6, {3, 0, 4}, 5.0f / 6}, Case{0, {3, 0, 0}, 0}, Case{-1, {3, 0, 0}, 0}}) {
    SCOPED_TRACE(k.walker);
    eng::Entity* e = engine->CreateEntity("Runner");
    auto* body = e->AddComponent<eng::RigidBody>();
    body->SetUseGravity(false);
    e->AddComponent<eng::Walker>()->movementSpeed = k.walker;
    // The animator sits on a child, so the controller has to look below its own entity for it.
    eng::Animator* a = AddAnimator(*engine->CreateEntity("Model", e));
    auto* pac = e->AddComponent<game::PlayerAnimatorController>();
    Frames(1);
    // Set after the frame and read at once by the direct call, so no physics step can alter the
    // velocity in between.
    body->SetVelocity(k.velocity);
    pac->SetWalkAnimations();
    EXPECT_NEAR(pac->walkSpeed, k.expected, 1e-4f);
    EXPECT_NEAR(a->GetFloat("WalkSpeed"), k.expected, 1e-4f);
    engine->Destroy(e);
    Frames(1);
  }
}

// Makes the two mode switches callable from a test, so that they can be tried without a failed
// stage.
struct OpenRagdoll : game::RagdolController {
  using RagdollBase::ActivateRagdoll;
  using RagdollBase::DisableRagdoll;
};

class RagdollTest : public CharacterTest {
 protected:
  // Assembled while inactive, so the ragdoll collects its limbs on waking with everything in
  // place. As ragdollRoot is the Limbs entity, the main body and its collider above it are not
  // counted among the limbs.
  OpenRagdoll* MakeCharacter(bool isPlayer) {
    eng::Entity* e = engine->CreateEntity("Character");
    e->SetActiveSelf(false);
    main = e->AddComponent<eng::RigidBody>();
    // Dynamic to begin with, so that a later kinematic state is a visible effect of the collapse.
    main->SetKinematic(false);
    mainCollider = e->AddComponent<eng::CapsuleCollider>();
    eng::Entity* limbs = engine->CreateEntity("Limbs", e);
    limbAnimator = AddAnimator(*limbs);
    for (int i = 0; i < 2; ++i) {
      eng::Entity* limb = engine->CreateEntity("Limb" + std::to_string(i), limbs);
      limb->GetTransform().SetLocalPosition({0, 0.5f + i, 0});
      limb->AddComponent<eng::RigidBody>();
      limb->AddComponent<eng::SphereCollider>();
    }
    auto* r = e->AddComponent<OpenRagdoll>();
    r->isPlayer = isPlayer;
    r->ragdollRoot = limbs;
    e->SetActiveSelf(true);
    return r;
  }
  // Reads the remembered limb animator, so r has to be the character made last. The main body is
  // left out because its state differs between a character that never collapsed and one switched
  // back.
  void ExpectAnimated(OpenRagdoll* r) {
    EXPECT_FALSE(r->IsRagdollActive());
    EXPECT_TRUE(limbAnimator->Enabled());
    for (auto& b : r->RagdollRigidbodies()) EXPECT_TRUE(b->IsKinematic());
    for (auto& c : r->RagdollColliders()) EXPECT_FALSE(c->Enabled());
  }
  eng::RigidBody* main = nullptr;
  eng::Collider* mainCollider = nullptr;
  eng::Animator* limbAnimator = nullptr;
};

TEST_F(RagdollTest, AFailedStageDropsAPlayerCharacterWithAForwardPushAndLeavesOthersAnimated) {
  StartStage();
  OpenRagdoll* player = MakeCharacter(true);
  ASSERT_EQ(player->RagdollRigidbodies().size(), 2u);
  ExpectAnimated(player);
  // No frame is stepped before the checks: a lone character collapses within this call.
  managers.game->CompleteStage(false);
  EXPECT_TRUE(player->IsRagdollActive());
  EXPECT_FALSE(limbAnimator->Enabled());
  for (auto& b : player->RagdollRigidbodies()) {
    EXPECT_FALSE(b->IsKinematic());
    EXPECT_GT(b->Velocity().z, 1.0f) << "pushed forward";
  }
  for (auto& c : player->RagdollColliders()) EXPECT_TRUE(c->Enabled());
  // The main body stops taking part in the simulation and its collider goes off, so that it does
  // not push against the limbs lying inside it.
  EXPECT_TRUE(main->IsKinematic());
  EXPECT_EQ(main->DetectionMode(), eng::CollisionDetectionMode::ContinuousSpeculative);
  EXPECT_FALSE(mainCollider->Enabled());
}

TEST_F(RagdollTest, ACrowdThatFailsTogetherCollapsesAFewDozenAFrameInTheOrderItHeard) {
  StartStage();
  std::vector<OpenRagdoll*> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(MakeCharacter(true));
  auto collapsed = [&] {
    std::vector<bool> out;
    for (OpenRagdoll* r : crowd) out.push_back(r->IsRagdollActive());
    return out;
  };
  // The expected picture after n collapses. The vector has 100 entries, so n must not exceed 100.
  auto firstN = [](int n) {
    std::vector<bool> out(100, false);
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = true;
    return out;
  };
  managers.game->CompleteStage(false);
  // The three checks fit a constant from 34 to 50. Below 34, three batches do not reach 100
  // characters; above 50, two batches would go past the end of the expected list.
  const int n = game::RagdolController::kCollapsesPerFrame;
  EXPECT_EQ(collapsed(), firstN(n));
  Frames(1);
  EXPECT_EQ(collapsed(), firstN(2 * n));
  Frames(1);
  EXPECT_EQ(collapsed(), firstN(100));
  for (OpenRagdoll* r : crowd)
    for (auto& b : r->RagdollRigidbodies()) EXPECT_GT(b->Velocity().z, 1.0f) << "each one pushed forward";
}

TEST_F(RagdollTest, ACharacterThatIsNotAPlayerStaysAnimatedWhenTheStageFails) {
  StartStage();
  OpenRagdoll* other = MakeCharacter(false);
  managers.game->CompleteStage(false);
  // A player character would already have collapsed by now, so checking without stepping a frame
  // is enough.
  ExpectAnimated(other);
}

// A character whose one limb is only described (a RagdollLimb, no body yet), as the soldiers are.
TEST_F(RagdollTest, DescribedLimbsGetTheirBodiesOnlyWhenTheStageFailsThenTumbleForwardOntoAFloor) {
  StartStage();
  eng::Entity* e = engine->CreateEntity("Soldier");
  e->SetActiveSelf(false);
  e->GetTransform().SetPosition({1, 0, 20});
  e->AddComponent<eng::CapsuleCollider>();
  eng::Entity* body = engine->CreateEntity("Body", e);
  body->GetTransform().SetLocalPosition({0, 0.5f, 0});
  auto* limb = body->AddComponent<game::RagdollLimb>();
  limb->size = {0.2f, 1, 0.2f};
  limb->tumble = 0.9f;
  auto* r = e->AddComponent<OpenRagdoll>();
  r->isPlayer = true;
  r->ragdollRoot = body;
  e->SetActiveSelf(true);
  Frames(30);  // running: the limb carries nothing the physics world knows of
  EXPECT_EQ(body->Get<eng::RigidBody>(), nullptr);
  EXPECT_EQ(body->Get<eng::Collider>(), nullptr);
  EXPECT_TRUE(r->RagdollRigidbodies().empty());
  EXPECT_TRUE(limb->IsBuilt() == false);

  managers.game->CompleteStage(false);
  // The list was empty while running; it is filled by the collapse, which first builds the
  // described body and then treats it like any other limb.
  ASSERT_EQ(r->RagdollRigidbodies().size(), 1u);
  eng::RigidBody* made = body->Get<eng::RigidBody>();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->IsKinematic());
  ASSERT_EQ(r->RagdollColliders().size(), 1u);
  EXPECT_TRUE(r->RagdollColliders()[0]->Enabled());
  EXPECT_FALSE(e->Get<eng::CapsuleCollider>()->Enabled()) << "the main collider steps aside";
  Seconds(1.5);
  const Vec3 at = body->GetTransform().Position();
  EXPECT_GT(at.z, 21) << "pushed forward";
  EXPECT_GT(at.y, 0) << "lies on the floor made for it";
  // Upright, the middle of the limb is at 0.5. Lying down, half its thickness of 0.2 puts it near
  // 0.1, so the bound of 0.3 tells a fallen limb from a standing one.
  EXPECT_LT(at.y, 0.3f) << "fallen over";
  r->ActivateRagdoll();  // again: no second body
  EXPECT_EQ(body->FindAllInDescendants<eng::RigidBody>(true).size(), 1u);
}

TEST_F(RagdollTest, SwitchingBackRestoresTheLimbsButLeavesTheMainBodyKinematicAndItsColliderOff) {
  OpenRagdoll* r = MakeCharacter(true);
  r->ActivateRagdoll();
  r->DisableRagdoll();
  ExpectAnimated(r);
  // Switching back is not a full undo: whoever needs the main body simulated or touchable again
  // has to restore it separately.
  EXPECT_TRUE(main->IsKinematic());
  EXPECT_FALSE(mainCollider->Enabled());
}

}  // namespace
}  // namespace track_test
