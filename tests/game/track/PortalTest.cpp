// Portals: the travel from lane to lane, the pinned lane bounds, the cooldown, the wall flag,
// missing parts, a stage failed during a travel, the scale after a travel and the finish line.
#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/crowd/OrthoMovement.h"
#include "game/crowd/PlayerMovement.h"
#include "game/track/Portal.h"
#include "platform/animator/Animator.h"
#include "platform/camera/CameraRig.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/physics/Bodies.h"
#include "platform/render/MeshRenderer.h"
#include "tests/game/track/TrackTestSupport.h"

namespace track_test {
namespace {

// Enters portals by calling TriggerEnter with the crowd root and then steps time, so no test
// depends on physics finding the overlap. The root carries the movement, the activator and the
// animator, and starts at z 18 on the left lane, with lanes from -3.3 to -0.861 and from 0.857 to
// 3.3. MakePair puts the portals at z 20 and z 40, so a landing shows in z as well as in x. The
// activator carries the cooldown and the crowd's visibility from one entry to the next, so the
// waits between entries decide whether the next one travels.
class PortalTest : public TrackTest {
 protected:
  void SetUp() override {
    // Has to come first: the engine and the data folder used below are set up by the base
    // fixtures.
    TrackTest::SetUp();
    data.Write("assets/Root.json", R"({"type": "AnimatorController", "parameters": [{"name": "Move", "type": "Bool"},
        {"name": "Idle", "type": "Bool"}], "states": [{"name": "Idle"}]})");
    eng::Entity* root = engine->CreateEntity("Player");
    // The root stays inactive until its components, lane bounds and controller are in place, so
    // nothing on it wakes half configured.
    root->SetActiveSelf(false);
    root->GetTransform().SetPosition({-2, 0, 18});
    movement = root->AddComponent<game::PlayerMovement>();
    movement->clampXLeftMin = -3.3f;
    movement->clampXLeftMax = -0.861f;
    movement->clampXRightMin = 0.857f;
    movement->clampXRightMax = 3.3f;
    root->AddComponent<game::OrthoMovement>();
    root->AddComponent<eng::RigidBody>()->SetUseGravity(false);
    activator = root->AddComponent<game::PortalActivator>();
    std::string error;
    animator = root->AddComponent<eng::Animator>();
    animator->controller = engine->Assets().Load<eng::AnimatorController>("Root", error);
    root->SetActiveSelf(true);
  }
  template <class P>
  P* MakePortal(const std::string& name, Vec3 at, bool withParticle = true) {
    // The portal sits on a child of this holder. The holder is what the activator refers to, what
    // the pulse scales and what the finish line switches off.
    eng::Entity* holder = engine->CreateEntity(name + "Holder");
    holder->GetTransform().SetPosition(at);
    holder->SetActiveSelf(false);
    eng::Entity* e = engine->CreateEntity(name, holder);
    P* p = e->AddComponent<P>();
    if (withParticle) {
      auto* effect = e->AddComponent<eng::ParticleEffect>();
      // With this off and the holder still inactive, the effect does not start by itself, so
      // IsPlaying in a test shows that the portal started it.
      effect->playOnAwake = false;
      p->particleToPlay = effect;
    }
    holder->SetActiveSelf(true);
    return p;
  }
  void MakePair() {
    left = MakePortal<game::LeftPortal>("Left", {-2, 0, 20});
    right = MakePortal<game::RightPortal>("Right", {2, 0, 40});
    activator->leftPortal = left->GetEntity().Parent();
    activator->rightPortal = right->GetEntity().Parent();
  }
  Vec3 RootAt() const { return movement->GetTransform().Position(); }
  // The run and finish cameras the crowd root names.
  void MakeCameras() {
    movement->cvcFirst = engine->CreateEntity("RunCamera")->AddComponent<eng::VirtualCamera>();
    movement->cvcSecond = engine->CreateEntity("FinishCamera")->AddComponent<eng::VirtualCamera>();
  }

  game::PlayerMovement* movement = nullptr;
  game::PortalActivator* activator = nullptr;
  eng::Animator* animator = nullptr;
  game::LeftPortal* left = nullptr;
  game::RightPortal* right = nullptr;
};

