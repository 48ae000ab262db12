// The drag tracker and the crowd root's run: deltas that fade while the finger rests, a fresh
// start after re-enabling, forward motion at moveSpeed (one unit a frame at most), the lane clamp
// (also when its bounds are crossed), the freeze on failure and the hand-over at the finish.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/EventManager.h"
#include "game/crowd/OrthoMovement.h"
#include "game/crowd/PlayerMovement.h"
#include "platform/animator/Animator.h"
#include "platform/camera/CameraRig.h"
#include "platform/data/TypeRegistry.h"
#include "platform/physics/Bodies.h"
#include "platform/render/Camera.h"
#include "support/GameFixture.h"

namespace crowd_test {
namespace {

using eng::Vec3;

// Drives the crowd root with pushed pointer events and stepped frames and checks where it ends up.
// The tracker turns finger positions, seen through an orthographic camera, into a delta per frame;
// the movement component applies that to x within a lane and runs along z once the level has
// started. SetUp makes the managers before any root exists, since both components listen to their
// events. MakeRoot fills the pointers that the fixture's tests use, so it has to be called first.
class MovementTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    Start();
    managers = testing_support::MakeCoreManagers(*engine);
    cameraEntity = engine->CreateEntity("Ortho");
    cameraEntity->GetTransform().SetPosition({0, 0, -10});
    camera = cameraEntity->AddComponent<eng::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 5;
  }
  // The crowd root: tracker, movement and (optionally) body, animator and virtual cameras.
  game::PlayerMovement* MakeRoot(bool parts = true) {
    root = engine->CreateEntity("Player");
    root->GetTransform().SetPosition({-2, 0, 0});
    tracker = root->AddComponent<game::OrthoMovement>();
    eng::TypeRegistry& types = engine->Types();
    // The tracker's camera reference is set by path, as data would set it, and ctx_ resolves just
    // this one path.
    types.Find("OrthoMovement")->FindField("ortho")->apply(tracker, "/Ortho", ctx_);
    movement = root->AddComponent<game::PlayerMovement>();
    // The root starts at x -2, the middle of the left lane from -3 to -1, so it has one unit of
    // room on either side.
    movement->clampXLeftMin = -3;
    movement->clampXLeftMax = -1;
    movement->clampXRightMin = 1;
    movement->clampXRightMax = 3;
    if (parts) {
      body = root->AddComponent<eng::RigidBody>();
      // The body starts kinematic so that a test can see the level start release it.
      body->SetKinematic(true);
      body->SetUseGravity(false);
      first = engine->CreateEntity("First")->AddComponent<eng::VirtualCamera>();
      second = engine->CreateEntity("Second")->AddComponent<eng::VirtualCamera>();
      // The second camera starts inactive, so the swap at the finish shows on both.
      second->GetEntity().SetActiveSelf(false);
      movement->cvcFirst = first;
      movement->cvcSecond = second;
    }
    return movement;
  }
  void Down(eng::Vec2 at) { engine->Pointer().PushDown(at); }
  void Move(eng::Vec2 at) { engine->Pointer().PushMove(at); }
  void Up(eng::Vec2 at) { engine->Pointer().PushUp(at); }
  // World units per pixel of the orthographic camera on the test screen.
  float UnitsPerPixel() const { return 2 * camera->orthographicSize / engine->ScreenSize().y; }

  testing_support::CoreManagers managers;
  eng::Entity* cameraEntity = nullptr;
  eng::Camera* camera = nullptr;
  eng::Entity* root = nullptr;
  game::OrthoMovement* tracker = nullptr;
  game::PlayerMovement* movement = nullptr;
  eng::RigidBody* body = nullptr;
  eng::VirtualCamera* first = nullptr;
  eng::VirtualCamera* second = nullptr;
  // The lambda reads cameraEntity when it is called, not when ctx_ is built, so the null it holds
  // at construction does no harm once SetUp has run.
  eng::ReadContext ctx_{[this](std::string_view p) -> eng::Entity* { return p == "/Ortho" ? cameraEntity : nullptr; },
                        nullptr, nullptr, nullptr};
};