// Follows one travel along its timeline: at 0.25 s the crowd has landed and is pinned, at 0.55 s
// the lane is open again, and a second later the scale is still full.
TEST_F(PortalTest, TheLeftPortalLandsTheCrowdOnTheRightLanesOuterEdgePinnedForAMomentAtFullScale) {
  MakePair();
  left->TriggerEnter(movement->GetEntity());
  EXPECT_TRUE(left->particleToPlay->IsPlaying());
  Seconds(0.25);
  // x is the right lane's maximum and z is the right portal's, so the crowd's own x of -2 is not
  // carried over.
  EXPECT_TRUE(eng::ApproxEqual(RootAt(), Vec3{3.3f, 0, 40}));
  EXPECT_EQ(movement->movementType, game::MovementType::Right);
  // Raising the minimum to the maximum of 3.3 leaves the lane no width, which is what holds the
  // crowd at the edge.
  EXPECT_FLOAT_EQ(movement->clampXRightMin, 3.3f);
  EXPECT_TRUE(animator->GetBool("Move"));
  Seconds(0.3);
  EXPECT_FLOAT_EQ(movement->clampXRightMin, 0.857f);
  EXPECT_TRUE(eng::ApproxEqual(movement->GetTransform().LocalScale(), Vec3{1, 1, 1}));
  Seconds(1);
  EXPECT_TRUE(eng::ApproxEqual(movement->GetTransform().LocalScale(), Vec3{1, 1, 1})) << "the shrink does not outlast the travel";
}

// The crowd fades out while it goes into the portal and in again at the other one; every mesh
// below the crowd root ends with exactly its own alpha (a see-through one stays see-through).
TEST_F(PortalTest, TheCrowdFadesOutIntoThePortalAndInAtTheOtherWithItsOwnAlphasBack) {
  MakePair();
  eng::Entity* soldier = engine->CreateEntity("Soldier", &movement->GetEntity());
  auto* body = soldier->AddComponent<eng::MeshRenderer>();
  auto* glass = engine->CreateEntity("Visor", soldier)->AddComponent<eng::MeshRenderer>();
  glass->color.a = 0.5f;
  left->TriggerEnter(movement->GetEntity());
  Seconds(0.1);
  EXPECT_GT(body->color.a, 0.2f);
  EXPECT_LT(body->color.a, 0.8f);
  // The fade multiplies each mesh's own alpha: with the body at 0.6 the half-transparent visor
  // must be at 0.3.
  EXPECT_NEAR(glass->color.a, body->color.a * 0.5f, 1e-4f);
  Seconds(0.12);  // gone into the portal, landed at the other one, fading in
  EXPECT_LT(body->color.a, 0.3f);
  EXPECT_LT(activator->CrowdVisibility(), 0.3f);
  Seconds(0.35);
  EXPECT_EQ(activator->CrowdVisibility(), 1);
  // Compared exactly, because the original alphas must return without rounding left over from the
  // fade.
  EXPECT_EQ(body->color.a, 1);
  EXPECT_EQ(glass->color.a, 0.5f);
  // A soldier lost while faded takes nothing with it.
  left->TriggerEnter(movement->GetEntity());
  // Longer than the 0.38 s of a later cooldown, so the right portal accepts the crowd.
  Seconds(0.5);
  right->TriggerEnter(movement->GetEntity());
  Seconds(0.1);
  // Destroyed in mid-fade, with its visor: the rest of the fade has to manage without these two
  // meshes and still reach full visibility.
  engine->Destroy(soldier);
  Seconds(0.6);
  EXPECT_EQ(activator->CrowdVisibility(), 1);
}

TEST_F(PortalTest, TheRightPortalLandsTheCrowdOnTheLeftLane) {
  MakePair();
  movement->GetTransform().SetPosition({2, 0, 38});
  right->TriggerEnter(movement->GetEntity());
  Seconds(0.25);
  EXPECT_TRUE(eng::ApproxEqual(RootAt(), Vec3{-3.3f, 0, 20}));
  EXPECT_EQ(movement->movementType, game::MovementType::Left);
  Seconds(0.3);
  // On the left lane the outer edge is the minimum, so the maximum is the bound that must be back
  // at its own value after the hold.
  EXPECT_FLOAT_EQ(movement->clampXLeftMax, -0.861f);
}