TEST_F(MovementTest, AFingerThatJumpsAndRestsGivesDeltasThatFadeAndAddUpToThreeTimesTheJump) {
  MakeRoot();
  Frames(1);
  EXPECT_EQ(tracker->GetDirection().x, 0);
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  Down(centre);
  Frames(2);
  EXPECT_NEAR(tracker->GetDirection().x, 0, 1e-5);  // resting after the down
  Move(centre + eng::Vec2{96, 0});
  // An orthographic size of 5 shows 10 units of height, so on a screen h pixels high, 96 pixels
  // are 960 / h units.
  const float d = 96 * UnitsPerPixel();
  float sum = 0, previous = 0;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    const float now = tracker->GetDirection().x;
    if (i == 0) {
      EXPECT_NEAR(now, d, 1e-4);
    } else {
      EXPECT_LE(now, previous + 1e-6f);
      // A resting frame keeps two thirds of the delta: a jump of 0.9 gives 0.9, then 0.6, then
      // 0.4.
      if (i == 1) {
        EXPECT_NEAR(now, d * (1 - 1 / 3.0f), 1e-4);
      }
    }
    sum += now;
    previous = now;
  }
  EXPECT_GT(d, 0);  // screen right is world +x
  // The series d, 2/3 d, 4/9 d and so on adds up to d / (1 - 2/3) = 3d, and after 120 frames the
  // missing tail is far below the tolerance.
  EXPECT_NEAR(sum, 3 * d, 1e-3);
  // A new jump of 104 pixels makes the delta large again, so the zero after the lift cannot be the
  // result of fading.
  Move(centre + eng::Vec2{200, 0});
  Frames(1);
  Up(centre + eng::Vec2{200, 0});
  Frames(1);
  EXPECT_EQ(tracker->GetDirection().x, 0);  // lifting the finger mid-drag zeroes the delta at once
}

TEST_F(MovementTest, ReEnablingTakesTheFingerAsItIsAndKeepsOneListenerEach) {
  MakeRoot();
  Frames(1);
  tracker->SetEnabled(false);
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  Down(centre);  // missed while disabled
  Frames(1);
  // Each cycle must remove the listeners it added, or the counts below would grow beyond one.
  for (int i = 0; i < 3; ++i) {
    tracker->SetEnabled(false);
    tracker->SetEnabled(true);
  }
  // No frame has run since the enable, so the touch state must be taken from the pointer during
  // the enable itself.
  EXPECT_TRUE(tracker->isTouching);
  Frames(1);
  EXPECT_NEAR(tracker->GetDirection().x, 0, 1e-5);  // anchors reset onto the finger
  EXPECT_EQ(managers.input->OnTapDown.ListenerCount(), 1u);
  EXPECT_EQ(managers.input->OnTapUp.ListenerCount(), 1u);
  tracker->SetEnabled(false);
  // The lift is missed in the same way, and the next enable must not bring back the old touch.
  Up(centre);
  Frames(1);
  tracker->SetEnabled(true);
  EXPECT_FALSE(tracker->isTouching);
}

TEST_F(MovementTest, NothingMovesBeforeTheStartThenTheRootRunsAtMoveSpeed) {
  MakeRoot();
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  Down(centre);
  Frames(1);
  // A drag is under way before the start, so both x and z have a reason to change if the wait were
  // not kept.
  Move(centre + eng::Vec2{50, 0});
  Seconds(1);
  EXPECT_EQ(root->GetTransform().Position().z, 0);
  EXPECT_EQ(root->GetTransform().Position().x, -2);
  // Lifting the finger before the start leaves no delta to carry over, which is why x can be
  // compared exactly after the run.
  Up(centre);
  Frames(1);
  managers.levels->StartLevel();
  EXPECT_FALSE(body->IsKinematic());
  Frames(60);
  // 13 units in 60 frames are about 0.22 a frame, well under the limit of one unit that the next
  // test reaches.
  EXPECT_NEAR(root->GetTransform().Position().z, 13, 1e-3);
  EXPECT_EQ(root->GetTransform().Position().x, -2);
}

TEST_F(MovementTest, ALongFrameAdvancesExactlyOneUnit) {
  MakeRoot();
  managers.levels->StartLevel();
  // A quarter of a second at moveSpeed would carry the root further than one unit, so the step is
  // cut to exactly that.
  engine->Step(0.25f);
  EXPECT_NEAR(root->GetTransform().Position().z, 1, 1e-5);
}