// After a travel the run camera frames the middle of the lane the crowd landed on (so the crowd is
// not left at the edge of the view); the finish camera keeps framing the middle of the track.
TEST_F(PortalTest, ATravelCentresTheRunCameraOnTheNewLane) {
  MakePair();
  MakeCameras();
  left->TriggerEnter(movement->GetEntity());
  Seconds(0.6);
  // The middle of the right lane is (3.3 + 0.857) / 2 = 2.0785; the way back gives (-3.3 - 0.861)
  // / 2 = -2.0805. The two differ in size because the inner bounds do.
  EXPECT_NEAR(movement->cvcFirst->centreX, (3.3f + 0.857f) / 2, 1e-5f);
  right->TriggerEnter(movement->GetEntity());
  Seconds(0.6);
  EXPECT_NEAR(movement->cvcFirst->centreX, (-3.3f - 0.861f) / 2, 1e-5f);
  EXPECT_EQ(movement->cvcSecond->centreX, 0);
}

TEST_F(PortalTest, ASecondEntryDuringTheFirstCooldownIsIgnoredAndOneAfterItTravels) {
  MakePair();
  left->TriggerEnter(movement->GetEntity());
  Seconds(0.4);
  right->TriggerEnter(movement->GetEntity());  // the arrival portal, touched right after landing
  Seconds(0.3);
  // At 0.7 s the crowd is still on the right lane, so the entry at 0.4 s was dropped and not kept
  // for the end of the cooldown.
  EXPECT_EQ(movement->movementType, game::MovementType::Right);
  Frames(1);
  EXPECT_FALSE(activator->HasCollidedWithPortal());
  right->TriggerEnter(movement->GetEntity());
  Seconds(0.3);
  EXPECT_EQ(movement->movementType, game::MovementType::Left);
  EXPECT_TRUE(activator->HasCollidedWithPortal());
  // The time counts down from kCooldown: 0.3 s into a cooldown of 0.38 s about 0.08 s is left. The
  // tolerance allows for time moving in whole frames.
  EXPECT_NEAR(activator->PortalResetTime(), game::PortalActivator::kCooldown - 0.3f, 0.02f) << "later cooldowns last 0.38 s";
}

TEST_F(PortalTest, NoTravelDuringAWallSequenceOrWithoutTheOppositePortalThoughThePortalStillPulses) {
  left = MakePortal<game::LeftPortal>("Left", {-2, 0, 20});
  left->TriggerEnter(movement->GetEntity());
  EXPECT_FALSE(activator->HasCollidedWithPortal()) << "no right portal";
  right = MakePortal<game::RightPortal>("Right", {2, 0, 40});
  activator->wallSequence = true;
  left->TriggerEnter(movement->GetEntity());
  Seconds(0.4);
  EXPECT_FALSE(activator->HasCollidedWithPortal());
  EXPECT_EQ(movement->movementType, game::MovementType::Left);
  // The holder is below full scale although the travel was refused, so the pulse must not depend
  // on the activator accepting the entry.
  EXPECT_LT(left->GetEntity().Parent()->GetTransform().LocalScale().x, 1.0f) << "the pulse";
}

TEST_F(PortalTest, APortalWithoutItsEffectOrActivatorMovesNothing) {
  left = MakePortal<game::LeftPortal>("Left", {-2, 0, 20}, false);
  right = MakePortal<game::RightPortal>("Right", {2, 0, 40});
  left->TriggerEnter(movement->GetEntity());
  // Both portals exist here, so the missing effect alone has to keep the left one from starting a
  // travel.
  EXPECT_FALSE(activator->HasCollidedWithPortal());
  engine->Destroy(&movement->GetEntity());
  Frames(1);
  // The entity passed in is the portal itself, which carries no activator; the entry must be
  // ignored without an error line.
  right->TriggerEnter(right->GetEntity());
  Frames(30);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PortalTest, ALandingAfterTheStageFailedLeavesTheCrowdStopped) {
  MakePair();
  // The stage must be running, or there would be nothing for CompleteStage to fail.
  StartStage();
  left->TriggerEnter(movement->GetEntity());
  // Two frames put the failure inside the travel, well before the landing that the first test sees
  // by 0.25 s.
  Frames(2);
  managers.game->CompleteStage(false);
  Seconds(0.5);
  EXPECT_FALSE(movement->Enabled());
  // An ordinary landing sets Move to true; after a failure it must leave both the animation and
  // the movement off.
  EXPECT_FALSE(animator->GetBool("Move"));
}

TEST_F(PortalTest, CrossingTheFinishLineSwitchesBothPortalsOff) {
  MakePair();
  // Raised by hand with no crowd near the line, so the portals have to react to the event itself.
  game::EventManager::OnFinish.Raise();
  EXPECT_FALSE(left->GetEntity().Parent()->ActiveSelf());
  EXPECT_FALSE(right->GetEntity().Parent()->ActiveSelf());
}

}  // namespace
}  // namespace track_test