struct ClampCase {
  float x, min, max, expected;
};
class LaneClampTest : public ::testing::TestWithParam<ClampCase> {};
// With min 3 and max 1, an x of 2 is below min and gives 3, which is not then held against max; an
// x of 5 passes min, exceeds max and gives 1. std::clamp does not allow bounds in this order.
TEST_P(LaneClampTest, BelowMinGivesMinOtherwiseAboveMaxGivesMax) {
  const ClampCase& c = GetParam();
  EXPECT_EQ(game::PlayerMovement::ClampToLane(c.x, c.min, c.max), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, LaneClampTest,
                         ::testing::Values(ClampCase{0, -1, 1, 0}, ClampCase{-5, -1, 1, -1}, ClampCase{5, -1, 1, 1},
                                           ClampCase{7, 2, 2, 2}, ClampCase{-7, 2, 2, 2},
                                           // crossed bounds: below min wins, else above max
                                           ClampCase{0, 3, 1, 3}, ClampCase{2, 3, 1, 3}, ClampCase{5, 3, 1, 1}));

TEST_F(MovementTest, DraggingPastTheBoundStopsThereAndDraggingBackMovesAtOnce) {
  MakeRoot();
  managers.levels->StartLevel();
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  Down(centre);
  Frames(1);
  Move(centre + eng::Vec2{400, 0});
  Seconds(0.5);
  // The clamp returns the bound itself, so the comparison can be exact.
  EXPECT_EQ(root->GetTransform().Position().x, -1);
  // If the travel beyond the bound were stored, these 100 pixels back would only use that up and
  // the root would stay at -1.
  Move(centre + eng::Vec2{300, 0});
  Frames(2);
  EXPECT_LT(root->GetTransform().Position().x, -1.1f);  // no dead zone
}

TEST_F(MovementTest, ANonFiniteDragIsIgnored) {
  MakeRoot();
  // A NaN size makes the finger's world position NaN too. NaN compares false with both lane
  // bounds, so comparing against them would not stop it from reaching x.
  camera->orthographicSize = std::numeric_limits<float>::quiet_NaN();
  managers.levels->StartLevel();
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  Down(centre);
  Frames(1);
  Move(centre + eng::Vec2{100, 0});
  Frames(5);
  EXPECT_EQ(root->GetTransform().Position().x, -2);
  EXPECT_GT(root->GetTransform().Position().z, 0);
}

TEST_F(MovementTest, AfterAFailureTheRootStaysPutWhateverTheFinger) {
  MakeRoot();
  managers.game->StartGame();
  managers.levels->StartLevel();
  Frames(10);
  const Vec3 at = root->GetTransform().Position();
  managers.game->CompleteStage(false);
  // The flag is set within the CompleteStage call, before another frame can move the root.
  EXPECT_TRUE(movement->obstacleCollide);
  const eng::Vec2 centre = engine->ScreenSize() * 0.5f;
  Down(centre);
  Frames(1);
  // The root has room to the left, so it is the failure and not the lane bound that holds x.
  Move(centre + eng::Vec2{-100, 0});
  Frames(30);
  EXPECT_EQ(root->GetTransform().Position().x, at.x);
  EXPECT_EQ(root->GetTransform().Position().z, at.z);
}

TEST_F(MovementTest, TheFinishSwitchesTheVirtualCameraAndStopsTheRunForGood) {
  MakeRoot();
  managers.levels->StartLevel();
  Frames(2);
  game::EventManager::OnFinish.Raise();
  // The cameras swap and the component disables itself inside Raise, with no frame in between.
  EXPECT_FALSE(first->GetEntity().ActiveSelf());
  EXPECT_TRUE(second->GetEntity().ActiveSelf());
  EXPECT_FALSE(movement->Enabled());
  const float z = root->GetTransform().Position().z;
  Frames(10);
  EXPECT_EQ(root->GetTransform().Position().z, z);
}

TEST_F(MovementTest, WithoutBodyAnimatorOrCamerasEveryStepThatNeedsThemIsSkipped) {
  MakeRoot(false);
  managers.levels->StartLevel();
  Frames(2);
  // Raising both events runs the handlers that would use the animator and the cameras; the
  // component must still disable itself and log no error.
  game::EventManager::OnLevelComplete.Raise();
  game::EventManager::OnFinish.Raise();
  EXPECT_FALSE(movement->Enabled());
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MovementTest, EnableAndDisableCyclesLeaveOneListenerOfEachKind) {
  MakeRoot();
  // A handler left behind by a cycle would run several times per event, so the counts must be one
  // after three cycles.
  for (int i = 0; i < 3; ++i) {
    movement->SetEnabled(false);
    movement->SetEnabled(true);
  }
  EXPECT_EQ(managers.levels->OnLevelStart.ListenerCount(), 1u);
  EXPECT_EQ(managers.game->OnStageFail.ListenerCount(), 1u);
  EXPECT_EQ(game::EventManager::OnFinish.ListenerCount(), 1u);
  EXPECT_EQ(game::EventManager::OnLevelComplete.ListenerCount(), 1u);
}

}  // namespace
}  // namespace crowd_test
